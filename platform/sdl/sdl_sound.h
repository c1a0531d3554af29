// eng::SoundDevice on SDL's own audio: one output stream fed by our mixer from SDL's audio
// thread. When audio is off the platform hands out plat::NullSound instead.
#pragma once

#include <memory>
#include <string>

#include "engine/platform.h"

namespace plat::sdl {

// Starts SDL's audio subsystem and opens the default output on a thread of its own, so
// the first frame never waits for the sound server. The device plays as soon as it is
// open: clips and voices given meanwhile are kept. When no device opens it says so once on
// stderr (with SDL's reason) and behaves as a silent device from then on.
std::unique_ptr<eng::SoundDevice> StartSdlSound();
// Waits until a device from StartSdlSound is open or has failed; any other device returns
// at once.
void WaitForSdlSound(eng::SoundDevice& device);

}  // namespace plat::sdl
