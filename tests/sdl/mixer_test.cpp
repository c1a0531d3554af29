// Our mixer: what a player hears from voices started, looped, paused, stopped and
// finished, checked on the samples it writes.
#include "platform/sdl/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plays clips through the mixer without an audio device and compares the samples it writes with
// values worked out by hand. Time passes only as frames are asked for, so each call to this helper
// carries on where the last one on that mixer ended. The buffer starts as 12345, so a sample left
// unwritten does not pass for silence. The channel count must match the mixer's, or the buffer has
// the wrong size.
std::vector<int16_t> Mix(plat::Mixer& m, int frames, int channels = 2) {
    std::vector<int16_t> out(static_cast<size_t>(frames * channels), 12345);
    m.Mix(out.data(), frames);
    return out;
}

TEST(Mixer, VoicesAddUpAndFinish) {
    plat::Mixer m(100, 2);
    m.LoadClip("a", std::vector<int16_t>(10, 1000), 100);
    m.LoadClip("b", std::vector<int16_t>(4, 500), 100);
    EXPECT_EQ(Mix(m, 3), std::vector<int16_t>(6, 0)) << "silence before anything plays";
    int a = m.Play("a", 1.0f, false);
    int b = m.Play("b", 0.5f, false);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    auto out = Mix(m, 6);
    for (int i = 0; i < 6; ++i) {
        // Both voices sound for four frames, 1000 + 500 * 0.5 = 1250; after that only the first is
        // left.
        int16_t want = i < 4 ? 1250 : 1000;
        EXPECT_EQ(out[2 * i], want) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], want) << "both channels carry the mono clip";
    }
    EXPECT_FALSE(m.Exists(b)) << "a clip that ran out frees its voice";
    EXPECT_TRUE(m.IsPlaying(a));
    // Six of the clip's ten samples are used up, so frames 0 to 3 still sound and frame 4 is
    // silent.
    out = Mix(m, 6);
    EXPECT_EQ(out[2 * 3], 1000);
    EXPECT_EQ(out[2 * 4], 0) << "and stops exactly at its end";
    EXPECT_FALSE(m.IsPlaying(a));
}

TEST(Mixer, LoopPauseResumeStopAndClipping) {
    plat::Mixer m(100, 1);
    m.LoadClip("tick", {30000, -30000, 0}, 100);
    int loud = m.Play("tick", 1.0f, true);
    int again = m.Play("tick", 1.0f, true);
    // Two voices add up to 60000 and -60000, which are clamped to the 16-bit limits. Seven frames
    // are two loops and one sample, so both voices now stand at the second sample.
    auto out = Mix(m, 7, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 0, 32767, -32768, 0, 32767})) << "loops and clips";
    m.Pause(again);
    EXPECT_FALSE(m.IsPlaying(again));
    EXPECT_TRUE(m.Exists(again)) << "a paused voice can come back";
    out = Mix(m, 2, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{-30000, 0}));
    m.Resume(again);
    // At volume 0 the loud voice adds nothing, so the output is the resumed voice alone.
    m.SetVolume(loud, 0);
    out = Mix(m, 2, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{-30000, 0})) << "the resumed voice carries on where it paused";
    m.Stop(loud);
    m.Stop(again);
    EXPECT_FALSE(m.Exists(loud));
    EXPECT_EQ(Mix(m, 2, 1), (std::vector<int16_t>(2, 0)));
}

TEST(Mixer, RefusesWhatItCannotPlay) {
    plat::Mixer m(100, 2);
    EXPECT_EQ(m.Play("never", 1, false), 0);
    m.LoadClip("empty", {}, 100);
    m.LoadClip("norate", {1, 2}, 0);
    EXPECT_FALSE(m.HasClip("empty"));
    EXPECT_FALSE(m.HasClip("norate"));
    m.LoadClip("c", std::vector<int16_t>(100, 1), 100);
    for (int i = 0; i < plat::Mixer::kVoices; ++i) EXPECT_GT(m.Play("c", 1, true), 0);
    EXPECT_EQ(m.Play("c", 1, true), 0) << "every voice busy";
    int stale = 1;
    m.LoadClip("c", std::vector<int16_t>(5, 2), 100);  // replacing stops the old voices
    EXPECT_FALSE(m.Exists(stale));
    EXPECT_GT(m.Play("c", 1, false), 0);
}

TEST(Mixer, ResamplesToTheOutputRate) {
    plat::Mixer m(200, 1);
    m.LoadClip("half", {0, 1000, 2000, 3000}, 100);  // twice as many samples at 200 Hz
    ASSERT_GT(m.Play("half", 1, false), 0);
    // Odd frames fall halfway between two samples, so frame 1 is 500. Frame 7 has no next sample
    // and holds 3000, and frame 8 is past the end.
    auto out = Mix(m, 9, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0}));
}

}  // namespace
