// The bomb: when it goes off, the band it clears, the sweep's order and pace, its score,
// and the revive sweep.
#include <algorithm>
#include <set>

#include "tests/resolution/fixture.h"

namespace ambrel::test {
namespace {

using Access = HexGridManagerTestAccess;

std::vector<Cell> FullBoardWith(std::vector<Cell> extra) {
    auto cells = FullBoard();
    for (const auto& e : extra)
        for (auto& c : cells)
            if (c.x == e.x && c.y == e.y) c.n = e.n;
    return cells;
}

struct Effect {
    int x, y;
    double at;
};

class BombTest : public SceneTest {
protected:
    std::vector<Effect> effects;
    std::set<int> seen;
    void SampleEffects() {
        for (auto* e : BlastEffects())
            if (seen.insert(e->GetInstanceID()).second) {
                eng::Vec3 p = e->position();
                effects.push_back({eng::RoundToInt(p.x / HexGridManager::xStep),
                                   eng::RoundToInt(p.y / HexGridManager::yStepHalf), now()});
            }
    }
};

struct SweepCase {
    const char* name;
    int x, y;      // the bomb
    int firstRow;  // of the band
    int steps;     // column steps of the sweep
    int blastScore;
};

class Sweep : public BombTest, public testing::WithParamInterface<SweepCase> {};

TEST_P(Sweep, ClearsItsBandOutwardFromTheBombAtAFixedPaceAndScoresTenPerCell) {
    const SweepCase& c = GetParam();
    const int lastRow = c.firstRow + 2;
    SetCells(FullBoardWith({{c.x, c.y, 10}}));
    std::vector<std::pair<int, int>> all;
    for (const auto& cell : FullBoard()) all.emplace_back(cell.x, cell.y);
    TileWatch w;
    w.Watch(grid(), all);

    const double t0 = now();
    StartHammerChain();  // a stable board: the bomb goes off at once
    EXPECT_EQ(h.number(c.x, c.y), 0) << "the bomb cell is emptied at once";
    w.Sample(now());
    StepUntil([&] { return now() - t0 > 1.45; },
              [&] {
                  SampleEffects();
                  w.Sample(now());
              });

    // Exactly the band's valid cells, the bomb's own excepted, get an effect, each at its
    // slot: after the bomb's 0.02 s, 0.02 s per row and 0.05 s more per column step.
    std::set<std::pair<int, int>> want, got;
    for (int r = c.firstRow; r <= lastRow; ++r)
        for (int x = 0; x < HexGridManager::column; ++x)
            if (HexGridManager::IsHexGridPosCorrect(x, r) && !(x == c.x && r == c.y)) want.insert({x, r});
    int maxStep = -1;
    for (const auto& e : effects) {
        got.insert({e.x, e.y});
        const int step = e.x <= c.x ? c.x - e.x : e.x - c.x - 1;
        maxStep = std::max(maxStep, step);
        const int slot = step * 3 + (e.y - c.firstRow);
        const int frames = FramesOf(0.02) + slot * FramesOf(0.02) + step * FramesOf(0.05);
        EXPECT_NEAR(e.at - t0, frames * kFrame, 1e-6) << "effect at (" << e.x << ", " << e.y << ")";
        // Its tile goes once the effect has grown to full size, 0.1 s later.
        const double gone = w(e.x, e.y).leftAt - e.at;
        EXPECT_GE(gone, 0.1 - 1e-6) << "(" << e.x << ", " << e.y << ")";
        EXPECT_LE(gone, 0.1 + 2 * kSlack) << "(" << e.x << ", " << e.y << ")";
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(maxStep + 1, c.steps);

    // Before resolution resumes, only the band is gone.
    for (const auto& [k, e] : w.tiles) {
        bool inBand = e.y >= c.firstRow && e.y <= lastRow;
        EXPECT_EQ(e.leftAt >= 0, inBand) << "(" << e.x << ", " << e.y << ")";
    }
    EXPECT_EQ(h.score().Score(), c.blastScore);
    EXPECT_EQ(grid().BombCount(), 1);

    // 1.5 s after the blast began, the tiles below the band settle up into it.
    double moved = StepUntil([&] {
        w.Sample(now());
        for (const auto& [k, e] : w.tiles)
            if (e.y < c.firstRow && e.leftAt >= 0) return true;
        return c.firstRow == 0;
    });
    if (c.firstRow > 0) {
        EXPECT_NEAR(moved - t0, FramesOf(1.5) * kFrame, 1e-6);
    }
    ASSERT_TRUE(RunUntilChainEnds());
}

INSTANTIATE_TEST_SUITE_P(
    Bomb, Sweep,
    testing::Values(SweepCase{"LeftEdge", 0, 7, 6, 6, 100},   // the left side is done after one step
                    SweepCase{"RightEdge", 6, 7, 6, 7, 100},  // the right side starts outside the board
                    SweepCase{"Middle", 3, 8, 7, 4, 110},
                    SweepCase{"TopRow", 2, 15, 13, 4, 110},  // rows 13 to 15, not 14 to 16
                    SweepCase{"BelowTop", 1, 14, 13, 5, 110}, SweepCase{"NearBottom", 2, 1, 0, 4, 100}),
    [](const testing::TestParamInfo<SweepCase>& i) { return std::string(i.param.name); });

TEST_F(BombTest, ABlastOverEmptyCellsStillScoresAndExplodesThere) {
    SetCells({{3, 14, 10}});  // alone at the top of its column: the board is stable
    StartHammerChain();
    std::map<int, std::pair<eng::ObjRef, double>> lives;  // effect id: object, when seen
    std::vector<double> lifetimes;
    StepUntil([&] { return !grid().IsChainRunning(); },
              [&] {
                  SampleEffects();
                  for (auto* e : BlastEffects()) lives.try_emplace(e->GetInstanceID(), e->ref(), now());
                  for (auto it = lives.begin(); it != lives.end();)
                      if (!it->second.first) {
                          lifetimes.push_back(now() - it->second.second);
                          it = lives.erase(it);
                      } else {
                          ++it;
                      }
              });
    EXPECT_EQ(effects.size(), 10u);
    ASSERT_EQ(lifetimes.size(), 10u);
    for (double l : lifetimes) {
        // Grows for 0.1 s, explodes for 0.35 s, sounds, and is gone 0.15 s later.
        EXPECT_GE(l, 0.6 - 1e-6);
        EXPECT_LE(l, 0.6 + 3 * kSlack);
    }
    EXPECT_EQ(h.score().Score(), 110);
    EXPECT_TRUE(grid().IsHexGridEmpty());
}

TEST_F(BombTest, ThreeNinesMakeABombThatGoesOffOnlyOnceNothingElseMerges) {
    // The 9s are reached first by the scan; the 1s merge in the next run.
    SetCells({{0, 15, 9}, {0, 13, 9}, {0, 11, 9}, {4, 15, 1}, {4, 13, 1}, {5, 14, 1}});
    StartHammerChain();
    double bombShown = StepUntil([&] { return h.number(0, 15) == 10; });
    EXPECT_TRUE(grid().HexAt(0, 15)->IsHexBomb());
    EXPECT_TRUE(BlastEffects().empty());
    double onesMerged = StepUntil([&] { return h.number(4, 15) == 2; });
    EXPECT_GT(onesMerged, bombShown);
    EXPECT_EQ(h.number(0, 15), 10) << "still waiting for a stable board";
    StepUntil([&] { return h.number(0, 15) == 0; });
    ASSERT_TRUE(RunUntilChainEnds());
    EXPECT_TRUE(grid().IsHexGridEmpty()) << "everything stood in the top three rows";
    EXPECT_EQ(h.score().Score(), 27 + 3 + 110);
    EXPECT_EQ(grid().BombCount(), 1);
}

TEST_F(BombTest, ABombInRowZeroIsNeverFound) {
    SetCells(FullBoardWith({{1, 0, 10}}));
    EXPECT_EQ(Access::GetBoomPos(grid()), nullptr);
    const std::string before = h.BoardText();
    StartHammerChain();
    EXPECT_FALSE(grid().IsChainRunning()) << "a stable board without a bomb ends the chain at once";
    h.Step(120);
    EXPECT_EQ(h.BoardText(), before);
    EXPECT_EQ(grid().BombCount(), 0);
}

TEST_F(BombTest, TheSearchTakesTheHighestRowFirstThenTheLowestColumn) {
    struct Case {
        std::vector<Cell> bombs;
        int x, y;
    };
    for (const Case& c :
         {Case{{{0, 7, 10}, {5, 12, 10}}, 5, 12}, Case{{{5, 12, 10}, {1, 12, 10}}, 1, 12}, Case{{{2, 1, 10}}, 2, 1}}) {
        SetCells(c.bombs);
        auto p = Access::GetBoomPos(grid());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, c.x);
        EXPECT_EQ(p->y, c.y);
    }
}

TEST_F(BombTest, TwoBombsGoOffOneBlastAtATime) {
    SetCells(FullBoardWith({{1, 12, 10}, {4, 3, 10}}));
    StartHammerChain();
    ASSERT_TRUE(RunUntilChainEnds(6000));
    EXPECT_EQ(grid().BombCount(), 2);
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) EXPECT_LT(h.number(x, y), 10);
}

TEST_F(BombTest, ReviveClearsRowsZeroToFiveWithoutScoreAndThenOffersAGroup) {
    SetCells(FullBoard());
    h.score().Score(150);
    eng::GameObject* before = grid().nextHexGroup.get();
    const int coins = h.coins().Coin();
    grid().Revive();
    EXPECT_TRUE(grid().Spawnable());
    StepUntil([&] { return !grid().IsChainRunning(); }, [&] { SampleEffects(); });

    std::vector<Cell> kept;
    for (const auto& c : FullBoard())
        if (c.y >= 6) kept.push_back(c);
    EXPECT_EQ(h.BoardText(), BoardOf(kept));
    EXPECT_EQ(effects.size(), 21u) << "one effect for every cell of rows 0 to 5";
    EXPECT_EQ(h.score().Score(), 150);
    EXPECT_FALSE(grid().Spawnable());
    EXPECT_NE(grid().nextHexGroup.get(), before);
    EXPECT_TRUE(h.WaitForGroup());
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.coins().Coin(), coins + 1) << "the threshold check still runs: 150 passed 100";
    EXPECT_EQ(grid().NextCoinScore(), 200);
}

}  // namespace
}  // namespace ambrel::test
