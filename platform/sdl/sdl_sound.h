// eng::SoundDevice on SDL2_mixer (a voice is a mixer channel). When audio is off or there
// is no device the platform hands out plat::NullSound instead.
#pragma once

#include <memory>
#include <string>

#include "engine/platform.h"

namespace plat::sdl {

// Opens the mixer (SDL's audio subsystem must be initialised). nullptr with *error when
// no device opens.
std::unique_ptr<eng::SoundDevice> OpenMixerSound(std::string* error);

}  // namespace plat::sdl
