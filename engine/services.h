// Time, camera, random numbers, dates and the settings store, as the game sees them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"

namespace eng {

struct Time {
    static constexpr double kMaxDelta = 1.0 / 3.0;
    double time = 0;              // game time, seconds (sum of scaled deltas)
    double realtime = 0;          // real time since start-up, seconds
    float deltaTime = 0;          // this frame's scaled delta
    float unscaledDeltaTime = 0;  // this frame's delta, clamped, unscaled
    float timeScale = 1;          // global
    long long frameCount = 0;
};

struct Camera {
    float orthographicSize = 5;  // half the view height in world units
    Vec3 position;
    Color background{0, 0, 0, 1};
    int screenWidth = 1080, screenHeight = 1920;  // pixels

    float PixelsPerUnit() const { return screenHeight / (2.0f * orthographicSize); }
    // Screen pixels with the origin at the bottom left.
    Vec3 ScreenToWorldPoint(Vec3 s) const {
        float ppu = PixelsPerUnit();
        return {position.x + (s.x - screenWidth * 0.5f) / ppu, position.y + (s.y - screenHeight * 0.5f) / ppu, 0};
    }
    Vec3 WorldToScreenPoint(Vec3 w) const {
        float ppu = PixelsPerUnit();
        return {(w.x - position.x) * ppu + screenWidth * 0.5f, (w.y - position.y) * ppu + screenHeight * 0.5f, 0};
    }
};

// One generator for the whole game. The same seed replays the same numbers on every
// platform: the mapping onto ranges is our own, not the library's distributions.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // [min, max); min when the range is empty.
    int Range(int min, int max) {
        if (max <= min) return min;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
        // The high half of a 64 x 64 bit product (a GCC and Clang extension).
        __extension__ typedef unsigned __int128 Wide;
        Wide m = static_cast<Wide>(gen_()) * span;
        return static_cast<int>(min + static_cast<int64_t>(m >> 64));
    }
    // [min, max]
    float Range(float min, float max) { return min + (max - min) * Value(); }
    // [0, 1]
    float Value() { return static_cast<float>((gen_() >> 11) * (1.0 / 9007199254740991.0)); }

private:
    std::mt19937_64 gen_;
};

// Local and UTC dates with fixed-pattern formatting and exact parsing.
// Pattern letters: yyyy MM M dd HH mm ss (M: month without a leading zero); every other
// character is literal. No locale is involved, so a text reads back on any device.
class Dates {
public:
    explicit Dates(const Clock* clock) : clock_(clock) {}
    void SetClock(const Clock* c) { clock_ = c; }
    int64_t UnixNow() const { return clock_->UnixNow(); }
    double UnixNowExact() const { return clock_->UnixNowExact(); }
    // Real seconds until UnixNow next counts on (1 with a clock of whole seconds).
    double SecondsToNextSecond() const;
    DateTime NowUtc() const { return FromUnix(UnixNow()); }
    DateTime NowLocal() const {
        int64_t t = UnixNow();
        return FromUnix(t + clock_->LocalOffset(t));
    }
    static std::string Format(const DateTime& d, const std::string& pattern);
    static std::optional<DateTime> Parse(const std::string& text, const std::string& pattern);
    // Calendar arithmetic on a date taken as a plain count of seconds.
    static int64_t ToSeconds(const DateTime& d);
    static DateTime FromUnix(int64_t seconds);
    static DateTime AddSeconds(const DateTime& d, int64_t s) { return FromUnix(ToSeconds(d) + s); }

private:
    const Clock* clock_;
};

// The machine's clock.
class SystemClock final : public Clock {
public:
    int64_t UnixNow() const override;
    double UnixNowExact() const override;
    int64_t LocalOffset(int64_t unixSeconds) const override;
};

// A clock that tests set.
class FakeClock final : public Clock {
public:
    int64_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
    int64_t offset = 0;
    int64_t UnixNow() const override { return now; }
    int64_t LocalOffset(int64_t) const override { return offset; }
};

// Typed values under string keys, read and written at the moment they are needed.
class Settings {
public:
    // Values that only make sense together, written by Write() in one transaction so that
    // no kill can separate them. Later writes to a key win.
    class Batch {
    public:
        Batch& SetInt(const std::string& key, int v) {
            writes_.push_back({key, false, v, {}, false});
            return *this;
        }
        Batch& SetString(const std::string& key, const std::string& v) {
            writes_.push_back({key, true, 0, v, false});
            return *this;
        }
        Batch& DeleteKey(const std::string& key) {
            writes_.push_back({key, false, 0, {}, true});
            return *this;
        }
        bool empty() const { return writes_.empty(); }
        const std::vector<SettingsWrite>& writes() const { return writes_; }

    private:
        std::vector<SettingsWrite> writes_;
    };

    explicit Settings(SettingsBackend* b) : backend_(b) {}
    void SetBackend(SettingsBackend* b) { backend_ = b; }
    SettingsBackend* backend() const { return backend_; }
    int GetInt(const std::string& key, int def = 0) const {
        int v;
        return backend_->GetInt(key, &v) ? v : def;
    }
    // False when the key holds no int (absent, or a value of the other type).
    bool TryGetInt(const std::string& key, int* out) const { return backend_->GetInt(key, out); }
    // A stored number the game computes with (a score, a price, a stock): nothing stored
    // gives def; a number outside [lo, hi] is said in one line and read as the nearest
    // bound, a value that is no whole number as def. The stored value is left as it is.
    int GetIntWithin(const std::string& key, int def, int lo, int hi) const {
        int v = 0;
        if (backend_->GetInt(key, &v) && v >= lo && v <= hi) return v;
        if (!backend_->HasKey(key)) return def;
        const bool number = backend_->GetInt(key, &v);
        const int use = !number ? def : v < lo ? lo : hi;
        const std::string what = !number  ? "is not a whole number the game can use"
                                 : v < lo ? std::to_string(v) + " is below the least the game keeps"
                                          : std::to_string(v) + " is above the most the game keeps";
        std::fprintf(stderr, "ambrel: the stored \"%s\" %s; using %d\n", key.c_str(), what.c_str(), use);
        return use;
    }
    std::string GetString(const std::string& key, const std::string& def = "") const {
        std::string v;
        return backend_->GetString(key, &v) ? v : def;
    }
    void SetInt(const std::string& key, int v) { backend_->SetInt(key, v); }
    void SetString(const std::string& key, const std::string& v) { backend_->SetString(key, v); }
    bool HasKey(const std::string& key) const { return backend_->HasKey(key); }
    void DeleteKey(const std::string& key) { backend_->DeleteKey(key); }
    void Write(const Batch& batch) {
        if (!batch.empty()) backend_->WriteBatch(batch.writes());
    }

private:
    SettingsBackend* backend_;
};

}  // namespace eng
