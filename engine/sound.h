// Sound clips, sound sources and the listener volume.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/platform.h"

namespace eng {

// A clip is known by the name it was registered under with the sound device.
struct AudioClip {
    std::string name;
    bool empty() const { return name.empty(); }
};

class SoundSystem {
public:
    explicit SoundSystem(SoundDevice* device) : device_(device) {}
    SoundDevice* device() const { return device_; }
    float listenerVolume() const { return listenerVolume_; }
    void SetListenerVolume(float v);
    // Every play request, in order, for tests and the move record ("land", "merge", ...).
    const std::vector<std::string>& playLog() const { return playLog_; }
    void ClearLog() { playLog_.clear(); }

    int Play(const AudioClip& clip, float volume, bool loop);
    void Update();

private:
    friend class AudioSource;
    SoundDevice* device_;
    float listenerVolume_ = 1;
    std::vector<std::string> playLog_;
    std::vector<class AudioSource*> sources_;
};

class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;
    bool ignoreListenerVolume = false;

    void Play();
    void PlayOneShot(const AudioClip& c, float volumeScale = 1);
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    void SetMute(bool m);
    void RefreshVolume();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float EffectiveVolume(float scale = 1) const;
    int voice_ = 0;  // the voice of Play (one-shots are fire and forget)
    bool paused_ = false;
};

}  // namespace eng
