#include <gtest/gtest.h>

#include "engine/services.h"
#include "platform/headless/headless.h"

namespace {

TEST(Random, SameSeedSameSequenceAndRangesHoldTheirBounds) {
    eng::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int x = a.Range(0, 3);
        EXPECT_EQ(x, b.Range(0, 3));
        // A single draw from three values often matches by chance, so the other seed has to differ
        // only once in the whole run.
        differs |= x != c.Range(0, 3);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 3);
        float f = a.Range(-1.0f, 1.0f);
        // b and c draw the float too, which keeps all three generators at the same step; without
        // it the next comparison of a and b would fail.
        b.Range(-1.0f, 1.0f);
        c.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5);  // an empty range gives its minimum
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) ++counts[a.Range(0, 3)];
    // Chance alone gives a standard deviation of about 82 here, so 500 leaves wide room while
    // still catching a skewed range.
    for (int n : counts) EXPECT_NEAR(n, 10000, 500);
}

TEST(Dates, FormatAndExactParseWithFixedPatterns) {
    const std::string pat = "yyyy-MM-dd HH:mm:ss";
    eng::DateTime d{2026, 2, 28, 23, 5, 9};
    EXPECT_EQ(eng::Dates::Format(d, pat), "2026-02-28 23:05:09");
    EXPECT_EQ(eng::Dates::Parse("2026-02-28 23:05:09", pat), d);
    // Covers empty input, a day and a month that don't exist, trailing text, a missing zero,
    // another pattern's layout and a wrong separator.
    for (const char* bad : {"", "2026-02-29 00:00:00", "2026-13-01 00:00:00", "2026-02-28 23:05:09x",
                            "2026-2-28 23:05:09", "12/23/2026 10:00:00 PM", "2026-02-28T23:05:09"})
        EXPECT_FALSE(eng::Dates::Parse(bad, pat).has_value()) << bad;
    EXPECT_TRUE(eng::Dates::Parse("2024-02-29 00:00:00", pat).has_value());
}

TEST(Dates, AMonthWithoutLeadingZero) {
    // A single M writes no leading zero but still takes two digits for months 10 to 12, while dd
    // needs both digits.
    const std::string pat = "M/dd/yyyy";
    EXPECT_EQ(eng::Dates::Format({2024, 3, 7}, pat), "3/07/2024");
    EXPECT_EQ(eng::Dates::Format({2024, 12, 31}, pat), "12/31/2024");
    EXPECT_EQ(eng::Dates::Parse("3/07/2024", pat), (eng::DateTime{2024, 3, 7}));
    EXPECT_EQ(eng::Dates::Parse("12/31/2024", pat), (eng::DateTime{2024, 12, 31}));
    for (const char* bad : {"3/7/2024", "03-07-2024", "13/01/2024", "/07/2024", "3/07/24", "123/07/2024"})
        EXPECT_FALSE(eng::Dates::Parse(bad, pat).has_value()) << bad;
}

TEST(Dates, ArithmeticAndASettableClock) {
    eng::FakeClock clock;
    clock.now = 1767225600;  // 2026-01-01 00:00:00 UTC
    // In seconds: local time is one hour behind UTC, which here moves the day, month and year back
    // as well.
    clock.offset = -3600;
    eng::Dates dates(&clock);
    EXPECT_EQ(dates.NowUtc(), (eng::DateTime{2026, 1, 1, 0, 0, 0}));
    EXPECT_EQ(dates.NowLocal(), (eng::DateTime{2025, 12, 31, 23, 0, 0}));
    EXPECT_EQ(eng::Dates::AddSeconds(dates.NowUtc(), -48 * 3600), (eng::DateTime{2025, 12, 30, 0, 0, 0}));
    // The day after 29 February 2000, so a wrong leap rule for century years would be likely to
    // show.
    EXPECT_EQ(eng::Dates::FromUnix(eng::Dates::ToSeconds({2000, 3, 1, 12, 0, 1})),
              (eng::DateTime{2000, 3, 1, 12, 0, 1}));
}

TEST(Camera, ScreenAndWorldConvertBothWays) {
    eng::Camera cam;
    // Half the visible height in world units: 960 pixels span 10 units, so the bottom edge lies at
    // 3 - 5 = -2.
    cam.orthographicSize = 5;
    cam.position = {2, 3, -10};
    cam.screenWidth = 540;
    cam.screenHeight = 960;
    eng::Vec3 centre = cam.ScreenToWorldPoint({270, 480, 0});
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 3);
    eng::Vec3 bottomLeft = cam.ScreenToWorldPoint({0, 0, 0});
    EXPECT_FLOAT_EQ(bottomLeft.y, -2);  // origin at the bottom left, y up
    // World y 4 is one unit above the centre, so it lands at 480 + 96 = 576 pixels.
    eng::Vec3 s = cam.WorldToScreenPoint({1.5f, 4, 0});
    eng::Vec3 back = cam.ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, 1.5f, 1e-5);
    EXPECT_NEAR(back.y, 4, 1e-5);
}

TEST(Settings, TypedValuesAndDefaults) {
    plat::MemorySettings mem;
    eng::Settings s(&mem);
    EXPECT_EQ(s.GetInt("coin", -1), -1);
    // A stored 0 must not be taken for a missing key.
    s.SetInt("coin", 0);
    EXPECT_EQ(s.GetInt("coin", -1), 0);
    EXPECT_EQ(s.GetString("coin", "d"), "d");  // the other type reads as the default
    // A key holds one value, so the string replaces the integer and GetInt falls back to its
    // default.
    s.SetString("coin", "x");
    EXPECT_EQ(s.GetInt("coin", 7), 7);
    EXPECT_TRUE(s.HasKey("coin"));
    s.DeleteKey("coin");
    EXPECT_FALSE(s.HasKey("coin"));
}

TEST(Settings, ABatchAppliesItsWritesInOrder) {
    plat::MemorySettings mem;
    eng::Settings s(&mem);
    // Stored beforehand so that the batch deletes a real value and then sets it again; running the
    // delete last would lose "back".
    s.SetInt("gone", 1);
    eng::Settings::Batch batch;
    batch.SetInt("coin", 5)
        .SetString("HexGridString", "0,1")
        .SetInt("coin", 6)
        .DeleteKey("gone")
        .SetString("gone", "back");
    s.Write(batch);
    EXPECT_EQ(s.GetInt("coin"), 6);  // the later write to a key wins
    EXPECT_EQ(s.GetString("HexGridString"), "0,1");
    EXPECT_EQ(s.GetString("gone"), "back");
    s.Write(eng::Settings::Batch().DeleteKey("coin"));
    EXPECT_FALSE(s.HasKey("coin"));
}

}  // namespace
