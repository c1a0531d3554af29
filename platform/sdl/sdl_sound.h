// eng::SoundDevice on SDL2_mixer (a voice is a mixer channel), and the silent stand-in
// used when audio is off or there is no device.
#pragma once

#include <memory>
#include <string>

#include "engine/platform.h"

namespace plat::sdl {

class SilentSound : public eng::SoundDevice {
public:
    bool Available() const override { return false; }
    void LoadClip(const std::string&, const std::vector<int16_t>&, int) override {}
    int Play(const std::string&, float, bool) override { return 0; }
    void Stop(int) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void SetVolume(int, float) override {}
    bool IsPlaying(int) const override { return false; }
};

// Opens the mixer (SDL's audio subsystem must be initialised). nullptr with *error when
// no device opens.
std::unique_ptr<eng::SoundDevice> OpenMixerSound(std::string* error);

}  // namespace plat::sdl
