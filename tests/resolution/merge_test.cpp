// Which group merges, in which order its tiles fly into which target, what it scores, and
// how the columns settle upward afterwards.
#include <tuple>

#include "tests/resolution/fixture.h"

namespace ambrel::test {
namespace {

using Access = HexGridManagerTestAccess;

// The timed tests take t0 just before the chain starts and sample a TileWatch once per frame, so
// leftAt minus t0 is the chain time at which a tile's cell was cleared.
class MergeTest : public SceneTest {};

TEST_F(MergeTest, ThreeTwosFlyTogetherIntoTheTopmostTileWhichShowsThreeAfterAPause) {
    // Of the three 2s, (2, 5) has the highest row and stays as the anchor at depth 1. The 7 and
    // the 3 lie below the merge, so they show where settling ends.
    SetCells({{2, 3, 2}, {3, 4, 2}, {2, 5, 2}, {2, 1, 7}, {3, 2, 3}});
    TileWatch w;
    w.Watch(grid(), {{2, 3}, {3, 4}, {2, 5}, {2, 1}});
    const double t0 = now();
    StartHammerChain();
    // The chain runs up to its first wait inside StartHammerChain, so sampling before any step
    // gives exactly t0. After a step it would be a frame late and the equality would fail.
    w.Sample(now());
    EXPECT_EQ(w(2, 3).leftAt, t0) << "both depth-2 tiles leave at once";
    EXPECT_EQ(w(3, 4).leftAt, t0);
    EXPECT_LT(w(2, 5).leftAt, 0) << "the anchor stays";
    EXPECT_EQ(h.score().Score(), 6);

    // The sample runs before the condition is tested, so the watch holds the last position of a
    // tile right up to the frame in which it is destroyed.
    double shown = StepUntil([&] { return h.number(2, 5) == 3; }, [&] { w.Sample(now()); });
    EXPECT_GE(shown - t0, 0.16 - 1e-6);
    EXPECT_NEAR(shown - t0, 0.16, kSlack);
    EXPECT_TRUE(Near(w(2, 3).last, CellPos(2, 5))) << "flew to the anchor";
    EXPECT_TRUE(Near(w(3, 4).last, CellPos(2, 5)));
    EXPECT_FALSE(w(2, 3).tile) << "gone once it arrived";
    EXPECT_FALSE(w(3, 4).tile);

    // Settling starts after the pauses that follow the raise (0.1 s and 0.2 s).
    StepUntil([&] { return w(2, 1).leftAt >= 0; }, [&] { w.Sample(now()); });
    // That is 0.46 s in total. Several waits follow one another and each may overrun to the next
    // frame, hence twice the slack.
    EXPECT_NEAR(w(2, 1).leftAt - t0, 0.16 + 0.3, 2 * kSlack);

    ASSERT_TRUE(RunUntilChainEnds());
    // Rows grow upward; even columns end at row 15 and odd ones at 14. The new 3 goes from (2, 5)
    // to (2, 15), the 7 packs in below it at (2, 13), and the other 3 goes from (3, 2) to (3, 14).
    EXPECT_EQ(h.BoardText(), BoardOf({{2, 15, 3}, {2, 13, 7}, {3, 14, 3}}));
    EXPECT_EQ(h.score().Score(), 6);
    EXPECT_EQ(h.LiveConnectors().size(), 1u) << "the new 3 touches the 3 that settled beside it";
    // The two 3s that end side by side are just a pair, so no second merge follows.
    EXPECT_EQ(grid().MergeCount(), 1);
}

TEST_F(MergeTest, FourFivesInAColumnLeaveOneWaveEveryThirteenHundredths) {
    // Depth counts down from the top: 1 for (1, 8), 4 for (1, 2). The deepest leaves first, at 0
    // s, then 0.13 and 0.26 s, and the anchor turns into a 6 at about 0.42 s.
    SetCells({{1, 2, 5}, {1, 4, 5}, {1, 6, 5}, {1, 8, 5}});
    TileWatch w;
    w.Watch(grid(), {{1, 2}, {1, 4}, {1, 6}, {1, 8}});
    const double t0 = now();
    StartHammerChain();
    double shown = StepUntil([&] { return h.number(1, 8) == 6; }, [&] { w.Sample(now()); });
    // The raised number may show while the last tile still exists. Sampling goes on until it is
    // gone, or its last position could fall short of the anchor.
    StepUntil([&] { return !w(1, 6).tile; }, [&] { w.Sample(now()); });

    EXPECT_EQ(w(1, 2).leftAt, t0);
    EXPECT_NEAR(w(1, 4).leftAt - t0, 0.13, kSlack);
    EXPECT_NEAR(w(1, 6).leftAt - t0, 0.26, 2 * kSlack);
    EXPECT_LT(w(1, 8).leftAt, 0);
    EXPECT_NEAR(shown - w(1, 6).leftAt, 0.16, kSlack) << "the anchor is raised 0.16 s after the last wave";
    // A tile flies to its neighbour one depth nearer the anchor, not straight to the anchor.
    EXPECT_TRUE(Near(w(1, 2).last, CellPos(1, 4)));
    EXPECT_TRUE(Near(w(1, 4).last, CellPos(1, 6)));
    EXPECT_TRUE(Near(w(1, 6).last, CellPos(1, 8)));
    EXPECT_EQ(h.score().Score(), 20);
    ASSERT_TRUE(RunUntilChainEnds());
    EXPECT_EQ(h.BoardText(), BoardOf({{1, 14, 6}}));
}

// The six 4s: depths, sorted order and the target of every tile.
class SixFoursTest : public SceneTest {
protected:
    void SetUp() override { SetCells({{3, 6, 4}, {2, 5, 4}, {4, 5, 4}, {1, 4, 4}, {3, 4, 4}, {2, 3, 4}}); }
};

TEST_F(SixFoursTest, DepthsAndSortedOrder) {
    // The search starts at (2, 3), yet depth 1 belongs to (3, 6). The order within equal depths
    // matters too, since it decides which target a tile picks when several qualify.
    auto sorted = Access::SortedGroup(grid(), 2, 3);
    std::vector<std::tuple<int, int, int>> got;
    for (auto& p : sorted) got.emplace_back(p->x, p->y, p->distance);
    std::vector<std::tuple<int, int, int>> want{{3, 6, 1}, {4, 5, 2}, {3, 4, 2}, {2, 5, 2}, {1, 4, 3}, {2, 3, 3}};
    EXPECT_EQ(got, want);
}

TEST_F(SixFoursTest, DeepestTilesFlyFirstEachToTheLatestQualifyingTarget) {
    TileWatch w;
    w.Watch(grid(), {{3, 6}, {2, 5}, {4, 5}, {1, 4}, {3, 4}, {2, 3}});
    const double t0 = now();
    StartHammerChain();
    w.Sample(now());
    EXPECT_EQ(w(2, 3).leftAt, t0);
    EXPECT_EQ(w(1, 4).leftAt, t0);
    EXPECT_LT(w(2, 5).leftAt, 0);
    double shown = StepUntil([&] { return h.number(3, 6) == 5; }, [&] { w.Sample(now()); });
    StepUntil([&] { return !w(4, 5).tile && !w(3, 4).tile && !w(2, 5).tile; }, [&] { w.Sample(now()); });

    for (auto c : {std::pair{2, 5}, {3, 4}, {4, 5}}) {
        SCOPED_TRACE(testing::Message() << "tile (" << c.first << ", " << c.second << ")");
        EXPECT_NEAR(w(c.first, c.second).leftAt - t0, 0.13, kSlack);
        EXPECT_TRUE(Near(w(c.first, c.second).last, CellPos(3, 6)));
    }
    // (2, 3) touches both (2, 5) and (3, 4) at depth 2; (2, 5) comes later in the sorted order.
    EXPECT_TRUE(Near(w(2, 3).last, CellPos(2, 5)));
    // At depth 2 this tile touches (2, 5) alone, so it has no choice of target.
    EXPECT_TRUE(Near(w(1, 4).last, CellPos(2, 5)));
    EXPECT_NEAR(shown - t0, 0.13 + 0.16, 2 * kSlack);
    EXPECT_EQ(h.score().Score(), 24);
}

struct GroupCase {
    const char* name;
    std::vector<Cell> cells;
    int score;          // what the chain adds
    std::string after;  // the board at the end of the chain
};

class GroupShapes : public testing::TestWithParam<GroupCase> {};

// The shapes that leave a plain tile have their anchor in the top cell of its column already, so
// settling does not move the result and the final board shows which cell was the anchor.
TEST_P(GroupShapes, ScoreIsTilesTimesNumberAndOnlyConnectedTriplesMerge) {
    const GroupCase& c = GetParam();
    Harness h(3);
    h.SetBoard(BoardOf(c.cells));
    h.grid().StartCoroutine(h.grid().DeleteHexs());
    ASSERT_TRUE(h.RunUntil([&] { return !h.grid().IsChainRunning(); }));
    EXPECT_EQ(h.score().Score(), c.score);
    EXPECT_EQ(h.BoardText(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Merges, GroupShapes,
    testing::Values(
        GroupCase{"Line", {{4, 15, 3}, {4, 13, 3}, {4, 11, 3}}, 9, BoardOf({{4, 15, 4}})},
        GroupCase{"Triangle", {{3, 14, 1}, {3, 12, 1}, {2, 13, 1}}, 3, BoardOf({{3, 14, 2}})},
        GroupCase{"Bend", {{2, 15, 6}, {2, 13, 6}, {1, 12, 6}}, 18, BoardOf({{2, 15, 7}})},
        GroupCase{
            "FiveSevens", {{0, 15, 7}, {1, 14, 7}, {2, 15, 7}, {3, 14, 7}, {4, 15, 7}}, 35, BoardOf({{0, 15, 8}})},
        GroupCase{"TwoNeverMerge", {{3, 14, 4}, {3, 12, 4}}, 0, BoardOf({{3, 14, 4}, {3, 12, 4}})},
        // (3, 14) and (3, 10) lie two cells apart with a 5 between: not connected.
        GroupCase{"TwoCellsApartAreNotConnected",
                  {{3, 14, 2}, {3, 12, 5}, {3, 10, 2}, {3, 8, 2}},
                  0,
                  BoardOf({{3, 14, 2}, {3, 12, 5}, {3, 10, 2}, {3, 8, 2}})},
        // A 9 merge makes a bomb, which then clears the top rows (blast score 110).
        GroupCase{"ThreeNinesGiveABomb", {{5, 14, 9}, {5, 12, 9}, {5, 10, 9}}, 27 + 110, Harness::EmptyBoard()},
        // Bomb tiles merge like any other before the board is stable; the result is still a bomb.
        GroupCase{"ThreeBombsMergeFirst", {{5, 14, 10}, {5, 12, 10}, {5, 10, 10}}, 30 + 110, Harness::EmptyBoard()}),
    [](const testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

TEST_F(MergeTest, TilesTwoCellsApartInAColumnAreNoGroup) {
    SetCells({{3, 4, 2}, {3, 8, 2}, {4, 9, 2}});
    // A group holds its starting tile, so a tile without equal neighbours gives 1. Neighbours in a
    // column are two rows apart; (3, 4) and (3, 8) are four apart.
    EXPECT_EQ(Access::Group(grid(), 3, 4).size(), 1u);
    EXPECT_EQ(Access::Group(grid(), 3, 8).size(), 2u);
}

struct TwoGroupsCase {
    const char* name;
    std::vector<Cell> first, second;  // the first group is reached first by the scan
    Cell firstResult, secondResult;
};

class TwoGroups : public testing::TestWithParam<TwoGroupsCase> {};

TEST_P(TwoGroups, TheGroupOfTheFirstTileScannedMergesFirstAndTheOtherLaterInTheSameChain) {
    const TwoGroupsCase& c = GetParam();
    Harness h(5);
    std::vector<Cell> all = c.first;
    all.insert(all.end(), c.second.begin(), c.second.end());
    h.SetBoard(BoardOf(all));
    TileWatch w;
    // The last tile listed is the one furthest from its anchor, so it leaves with the first wave
    // and its leftAt marks the start of its group's merge. Both groups are packed against the top,
    // so settling cannot clear these cells.
    w.Watch(h.grid(), {{c.first.back().x, c.first.back().y}, {c.second.back().x, c.second.back().y}});
    h.grid().StartCoroutine(h.grid().DeleteHexs());
    w.Sample(h.world->time().time);
    h.RunUntil([&] {
        w.Sample(h.world->time().time);
        return !h.grid().IsChainRunning();
    });
    const auto& a = w(c.first.back().x, c.first.back().y);
    const auto& b = w(c.second.back().x, c.second.back().y);
    ASSERT_GE(a.leftAt, 0);
    ASSERT_GE(b.leftAt, 0);
    EXPECT_LT(a.leftAt, b.leftAt);
    EXPECT_EQ(h.BoardText(), BoardOf({c.firstResult, c.secondResult}));
    EXPECT_EQ(h.grid().MergeCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(ScanOrder, TwoGroups,
                         testing::Values(
                             // Lowest row first, even when that group stands further right.
                             TwoGroupsCase{"LowerRowFirst",
                                           {{5, 14, 3}, {5, 12, 3}, {5, 10, 3}},
                                           {{0, 15, 1}, {0, 13, 1}, {0, 11, 1}},
                                           {5, 14, 4},
                                           {0, 15, 2}},
                             // Same lowest row: the lower column first.
                             TwoGroupsCase{"SameRowLowerColumnFirst",
                                           {{0, 15, 5}, {0, 13, 5}, {0, 11, 5}},
                                           {{4, 15, 2}, {4, 13, 2}, {4, 11, 2}},
                                           {0, 15, 6},
                                           {4, 15, 3}}),
                         [](const testing::TestParamInfo<TwoGroupsCase>& i) { return std::string(i.param.name); });

TEST_F(MergeTest, SettlingPacksEveryColumnUpwardByWholeCellsInAFiftiethOfASecondEach) {
    SetCells({{3, 10, 2}, {3, 4, 6}, {3, 2, 6}, {0, 15, 5}, {0, 11, 1}});
    ASSERT_EQ(h.LiveConnectors().size(), 1u);  // the two 6s
    eng::GameObject* lone = grid().TileAt(3, 10);
    eng::GameObject* low = grid().TileAt(0, 11);
    const eng::Vec3 from = lone->position();

    EXPECT_TRUE(grid().DecreaseRow());
    // The grid changes at once; tiles keep their order in the column.
    EXPECT_EQ(h.BoardText(), BoardOf({{3, 14, 2}, {3, 12, 6}, {3, 10, 6}, {0, 15, 5}, {0, 13, 1}}));
    EXPECT_EQ(grid().TileAt(3, 14), lone);
    EXPECT_EQ(grid().TileAt(0, 13), low);
    EXPECT_TRUE(h.LiveConnectors().empty()) << "a tile that moves loses its connectors";

    EXPECT_FALSE(Near(lone->position(), CellPos(3, 14))) << "it slides, it does not jump";
    EXPECT_NEAR(lone->position().x, from.x, 1e-4) << "straight up its column";
    // The tiles moved one, two and four cells, yet three frames bring them all into place: the
    // slide takes the same time whatever its length.
    h.Step(3);  // 0.05 s
    EXPECT_TRUE(Near(lone->position(), CellPos(3, 14)));
    EXPECT_TRUE(Near(low->position(), CellPos(0, 13)));
    EXPECT_TRUE(Near(grid().TileAt(3, 10)->position(), CellPos(3, 10)));

    EXPECT_FALSE(grid().DecreaseRow()) << "a packed board does not move";
}

TEST_F(MergeTest, QuicksortOrdersByDepthWithThePivotInTheMiddle) {
    auto p = [](int x, int d) {
        auto q = MakePos(x, 0);
        q->distance = d;
        return q;
    };
    EXPECT_TRUE(Access::Quicksort(grid(), {}).empty());
    // The middle pivot is x 2 with depth 2. Only x 1 is less; x 0, 3 and 4 go after it. Of those
    // the pivot is x 3, which leaves x 0 and 4. There the pivot is x 4, and the equal x 0 goes
    // behind it, so the result is 1, 2, 3, 4, 0.
    auto sorted = Access::Quicksort(grid(), {p(0, 3), p(1, 1), p(2, 2), p(3, 2), p(4, 3)});
    std::vector<int> depths, xs;
    for (auto& q : sorted) {
        depths.push_back(q->distance);
        xs.push_back(q->x);
    }
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 2, 3, 3}));
    // Not stable: each pivot goes before the equal depths that follow it.
    EXPECT_EQ(xs, (std::vector<int>{1, 2, 3, 4, 0}));
}

}  // namespace
}  // namespace ambrel::test
