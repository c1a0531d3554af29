/*
 * Clips are converted to the output rate when loaded, so mixing only has to step one sample per
 * frame. Play puts a clip into a free voice slot and returns its id, which the control methods
 * look up again through Find. Mix adds the running voices into 32-bit sums, then clamps these and
 * copies them to each channel. One mutex guards clips and voices, while acc_ is used outside it,
 * so only one thread at a time may run Mix.
 */
#include "platform/sdl/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat {

Mixer::Mixer(int rate, int channels) : rate_(std::max(1, rate)), channels_(std::clamp(channels, 1, 2)) {}

void Mixer::LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) {
    if (samples.empty() || sampleRate <= 0) {
        std::fprintf(stderr, "ambrel: sound clip '%s' is empty or has no sample rate; ignored\n", name.c_str());
        return;
    }
    auto clip = std::make_shared<std::vector<int16_t>>();
    if (sampleRate == rate_) {
        *clip = samples;
    } else {
        // Linear interpolation: our clips are smooth synthesised tones, so this is enough.
        size_t n = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(samples.size()) * rate_ / sampleRate));
        // From 22050 to 44100 Hz, 100 samples become 200 and step is 0.5: output 1 lies halfway
        // between samples 0 and 1. Output 199 falls at 99.5, past the last sample, so j and k both
        // stay at 99 and that sample repeats.
        clip->resize(n);
        double step = static_cast<double>(sampleRate) / rate_;
        for (size_t i = 0; i < n; ++i) {
            double at = static_cast<double>(i) * step;
            size_t j = std::min(static_cast<size_t>(at), samples.size() - 1);
            size_t k = std::min(j + 1, samples.size() - 1);
            double f = at - static_cast<double>(j);
            (*clip)[i] = static_cast<int16_t>(samples[j] + (samples[k] - samples[j]) * f);
        }
    }
    // Locked only now, so resampling a long clip does not hold up the audio thread.
    std::lock_guard lock(mutex_);
    auto& slot = clips_[name];
    // The old voices are found by their clip pointer, so they must be cleared before the slot
    // takes the new clip.
    if (slot)
        for (Voice& v : voices_)
            if (v.id && v.clip == slot) v = Voice{};
    slot = std::move(clip);
}

bool Mixer::HasClip(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return clips_.count(name) > 0;
}

int Mixer::Play(const std::string& clip, float volume, bool loop) {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(clip);
    if (it == clips_.end()) {
        if (unknown_.insert(clip).second)
            std::fprintf(stderr, "ambrel: sound clip '%s' was never loaded\n", clip.c_str());
        return 0;
    }
    for (Voice& v : voices_) {
        if (v.id) continue;
        // Restart before the increment, which would overflow: after 2147483647 the next handle is
        // 1, as 0 marks a free slot.
        if (nextId_ == INT32_MAX) nextId_ = 0;
        v = Voice{++nextId_, it->second, 0, std::max(0.0f, volume), loop, false};
        return v.id;
    }
    return 0;  // every voice busy
}

Mixer::Voice* Mixer::Find(int voice) {
    // Free slots have id 0, so a lookup of 0 would otherwise return one of them. Callers hold
    // mutex_.
    if (voice <= 0) return nullptr;
    for (Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::Find(int voice) const { return const_cast<Mixer*>(this)->Find(voice); }

void Mixer::Stop(int voice) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) *v = Voice{};
}

void Mixer::Pause(int voice) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->paused = true;
}

void Mixer::Resume(int voice) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->paused = false;
}

void Mixer::SetVolume(int voice, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Find(voice)) v->volume = std::max(0.0f, volume);
}

bool Mixer::IsPlaying(int voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Find(voice);
    return v && !v->paused;
}

bool Mixer::Exists(int voice) const {
    std::lock_guard lock(mutex_);
    return Find(voice) != nullptr;
}

void Mixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    acc_.assign(static_cast<size_t>(frames), 0);
    {
        std::lock_guard lock(mutex_);
        for (Voice& v : voices_) {
            if (!v.id || v.paused) continue;
            const std::vector<int16_t>& s = *v.clip;
            // Volume in 1/4096 steps: integer mixing, and 1.0 is exact.
            auto gain = static_cast<int32_t>(std::min(v.volume, 8.0f) * 4096.0f + 0.5f);
            for (int i = 0; i < frames; ++i) {
                // Checked before each read, so a loop can wrap in mid-buffer. Index 0 exists
                // because LoadClip stores no empty clip.
                if (v.pos >= s.size()) {
                    if (!v.loop) break;
                    v.pos = 0;
                }
                // Volume 0.5 is a gain of 2048, so 1000 becomes 500. The largest gain, 32768,
                // times a 16-bit sample still fits 32 bits.
                acc_[static_cast<size_t>(i)] += (s[v.pos++] * gain) >> 12;
            }
            if (v.pos >= s.size() && !v.loop) v = Voice{};  // finished: the voice is free again
        }
    }
    // Clamped only after all voices are added: 30000 + 30000 - 30000 comes out as 30000, where
    // clamping on the way would give 2767.
    for (int i = 0; i < frames; ++i) {
        auto sample = static_cast<int16_t>(std::clamp<int32_t>(acc_[static_cast<size_t>(i)], -32768, 32767));
        for (int c = 0; c < channels_; ++c) out[i * channels_ + c] = sample;
    }
}

}  // namespace plat
