/*
 * Turns play requests into device voices and keeps the volume of running voices current. An
 * enabled source sits in the sound system's sources_, through which a new listener volume reaches
 * its voice. The source keeps the voice number, 0 meaning none, and gives it back to the device to
 * stop, pause or change it.
 */
#include "engine/sound.h"

#include <algorithm>

#include "engine/world.h"

namespace eng {

void SoundSystem::SetListenerVolume(float v) {
    listenerVolume_ = std::clamp(v, 0.0f, 1.0f);
    for (auto* s : sources_) s->RefreshVolume();
}

int SoundSystem::Play(const AudioClip& clip, float volume, bool loop) {
    if (clip.empty()) return 0;
    playLog_.push_back(clip.name);
    // The 4097th entry drops the oldest 2048 and leaves 2049, so positions in the log shift.
    // Logging comes before the device check, so requests are recorded without a device too.
    if (playLog_.size() > 4096) playLog_.erase(playLog_.begin(), playLog_.begin() + 2048);
    if (!device_ || !device_->Available()) return 0;
    return device_->Play(clip.name, volume, loop);
}

void SoundSystem::Update() {}

float AudioSource::EffectiveVolume(float scale) const {
    if (mute) return 0;
    // Volume 0.8, scale 0.5 and listener volume 0.5 give 0.2.
    float v = volume * scale;
    if (!ignoreListenerVolume) v *= world().sound().listenerVolume();
    return std::clamp(v, 0.0f, 1.0f);
}

void AudioSource::OnEnable() { world().sound().sources_.push_back(this); }

void AudioSource::OnDisable() {
    auto& v = world().sound().sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    Stop();
}

void AudioSource::OnDestroy() {
    auto& v = world().sound().sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void AudioSource::Play() {
    // Stopped first, because voice_ is about to be overwritten and the old voice could no longer
    // be reached.
    Stop();
    if (!isActiveAndEnabled()) return;
    voice_ = world().sound().Play(clip, EffectiveVolume(), loop);
    paused_ = false;
}

void AudioSource::PlayOneShot(const AudioClip& c, float volumeScale) {
    if (!isActiveAndEnabled()) return;
    world().sound().Play(c, EffectiveVolume(volumeScale), false);
}

void AudioSource::Stop() {
    if (voice_ && world().sound().device()) world().sound().device()->Stop(voice_);
    voice_ = 0;
    paused_ = false;
}

void AudioSource::Pause() {
    if (voice_ && world().sound().device()) world().sound().device()->Pause(voice_);
    paused_ = true;
}

void AudioSource::UnPause() {
    if (voice_ && world().sound().device()) world().sound().device()->Resume(voice_);
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    auto* d = world().sound().device();
    return voice_ && !paused_ && d && d->IsPlaying(voice_);
}

void AudioSource::SetMute(bool m) {
    mute = m;
    RefreshVolume();
}

void AudioSource::RefreshVolume() {
    if (voice_ && world().sound().device()) world().sound().device()->SetVolume(voice_, EffectiveVolume());
}

}  // namespace eng
