#include "platform/sdl/viewport.h"

#include <gtest/gtest.h>

#include <set>

namespace plat::sdl {
namespace {

TEST(FitPortrait, FillsPortraitAspectsFrom3x4To9x21) {
    struct Case {
        int dw, dh;
        ViewportRect want;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},      // 9:16
        {1080, 2340, {0, 0, 1080, 2340}},  // 9:19.5
        {1125, 2436, {0, 0, 1125, 2436}},
        {960, 1280, {0, 0, 960, 1280}},    // exactly 3:4
        {900, 2100, {0, 0, 900, 2100}},    // exactly 9:21
        {1000, 1280, {20, 0, 960, 1280}},  // wider than 3:4: bars left and right
        {1280, 720, {370, 0, 540, 720}},   // landscape: the portrait layout, centred
        {1920, 1080, {555, 0, 810, 1080}},
        {540, 1400, {0, 70, 540, 1260}},  // taller than 9:21: bars top and bottom
        {0, 960, {}},
        {540, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh);
        EXPECT_EQ(FitPortrait(c.dw, c.dh), c.want);
    }
}

TEST(WindowToViewport, FlipsYAndRemovesLetterbox) {
    // 1000x800 window, no high DPI: viewport 600x800 at x = 200.
    EXPECT_EQ(WindowToViewport(200, 800, 1000, 800, 1000, 800), eng::Vec2(0, 0));    // bottom left
    EXPECT_EQ(WindowToViewport(800, 0, 1000, 800, 1000, 800), eng::Vec2(600, 800));  // top right
    EXPECT_EQ(WindowToViewport(500, 600, 1000, 800, 1000, 800), eng::Vec2(300, 200));
    // In the left bar: negative x.
    EXPECT_LT(WindowToViewport(100, 400, 1000, 800, 1000, 800).x, 0);
}

TEST(WindowToViewport, HighDpiScalesWindowPointsToPixels) {
    // 500x400 window points on a 1000x800 pixel drawable: viewport 600x800 at x = 200 px.
    EXPECT_EQ(WindowToViewport(100, 400, 500, 400, 1000, 800), eng::Vec2(0, 0));
    EXPECT_EQ(WindowToViewport(250, 100, 500, 400, 1000, 800), eng::Vec2(300, 600));
}

TEST(QuantisedSize, NeverSmallerAndWithinOneStep) {
    std::set<int> distinct;
    for (float px = 1; px <= 400; px += 0.25f) {
        int q = QuantisedSize(px);
        ASSERT_GE(q, px);
        ASSERT_LE(q, std::max(px * 1.13f, px + 1.0f)) << px;
        if (px >= 16) distinct.insert(q);
    }
    // A grow animation from 16 to 400 px touches few sizes, so few fonts and textures.
    EXPECT_LE(distinct.size(), 40u);  // of 1537 requested sizes
    EXPECT_EQ(QuantisedSize(0), 1);
    EXPECT_EQ(QuantisedSize(-5), 1);
    EXPECT_EQ(QuantisedSize(std::nanf("")), 1);
    EXPECT_LE(QuantisedSize(1e9f), 4600);
}

}  // namespace
}  // namespace plat::sdl
