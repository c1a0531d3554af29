#include "platform/sdl/sdl_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat::sdl {
namespace {

constexpr int kChannels = 32;

int MixVolume(float v) {
    if (!(v > 0)) return 0;
    return std::min(MIX_MAX_VOLUME, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

class MixerSound : public eng::SoundDevice {
public:
    MixerSound(int freq, Uint16 format, int channels) : freq_(freq), format_(format), channels_(channels) {
        voices_.assign(kChannels, 0);
    }
    ~MixerSound() override {
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : clips_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }

    bool Available() const override { return true; }

    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) override {
        if (samples.empty() || sampleRate <= 0) {
            std::fprintf(stderr, "ambrel: sound clip '%s' is empty or has no sample rate; ignored\n", name.c_str());
            return;
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sampleRate, format_, static_cast<Uint8>(channels_), freq_) < 0) {
            std::fprintf(stderr, "ambrel: sound clip '%s' cannot be converted: %s\n", name.c_str(), SDL_GetError());
            return;
        }
        cvt.len = static_cast<int>(samples.size() * sizeof(int16_t));
        // The mixer frees abuf with SDL_free when the chunk goes.
        cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * std::max(cvt.len_mult, 1)));
        if (!cvt.buf) return;
        std::memcpy(cvt.buf, samples.data(), static_cast<size_t>(cvt.len));
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            std::fprintf(stderr, "ambrel: sound clip '%s' cannot be converted: %s\n", name.c_str(), SDL_GetError());
            SDL_free(cvt.buf);
            return;
        }
        auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
        if (!chunk) {
            SDL_free(cvt.buf);
            return;
        }
        chunk->allocated = 1;
        chunk->abuf = cvt.buf;
        chunk->alen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
        chunk->volume = MIX_MAX_VOLUME;
        auto it = clips_.find(name);
        if (it != clips_.end()) {
            // Replacing a clip: stop the voices still reading the old samples.
            for (int ch = 0; ch < kChannels; ++ch)
                if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
            Mix_FreeChunk(it->second);
            it->second = chunk;
        } else {
            clips_[name] = chunk;
        }
    }

    int Play(const std::string& clip, float volume, bool loop) override {
        auto it = clips_.find(clip);
        if (it == clips_.end()) {
            if (unknown_.insert(clip).second)
                std::fprintf(stderr, "ambrel: sound clip '%s' was never loaded\n", clip.c_str());
            return 0;
        }
        int ch = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;  // every channel busy
        Mix_Volume(ch, MixVolume(volume));
        if (nextVoice_ == INT32_MAX) nextVoice_ = 0;
        voices_[ch] = ++nextVoice_;
        return voices_[ch];
    }

    void Stop(int voice) override {
        if (int ch = Channel(voice); ch >= 0) {
            Mix_HaltChannel(ch);
            voices_[ch] = 0;
        }
    }
    void Pause(int voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Pause(ch);
    }
    void Resume(int voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Resume(ch);
    }
    void SetVolume(int voice, float volume) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Volume(ch, MixVolume(volume));
    }
    // A paused voice is not playing (it can still be resumed).
    bool IsPlaying(int voice) const override {
        int ch = Channel(voice);
        return ch >= 0 && !Mix_Paused(ch);
    }

private:
    // The channel still owned by the voice; -1 once it finished or was reused.
    int Channel(int voice) const {
        if (voice <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (voices_[ch] == voice) return Mix_Playing(ch) ? ch : -1;
        return -1;
    }

    int freq_;
    Uint16 format_;
    int channels_;
    std::unordered_map<std::string, Mix_Chunk*> clips_;
    std::unordered_set<std::string> unknown_;
    std::vector<int> voices_;
    int nextVoice_ = 0;
};

}  // namespace

std::unique_ptr<eng::SoundDevice> OpenMixerSound(std::string* error) {
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        if (error) *error = Mix_GetError();
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) {
        if (error) *error = Mix_GetError();
        Mix_CloseAudio();
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    return std::make_unique<MixerSound>(freq, format, channels);
}

}  // namespace plat::sdl
