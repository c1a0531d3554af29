// Backends for runs without a window: settings in memory, sound that only counts.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/host.h"
#include "engine/platform.h"

namespace plat {

// Settings last only as long as this object.
class MemorySettings final : public eng::SettingsBackend {
public:
    bool GetInt(const std::string& key, int* out) override;
    bool GetString(const std::string& key, std::string* out) override;
    // Both setters replace the value and its type: after SetInt on a key that held a string,
    // GetString fails for it.
    void SetInt(const std::string& key, int value) override { values_[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { values_[key] = value; }
    // True for either type, so GetInt can still fail on a key that exists.
    bool HasKey(const std::string& key) override { return values_.count(key) > 0; }
    void DeleteKey(const std::string& key) override { values_.erase(key); }
    void WriteBatch(const std::vector<eng::SettingsWrite>& writes) override;
    size_t size() const { return values_.size(); }

private:
    // One entry per key, shared by both types.
    std::map<std::string, std::variant<int, std::string>> values_;
};

// Plays nothing; voices end at once.
class NullSound final : public eng::SoundDevice {
public:
    bool Available() const override { return false; }
    void LoadClip(const std::string&, const std::vector<int16_t>&, int) override {}
    // Returns 0 for every clip, so callers can't tell voices apart by it; IsPlaying is false for
    // any id.
    int Play(const std::string&, float, bool) override { return 0; }
    void Stop(int) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    void SetVolume(int, float) override {}
    bool IsPlaying(int) const override { return false; }
};

// A host without a screen: no events, no sound, and a clock that moves only as frames
// pass. Each frame's wait moves it on by one frame or, when it sleeps, by the whole wait a
// still game asks for, as a sleeping window's clock would move.
class HeadlessHost final : public eng::Host {
public:
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    explicit HeadlessHost(bool sleeps = false) : sleeps_(sleeps) {}

    void PollEvents(eng::InputState& input, eng::HostEvents&) override { input.BeginFrame(); }
    double Seconds() const override { return now_; }
    eng::Renderer* Screen() override { return nullptr; }
    eng::SoundDevice& Sound() override { return sound_; }
    void WaitUntil(double seconds) override {
        lastWait_ = seconds;
        now_ += sleeps_ && seconds > 0 && seconds < kForever ? seconds : kFrameSeconds;
    }
    // What the last frame asked to wait (0: the next frame at once).
    double lastWait() const { return lastWait_; }

private:
    bool sleeps_;
    double now_ = 0;
    double lastWait_ = 0;
    NullSound sound_;
};

}  // namespace plat
