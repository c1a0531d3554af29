#include "scene/synth/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Pcm = std::vector<int16_t>;

double Seconds(const Pcm& pcm) { return static_cast<double>(pcm.size()) / synth::kSampleRate; }

double PeakDbfs(const Pcm& pcm) {
    int peak = 0;
    for (int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return 20.0 * std::log10(std::max(peak, 1) / 32768.0);
}

// Anything louder than this at an edge is an audible click when the clip starts or stops.
constexpr int kEdgeLimit = 328;  // 1% of full scale

struct EffectCase {
    const char* name;
    double seconds;  // nominal length
};

// Every sound effect the game plays, with the length the design asks for.
const EffectCase kEffects[] = {
    {"land", 0.12}, {"rotate", 0.06},     {"merge", 0.15},  {"maxhex", 0.4},  {"coin", 0.2},    {"combo", 0.35},
    {"bomb", 0.6},  {"bomb_appear", 0.2}, {"hammer", 0.15}, {"discard", 0.2}, {"button", 0.04},
};

class EffectClip : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EffectClip, IsShortLoudEnoughAndClickFree) {
    const EffectCase c = GetParam();
    const Pcm pcm = synth::Make(c.name);
    ASSERT_FALSE(pcm.empty());

    EXPECT_GE(Seconds(pcm), c.seconds * 0.75);
    EXPECT_LE(Seconds(pcm), c.seconds * 1.25);

    const double peak = PeakDbfs(pcm);
    EXPECT_GE(peak, -7.5);
    EXPECT_LE(peak, -4.5);

    EXPECT_LE(std::abs(pcm.front()), kEdgeLimit);
    EXPECT_LE(std::abs(pcm.back()), kEdgeLimit);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectClip, ::testing::ValuesIn(kEffects),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ClipNames, ListsEveryEffectAndTheMusicOnce) {
    std::vector<std::string> expected;
    for (const EffectCase& c : kEffects) expected.emplace_back(c.name);
    expected.emplace_back("music");

    std::vector<std::string> names = synth::ClipNames();
    std::vector<std::string> sorted_names = names;
    std::sort(sorted_names.begin(), sorted_names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_names, expected);
    EXPECT_EQ(std::adjacent_find(sorted_names.begin(), sorted_names.end()), sorted_names.end());

    // The backend may index clips by position, so the order must not change between calls.
    EXPECT_EQ(&synth::ClipNames(), &synth::ClipNames());
    EXPECT_EQ(synth::ClipNames(), names);
}

TEST(Make, SameClipEveryTime) {
    for (const std::string& name : synth::ClipNames()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(synth::Make(name), synth::Make(name));
    }
}

TEST(Make, UnknownNamesGiveNoSound) {
    for (const char* name : {"", "Music", "COIN", "land ", "nope", "music\n"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(synth::Make(name).empty());
    }
}

class Music : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loop_ = new Pcm(synth::Make("music")); }
    static void TearDownTestSuite() {
        delete loop_;
        loop_ = nullptr;
    }

    // Sample i of the loop played forever, so the seam reads like any other spot.
    static int At(long i) {
        const long n = static_cast<long>(loop_->size());
        return (*loop_)[static_cast<std::size_t>(((i % n) + n) % n)];
    }

    static Pcm* loop_;
};

Pcm* Music::loop_ = nullptr;

TEST_F(Music, IsALoopOfEightToSixteenSecondsUnderTheEffects) {
    ASSERT_FALSE(loop_->empty());
    EXPECT_GE(Seconds(*loop_), 8.0);
    EXPECT_LE(Seconds(*loop_), 16.0);

    const double peak = PeakDbfs(*loop_);
    EXPECT_LE(peak, -9.0);   // clearly below the -6 dBFS effects
    EXPECT_GE(peak, -20.0);  // yet still audible
}

TEST_F(Music, FirstPlayStartsWithoutAClick) {
    ASSERT_FALSE(loop_->empty());
    EXPECT_LE(std::abs(loop_->front()), kEdgeLimit);
}

// The music is soft tones below about 2 kHz, whose third difference stays a fraction of a
// percent of the peak. A jump in level or in slope, at the seam or anywhere else, shows up as
// a spike far above that. Walking the loop as a ring covers the seam like any other spot.
TEST_F(Music, LoopsWithoutAClickSeamIncluded) {
    const long n = static_cast<long>(loop_->size());
    ASSERT_GT(n, 4);
    int peak = 0, worst = 0;
    long worst_at = 0;
    for (long i = 0; i < n; ++i) {
        peak = std::max(peak, std::abs(At(i)));
        const int bend = std::abs(At(i + 2) - 3 * At(i + 1) + 3 * At(i) - At(i - 1));
        if (bend > worst) {
            worst = bend;
            worst_at = i;
        }
    }
    EXPECT_LE(worst, peak / 100) << "sharpest change at sample " << worst_at << " of " << n;
}

TEST_F(Music, NeverDropsOutDuringTheLoop) {
    const std::size_t second = synth::kSampleRate;
    ASSERT_GE(loop_->size(), second);
    for (std::size_t start = 0; start + second <= loop_->size(); start += second / 2) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + second; ++i) sum += double((*loop_)[i]) * (*loop_)[i];
        const double rms_dbfs = 10.0 * std::log10(sum / second / (32768.0 * 32768.0) + 1e-12);
        EXPECT_GE(rms_dbfs, -40.0) << "quiet stretch from sample " << start;
    }
}

}  // namespace
