/*
 * Feeds a known series of frame times to the statistics and checks the percentiles, the maximum
 * and the JSON fields built from them.
 */
#include "app/frame_stats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FrameStats, PercentilesOfFrameTimes) {
    ambrel::app::FrameStats s;
    EXPECT_EQ(s.Percentile(0.5), 0);
    for (int i = 1; i <= 100; ++i) s.Add(i * 0.1);  // 0.1 .. 10 ms
    // Sample 50 of the 100 is 5.0 and its neighbours are 4.9 and 5.1, so a rank off by one fails
    // here.
    EXPECT_NEAR(s.Percentile(0.5), 5.0, 0.05);
    EXPECT_NEAR(s.Percentile(0.99), 9.9, 0.1);
    EXPECT_GE(s.Percentile(0.99), 9.9);
    EXPECT_DOUBLE_EQ(s.Max(), 10.0);
    s.Add(250);
    EXPECT_DOUBLE_EQ(s.Max(), 250);
    EXPECT_DOUBLE_EQ(s.Percentile(1.0), 250);
    std::string json = s.JsonFields();
    for (const char* key : {"\"frameMsP50\":", "\"frameMsP99\":", "\"frameMsMax\":250.000", "\"peakRssMb\":"})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    EXPECT_GT(ambrel::app::PeakRssMb(), 1.0);
}

}  // namespace
