// A sound device that passes everything on to another, set later: the world is built
// while the window (and its sound device) is still opening. Until then nothing plays,
// as nothing could anyway: no clip is loaded before the first frames.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"

namespace ambrel::app {

class SoundRelay : public eng::SoundDevice {
public:
    void SetTarget(eng::SoundDevice* target) { target_ = target; }

    bool Available() const override { return target_ && target_->Available(); }
    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) override {
        if (target_) target_->LoadClip(name, samples, sampleRate);
    }
    int Play(const std::string& clip, float volume, bool loop) override {
        return target_ ? target_->Play(clip, volume, loop) : 0;
    }
    void Stop(int voice) override {
        if (target_) target_->Stop(voice);
    }
    void Pause(int voice) override {
        if (target_) target_->Pause(voice);
    }
    void Resume(int voice) override {
        if (target_) target_->Resume(voice);
    }
    void SetVolume(int voice, float volume) override {
        if (target_) target_->SetVolume(voice, volume);
    }
    bool IsPlaying(int voice) const override { return target_ && target_->IsPlaying(voice); }

private:
    eng::SoundDevice* target_ = nullptr;
};

}  // namespace ambrel::app
