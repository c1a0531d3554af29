// The statistics: what a game's end adds, in the end's own transaction; counts of a game
// kept with its rests, so a kill loses none; damaged values read as nothing.
#include <gtest/gtest.h>

#include "board/game_slot.h"
#include "session/statistics.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

TEST(StatisticsTotals, AGameEndAddsToThem) {
    stats::Totals t;
    for (int i = 0; i < 55; ++i) t = stats::Add(t, 100 + i, {2, 1, 5 + i % 3, 1 + i % 4, i % 2, 60});
    EXPECT_EQ(t.games, 55);
    EXPECT_EQ(t.best, 154);
    EXPECT_EQ(t.Average(), (100 + 154) / 2);
    EXPECT_EQ(t.LastTenAverage(), (145 + 154) / 2);
    ASSERT_EQ(t.scores.size(), 50u);  // the oldest fall off the chart
    EXPECT_EQ(t.scores.front(), 105);
    EXPECT_EQ(t.tiles[4] + t.tiles[5] + t.tiles[6], 55);
    EXPECT_EQ(t.highestTile, 7);
    EXPECT_EQ(t.merges, 110);
    EXPECT_EQ(t.longestCombo, 4);
    EXPECT_EQ(t.powerUps, 27);
    EXPECT_EQ(stats::Duration(t.seconds), "55m");
    EXPECT_EQ(stats::Duration(3725), "1h 02m");
    // A negative score, a tile out of range: counted as nothing, never below zero.
    stats::Totals odd = stats::Add({}, -5, {0, 0, 12, 0, 0, 0});
    EXPECT_EQ(odd.total, 0);
    EXPECT_EQ(odd.highestTile, 9);
    EXPECT_EQ(odd.tiles, (std::array<int, 9>{}));
}

TEST(StatisticsTotals, DamagedValuesReadAsNothing) {
    plat::MemorySettings backend;
    eng::Settings s(&backend);
    s.SetString(stats::KeyScores, "12,x,,-3,99999999999,40");
    s.SetString(stats::KeyTiles, "1,2,oops");
    s.SetInt(stats::KeyGames, -4);
    stats::Totals t = stats::Read(s);
    EXPECT_EQ(t.scores, (std::vector<int>{12, 40}));
    EXPECT_EQ(t.tiles[0], 1);
    EXPECT_EQ(t.tiles[2], 0);
    EXPECT_EQ(t.games, 0);
}

TEST(StatisticsGame, TheEndFoldsTheGameInAndAKillKeepsItsCounts) {
    Harness a(7);
    // A few launches: merges come and the counts go with each rest.
    for (int c : {1, 4}) {
        ASSERT_TRUE(a.RunUntilIdle());
        a.SetNextGroup(0, {3, 3, 3});  // three alike land together and merge
        a.DragAndRelease({c * HexGridManager::xStep, 7.5f});
    }
    ASSERT_TRUE(a.RunUntilIdle());
    a.Step(2);
    const int merges = a.grid().MergeCount();
    ASSERT_GT(merges, 0);
    EXPECT_EQ(a.GetInt(stats::GameMerges), merges);
    EXPECT_GE(a.GetInt(stats::GameTile), 1);

    // Killed and launched again: the game resumes and ends, and its end counts every merge.
    Harness b(8, false);
    b.settings = a.settings;
    b.LoadScene(Harness::Begin::AsLaunched);
    ASSERT_FALSE(GameSlot::Daily(*b.world));
    ASSERT_EQ(b.game().GameState(), GameManager::States::Pause);
    b.game().Unpause();
    b.EndGame(2500);
    b.Step(60 * 7);
    ASSERT_EQ(b.game().GameState(), GameManager::States::GameOver);
    stats::Totals t = stats::Read(b.world->settings());
    EXPECT_EQ(t.games, 1);
    EXPECT_EQ(t.scores, (std::vector<int>{b.score().Score()}));
    EXPECT_GE(t.merges, merges);
    EXPECT_GE(t.highestTile, 1);
    int tiles = 0;
    for (int n : t.tiles) tiles += n;
    EXPECT_EQ(tiles, 1);
}

}  // namespace
}  // namespace ambrel::test
