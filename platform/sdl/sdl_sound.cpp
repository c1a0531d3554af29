#include "platform/sdl/sdl_sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/sdl/mixer.h"

namespace plat::sdl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;  // about 23 ms: short enough for a tap's click

// ALSA prints every step of a failed open (a machine without a sound card) to stderr
// itself; the one line that matters comes from SDL's error. SDL links ALSA, so it is
// already loaded when there is one: only its error handler is changed.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsaMessages() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
    dlclose(alsa);
}

class SdlSound : public eng::SoundDevice {
public:
    SdlSound() : mixer_(kRate, kChannels) {
        opener_ = std::thread([this] { Open(); });
    }
    ~SdlSound() override {
        WaitOpened();
        if (device_) SDL_CloseAudioDevice(device_);  // the callback has stopped once this returns
    }

    void WaitOpened() {
        std::call_once(joined_, [this] { opener_.join(); });
    }

    bool Available() const override { return !failed_.load(std::memory_order_acquire); }
    void LoadClip(const std::string& name, const std::vector<int16_t>& samples, int sampleRate) override {
        mixer_.LoadClip(name, samples, sampleRate);
    }
    int Play(const std::string& clip, float volume, bool loop) override {
        return Available() ? mixer_.Play(clip, volume, loop) : 0;
    }
    void Stop(int voice) override { mixer_.Stop(voice); }
    void Pause(int voice) override { mixer_.Pause(voice); }
    void Resume(int voice) override { mixer_.Resume(voice); }
    void SetVolume(int voice, float volume) override { mixer_.SetVolume(voice, volume); }
    bool IsPlaying(int voice) const override { return Available() && mixer_.IsPlaying(voice); }

private:
    void Open() {
        SilenceAlsaMessages();
        std::string why;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else {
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
            if (device_)
                SDL_PauseAudioDevice(device_, 0);
            else
                why = SDL_GetError();
        }
        if (!device_) {
            std::fprintf(stderr, "ambrel: no audio device; running silently (%s)\n", why.c_str());
            failed_.store(true, std::memory_order_release);
        }
    }

    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;  // written by the opener before it ends, read after join
    std::atomic<bool> failed_{false};
    std::thread opener_;
    std::once_flag joined_;
};

}  // namespace

std::unique_ptr<eng::SoundDevice> StartSdlSound() { return std::make_unique<SdlSound>(); }

void WaitForSdlSound(eng::SoundDevice& device) {
    if (auto* sound = dynamic_cast<SdlSound*>(&device)) sound->WaitOpened();
}

}  // namespace plat::sdl
