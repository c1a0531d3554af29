// A small software mixer for our synthesised clips: mono 16-bit clips, any number of
// voices up to a fixed count, each with a volume, looping, pause and stop. It knows no
// audio library; the SDL device calls Mix from its audio thread, and any other backend
// can do the same. Every method may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat {

class Mixer {
public:
    static constexpr int kVoices = 32;

    // rate: the output's sample rate; channels: 1 or 2 (interleaved), the clip's one
    // channel goes to each.
    Mixer(int rate, int channels);

    // Stores the clip at the output rate (resampled linearly when its own differs).
    // Replacing a clip stops the voices still playing the old one. An empty clip or a
    // bad rate is reported and ignored.
    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate);
    bool HasClip(const std::string& name) const;
    // A voice handle (> 0), or 0 for an unknown clip or when every voice is busy.
    int Play(const std::string& clip, float volume, bool loop);
    void Stop(int voice);
    void Pause(int voice);
    void Resume(int voice);
    void SetVolume(int voice, float volume);
    // A paused voice is not playing (it can still be resumed); a finished one is gone.
    bool IsPlaying(int voice) const;
    bool Exists(int voice) const;

    // Writes `frames` frames of output (frames x channels samples), silence where no
    // voice plays. Called from the audio thread.
    void Mix(int16_t* out, int frames);

private:
    using Clip = std::shared_ptr<const std::vector<int16_t>>;
    struct Voice {
        int id = 0;  // 0 = free
        Clip clip;
        size_t pos = 0;
        float volume = 1;
        bool loop = false;
        bool paused = false;
    };
    Voice* Find(int voice);
    const Voice* Find(int voice) const;

    int rate_, channels_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Clip> clips_;
    std::unordered_set<std::string> unknown_;
    Voice voices_[kVoices];
    int nextId_ = 0;
    std::vector<int32_t> acc_;
};

}  // namespace plat
