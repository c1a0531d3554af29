// eng::SoundDevice on WebAudio. Browsers start audio only after a touch or a key, so the
// context starts suspended and the first gesture resumes it; until then one-shot sounds
// are dropped (they would all burst out at the first touch) and loops wait to start.
// Making the context costs a slow phone tens of milliseconds, and no clip exists before
// the first frame, so it is made after that frame (Start); until then there is no sound.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"

namespace plat::web {

class WebSound : public eng::SoundDevice {
public:
    // Makes the audio context; once is enough.
    void Start();
    bool Available() const override { return available_; }
    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) override;
    int Play(const std::string& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void Pause(int voice) override;
    void Resume(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    // Everything falls silent while the page is out of sight.
    void Suspend(bool hidden);

private:
    bool started_ = false;
    bool available_ = false;
    bool hidden_ = false;
};

}  // namespace plat::web
