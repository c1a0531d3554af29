#include "platform/sdl/sdl_sound.h"

#include <SDL.h>

#include "platform/sdl/mixer.h"

namespace plat::sdl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;  // about 23 ms: short enough for a tap's click

class SdlSound : public eng::SoundDevice {
public:
    SdlSound() : mixer_(kRate, kChannels) {}
    ~SdlSound() override {
        if (device_) SDL_CloseAudioDevice(device_);  // the callback has stopped once this returns
    }

    bool Open(std::string* error) {
        SDL_AudioSpec want{}, have{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = kChannels;
        want.samples = kBufferFrames;
        want.callback = [](void* self, Uint8* stream, int len) {
            static_cast<SdlSound*>(self)->mixer_.Mix(reinterpret_cast<int16_t*>(stream),
                                                     len / static_cast<int>(sizeof(int16_t) * kChannels));
        };
        want.userdata = this;
        // No changes allowed: SDL converts our format to the device's if they differ.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            if (error) *error = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool Available() const override { return true; }
    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) override {
        mixer_.LoadClip(name, samples, sampleRate);
    }
    int Play(const std::string& clip, float volume, bool loop) override { return mixer_.Play(clip, volume, loop); }
    void Stop(int voice) override { mixer_.Stop(voice); }
    void Pause(int voice) override { mixer_.Pause(voice); }
    void Resume(int voice) override { mixer_.Resume(voice); }
    void SetVolume(int voice, float volume) override { mixer_.SetVolume(voice, volume); }
    bool IsPlaying(int voice) const override { return mixer_.IsPlaying(voice); }

private:
    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<eng::SoundDevice> OpenSdlSound(std::string* error) {
    auto sound = std::make_unique<SdlSound>();
    if (!sound->Open(error)) return nullptr;
    return sound;
}

}  // namespace plat::sdl
