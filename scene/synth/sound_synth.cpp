#include "scene/synth/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDt = 1.0 / kSampleRate;

constexpr double kEffectPeak = 0.5;  // -6 dBFS
constexpr double kMusicPeak = 0.22;  // about -13 dBFS, so effects sit on top of it

using Buffer = std::vector<float>;

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Smooth 0..1 ramp with zero slope at both ends: fades built from it never click.
double Smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// Soft attack, then exponential decay.
double Pluck(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return Smooth(t / attack);
    return std::exp(-(t - attack) / decay);
}

// A swell that rises and falls back to zero across [0, length].
double Swell(double t, double length) {
    if (t <= 0.0 || t >= length) return 0.0;
    const double s = std::sin(kPi * t / length);
    return s * s;
}

// xorshift32 with a fixed seed per clip, so every build makes the same noise.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// One-pole filter; the cutoff may change every sample.
class OnePole {
public:
    double Low(double x, double cutoff_hz) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoff_hz * kDt);
        y_ += a * (x - y_);
        return y_;
    }
    double High(double x, double cutoff_hz) { return x - Low(x, cutoff_hz); }

private:
    double y_ = 0.0;
};

// Sine whose frequency may glide; phase is kept continuous across changes.
class Osc {
public:
    double Next(double hz) {
        const double out = std::sin(phase_);
        phase_ += kTwoPi * hz * kDt;
        if (phase_ > kTwoPi) phase_ -= kTwoPi;
        return out;
    }

private:
    double phase_ = 0.0;
};

// Fixed-frequency sine by rotating a unit vector: the music needs millions of samples
// and this is far cheaper than std::sin per sample.
class Phasor {
public:
    explicit Phasor(double hz) : cw_(std::cos(kTwoPi * hz * kDt)), sw_(std::sin(kTwoPi * hz * kDt)) {}
    double Next() {
        const double out = s_;
        const double c = c_ * cw_ - s_ * sw_;
        s_ = s_ * cw_ + c_ * sw_;
        c_ = c;
        return out;
    }

private:
    double c_ = 1.0, s_ = 0.0, cw_, sw_;
};

// Short edge fades so a clip always begins and ends at silence, then scales to the peak.
std::vector<int16_t> Finish(Buffer buf, double peak, double fade_in = 0.001, double fade_out = 0.006) {
    const int n = static_cast<int>(buf.size());
    const int in = std::min(n / 2, Samples(fade_in));
    const int out = std::min(n / 2, Samples(fade_out));
    for (int i = 0; i < in; ++i) buf[i] *= static_cast<float>(Smooth(double(i) / in));
    for (int i = 0; i < out; ++i) {
        buf[n - 1 - i] *= static_cast<float>(Smooth(double(i) / out));
    }
    float top = 0.0f;
    for (float v : buf) top = std::max(top, std::fabs(v));
    const double gain = top > 0.0f ? peak * 32767.0 / top : 0.0;
    std::vector<int16_t> pcm(buf.size());
    for (std::size_t i = 0; i < buf.size(); ++i) {
        const double v = std::clamp(std::round(buf[i] * gain), -32767.0, 32767.0);
        pcm[i] = static_cast<int16_t>(v);
    }
    return pcm;
}

// Runs fn(t) for every sample of a clip of the given length.
template <typename Fn>
Buffer Render(double seconds, Fn fn) {
    Buffer buf(Samples(seconds));
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<float>(fn(i * kDt));
    return buf;
}

// --- Effects --------------------------------------------------------------------------

std::vector<int16_t> Land() {
    Osc body;
    OnePole tap;
    Noise noise(0x1A2Du);
    return Finish(Render(0.12,
                         [&](double t) {
                             const double hz = 75.0 + 120.0 * std::exp(-t / 0.025);  // pitch drops: a soft thud
                             const double thud = body.Next(hz) * Pluck(t, 0.003, 0.035);
                             const double pop = tap.Low(noise.Next(), 1800.0) * Pluck(t, 0.001, 0.008);
                             return thud + 0.6 * pop;
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Rotate() {
    OnePole low, high;
    Osc tick;
    Noise noise(0x707Au);
    constexpr double kLen = 0.06;
    return Finish(Render(kLen,
                         [&](double t) {
                             const double air = low.Low(high.High(noise.Next(), 1200.0), 5000.0) * Swell(t, kLen);
                             const double click = tick.Next(2200.0) * Pluck(t, 0.001, 0.006);
                             return air + 0.35 * click;
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Merge() {
    Osc osc;
    constexpr double kLen = 0.15;
    return Finish(Render(kLen,
                         [&](double t) {
                             const double hz = 520.0 * std::pow(2.0, t / kLen);  // one octave up across the blip
                             const double s = osc.Next(hz);
                             return (s + 0.3 * s * s * s) * Pluck(t, 0.004, 0.06);
                         }),
                  kEffectPeak);
}

// Bell tone: a sine with a quieter, faster-fading octave partial.
struct Bell {
    double hz, start, amp, decay;
};

Buffer Bells(double seconds, const std::vector<Bell>& bells) {
    Buffer buf(Samples(seconds), 0.0f);
    for (const Bell& b : bells) {
        Phasor fundamental(b.hz), octave(b.hz * 2.01);
        for (int i = Samples(b.start); i < static_cast<int>(buf.size()); ++i) {
            const double t = i * kDt - b.start;
            const double v =
                fundamental.Next() * Pluck(t, 0.003, b.decay) + 0.25 * octave.Next() * Pluck(t, 0.002, b.decay * 0.4);
            buf[i] += static_cast<float>(b.amp * v);
        }
    }
    return buf;
}

std::vector<int16_t> MaxHex() {
    constexpr double kLen = 0.4;
    Buffer buf = Bells(kLen, {{MidiHz(84), 0.00, 1.0, 0.14},
                              {MidiHz(88), 0.03, 0.9, 0.13},
                              {MidiHz(91), 0.06, 0.8, 0.12},
                              {MidiHz(96), 0.09, 0.7, 0.11}});
    // Glitter on top: bright noise flecks that fade with the chord.
    Noise noise(0x9A9Au);
    OnePole hp;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        const double t = i * kDt;
        const double fleck = hp.High(noise.Next(), 6000.0);
        const double flutter = 0.5 + 0.5 * std::sin(kTwoPi * 28.0 * t);
        buf[i] += static_cast<float>(0.25 * fleck * flutter * Pluck(t, 0.02, 0.1));
    }
    return Finish(std::move(buf), kEffectPeak, 0.001, 0.02);
}

std::vector<int16_t> Coin() {
    Osc osc;
    constexpr double kSwitch = 0.065;
    return Finish(Render(0.2,
                         [&](double t) {
                             // B5 then E6: the two-note ding. Odd partial gives it a little chip-tune edge.
                             // The pitch glides over a few milliseconds and the level swells back up from where the
                             // first note left it, so the change of note does not click.
                             const bool second = t >= kSwitch;
                             const double glide = Smooth((t - kSwitch) / 0.003);
                             const double s = osc.Next(MidiHz(83) + (MidiHz(88) - MidiHz(83)) * glide);
                             const double first = Pluck(std::min(t, kSwitch), 0.002, 0.2);
                             double env = first;
                             if (second) {
                                 const double u = t - kSwitch;
                                 env = first + (1.0 - first) * Smooth(u / 0.004);
                                 env *= std::exp(-std::max(0.0, u - 0.004) / 0.05);
                             }
                             return (s + 0.2 * s * s * s) * env;
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Combo() {
    constexpr double kLen = 0.35;
    Buffer buf = Bells(kLen, {{MidiHz(72), 0.00, 0.8, 0.06},
                              {MidiHz(76), 0.07, 0.85, 0.06},
                              {MidiHz(79), 0.14, 0.9, 0.06},
                              {MidiHz(84), 0.21, 1.0, 0.07}});
    return Finish(std::move(buf), kEffectPeak, 0.001, 0.02);
}

std::vector<int16_t> Bomb() {
    Osc boom;
    OnePole dust;
    Noise noise(0xB0B0u);
    return Finish(Render(0.6,
                         [&](double t) {
                             const double hz = 38.0 + 70.0 * std::exp(-t / 0.08);
                             const double low = boom.Next(hz) * Pluck(t, 0.004, 0.18);
                             const double cutoff = 200.0 + 3000.0 * std::exp(-t / 0.1);
                             const double burst = dust.Low(noise.Next(), cutoff) * Pluck(t, 0.002, 0.12);
                             return std::tanh(1.6 * (low + 1.5 * burst));  // gentle saturation for weight
                         }),
                  kEffectPeak, 0.001, 0.03);
}

std::vector<int16_t> BombAppear() {
    OnePole hp, lp;
    Osc rise;
    Noise noise(0xF122u);
    constexpr double kLen = 0.2;
    return Finish(Render(kLen,
                         [&](double t) {
                             const double fizz = lp.Low(hp.High(noise.Next(), 3000.0), 9000.0);
                             const double crackle = 0.6 + 0.4 * std::sin(kTwoPi * 35.0 * t);
                             const double tone = rise.Next(800.0 + 800.0 * t / kLen);
                             return (fizz * crackle + 0.15 * tone) * Swell(t, kLen);
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Hammer() {
    Osc wood, ring;
    OnePole tap;
    Noise noise(0x4A11u);
    return Finish(Render(0.15,
                         [&](double t) {
                             const double body = wood.Next(180.0) * Pluck(t, 0.001, 0.03) +
                                                 0.5 * ring.Next(430.0) * Pluck(t, 0.001, 0.02);
                             const double hit = tap.Low(noise.Next(), 2500.0) * Pluck(t, 0.0005, 0.006);
                             return body + 1.2 * hit;
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Discard() {
    OnePole sweep1, sweep2;
    Osc fall;
    Noise noise(0xD15Cu);
    constexpr double kLen = 0.2;
    return Finish(Render(kLen,
                         [&](double t) {
                             // Two poles in a row so the falling cutoff is actually heard as a fall.
                             const double cutoff = 300.0 + 5000.0 * std::exp(-t / 0.07);
                             const double air = sweep2.Low(sweep1.Low(noise.Next(), cutoff), cutoff);
                             const double tone = fall.Next(700.0 - 450.0 * t / kLen);
                             return (air + 0.1 * tone) * std::pow(Swell(t, kLen), 0.75);
                         }),
                  kEffectPeak);
}

std::vector<int16_t> Button() {
    Osc a, b;
    return Finish(Render(0.04,
                         [&](double t) {
                             return a.Next(1500.0) * Pluck(t, 0.001, 0.008) +
                                    0.3 * b.Next(3000.0) * Pluck(t, 0.001, 0.004);
                         }),
                  kEffectPeak, 0.001, 0.004);
}

// --- Music ----------------------------------------------------------------------------

// A 12 s loop at 80 bpm: four bars of I - vi - IV - V in C with a pentatonic melody.
// Every voice is rendered around a ring buffer, so tails of the last bar wrap into the
// start and the loop has no seam.
constexpr double kBeat = 60.0 / 80.0;
constexpr int kBeats = 16;

class Ring {
public:
    explicit Ring(int n) : buf_(n, 0.0f) {}
    int size() const { return static_cast<int>(buf_.size()); }

    // Adds a sustained voice from `start` for `hold` seconds with smooth attack and release.
    void Pad(double start, double hold, double hz, double amp, double attack, double release) {
        Phasor a(hz * 1.0017), b(hz / 1.0017), up(hz * 2.0);  // slight detune: slow shimmer
        const int n = Samples(hold + release);
        const int first = Samples(start);
        for (int i = 0; i < n; ++i) {
            const double t = i * kDt;
            double env = Smooth(t / attack);
            if (t > hold) env *= 1.0 - Smooth((t - hold) / release);
            const double v = 0.5 * (a.Next() + b.Next()) + 0.12 * up.Next();
            At(first + i) += static_cast<float>(amp * env * v);
        }
    }

    // Adds a soft keyed note: quick attack, exponential decay, released after `hold`.
    void Key(double start, double hold, double hz, double amp, double decay) {
        Phasor f(hz), o(hz * 2.0);
        const double release = 0.35;
        const int n = Samples(hold + release);
        const int first = Samples(start);
        const double step = std::exp(-kDt / decay);
        double fall = 1.0;
        for (int i = 0; i < n; ++i) {
            const double t = i * kDt;
            double env = Smooth(t / 0.012) * fall;
            if (t > hold) env *= 1.0 - Smooth((t - hold) / release);
            fall *= step;
            At(first + i) += static_cast<float>(amp * env * (f.Next() + 0.18 * o.Next() * fall));
        }
    }

    Buffer Take() { return std::move(buf_); }

private:
    float& At(int i) { return buf_[static_cast<std::size_t>(i % size())]; }
    Buffer buf_;
};

struct Chord {
    int bass;
    std::vector<int> pad;
};

struct Note {
    double beat;
    int midi;
    double beats;
};

std::vector<int16_t> Music() {
    const std::vector<Chord> chords = {
        {36, {52, 55, 59, 62}},  // Cmaj9 without the root
        {33, {52, 55, 57, 60}},  // Am7
        {29, {52, 57, 60, 65}},  // Fmaj7
        {31, {50, 55, 59, 62}},  // G
    };
    const std::vector<Note> melody = {
        {0.0, 76, 1.5},  {1.5, 74, 0.5},  {2.0, 72, 2.0},                    //
        {4.0, 76, 1.0},  {5.0, 79, 1.0},  {6.0, 81, 2.0},                    //
        {8.0, 84, 1.5},  {9.5, 81, 0.5},  {10.0, 79, 1.0}, {11.0, 76, 1.0},  //
        {12.0, 74, 1.5}, {13.5, 76, 0.5}, {14.0, 79, 1.0}, {15.0, 74, 1.0},
    };
    Ring ring(Samples(kBeats * kBeat));
    const double bar = 4 * kBeat;
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double start = c * bar;
        for (int note : chords[c].pad) ring.Pad(start, bar, MidiHz(note), 0.16, 0.9, 1.2);
        for (int half = 0; half < 2; ++half) {
            ring.Key(start + half * 2 * kBeat, 1.6, MidiHz(chords[c].bass + 12), 0.45, 1.0);
        }
    }
    for (const Note& n : melody) {
        ring.Key(n.beat * kBeat, n.beats * kBeat, MidiHz(n.midi), 0.22, 0.7);
    }
    Buffer loop = ring.Take();

    // Start the loop at an upward zero crossing close to the downbeat, so the very first
    // play does not click either. Rotating a ring keeps the seam as smooth as before.
    int best = 0;
    float best_level = 1e9f;
    for (int i = 1; i < Samples(0.05); ++i) {
        if (loop[i - 1] < 0.0f && loop[i] >= 0.0f && loop[i] < best_level) {
            best = i;
            best_level = loop[i];
        }
    }
    std::rotate(loop.begin(), loop.begin() + best, loop.end());
    return Finish(std::move(loop), kMusicPeak, 0.0, 0.0);
}

// --- Table ----------------------------------------------------------------------------

struct Entry {
    const char* name;
    std::vector<int16_t> (*make)();
};

constexpr Entry kClips[] = {
    {"land", Land},     {"rotate", Rotate},   {"merge", Merge},   {"maxhex", MaxHex},
    {"coin", Coin},     {"combo", Combo},     {"bomb", Bomb},     {"bomb_appear", BombAppear},
    {"hammer", Hammer}, {"discard", Discard}, {"button", Button}, {"music", Music},
};

}  // namespace

std::vector<int16_t> Make(const std::string& name) {
    for (const Entry& e : kClips) {
        if (name == e.name) return e.make();
    }
    return {};
}

const std::vector<std::string>& ClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Entry& e : kClips) out.emplace_back(e.name);
        return out;
    }();
    return names;
}

}  // namespace synth
