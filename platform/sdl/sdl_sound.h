// eng::SoundDevice on SDL's own audio: one output stream fed by our mixer from SDL's audio
// thread. When audio is off or there is no device the platform hands out plat::NullSound
// instead.
#pragma once

#include <memory>
#include <string>

#include "engine/platform.h"

namespace plat::sdl {

// Opens the default output (SDL's audio subsystem must be initialised). nullptr with
// *error when no device opens.
std::unique_ptr<eng::SoundDevice> OpenSdlSound(std::string* error);

}  // namespace plat::sdl
