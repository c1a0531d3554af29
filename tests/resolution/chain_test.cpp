// One move's chain as a whole: combos and their coins, how a chain ends (spawn or not),
// and one chain at a time.
#include <algorithm>
#include <set>

#include "board/scene_names.h"
#include "powerups/powerups.h"
#include "tests/resolution/fixture.h"

namespace ambrel::test {
namespace {

// Four groups that merge one after the other, each in its own even column.
const std::vector<Cell> kFourGroups{
    {0, 15, 1}, {0, 13, 1}, {0, 11, 1},                                      // first in the scan
    {2, 15, 2}, {2, 13, 2}, {2, 11, 2}, {4, 15, 3}, {4, 13, 3}, {4, 11, 3},  // third merge: the first combo
    {6, 15, 5}, {6, 13, 5}, {6, 11, 5},                                      // fourth merge: combo 2
};
// Each group of three collapses into one tile, numbered one higher, at the top of its column. The
// results 2, 3, 4 and 6 sit in columns 0, 2, 4 and 6, which never touch, so no further merge
// follows.
const std::string kFourGroupsAfter = BoardOf({{0, 15, 2}, {2, 15, 3}, {4, 15, 4}, {6, 15, 6}});

// Records banners and flying coins as they appear, since both are short-lived and could be gone by
// the time a test makes its checks. A test starts a chain, then lets RunChainSampling step it to
// its end.
class ChainTest : public SceneTest {
protected:
    // Holds copies taken at the first sighting, so the checks do not depend on the banner object
    // still existing or standing where it started.
    struct Seen {
        std::string text;
        eng::Vec3 position;
    };
    std::vector<Seen> banners;
    std::vector<float> coinStarts;
    // Banners and coins share this set, which works because an instance id belongs to one object
    // only.
    std::set<int> seenIds;

    // Has to run on every frame. The insert succeeds only for an id not met before, so each object
    // is recorded once, with the position it had when first seen.
    void Sample() {
        for (auto* b : Banners())
            if (seenIds.insert(b->GetInstanceID()).second)
                banners.push_back({b->GetComponent<eng::Text>()->text, b->position()});
        for (auto* c : FlyingCoins())
            if (seenIds.insert(c->GetInstanceID()).second)
                coinStarts.push_back(c->GetComponent<CoinAnimControl>()->startTime);
    }
    bool RunChainSampling() {
        // Catches whatever starting the chain created at once, before any frame is stepped. The
        // predicate below also samples before it tests for the end, so objects made in the chain's
        // last frame are recorded too.
        Sample();
        return h.RunUntil([&] {
            Sample();
            return !grid().IsChainRunning();
        });
    }
};

TEST_F(ChainTest, TheThirdMergeOfAMoveIsTheFirstComboAndTheFourthPaysTwoCoinsApart) {
    SetCells(kFourGroups);
    const int coinsBefore = h.coins().Coin();
    StartLaunchedChain();
    ASSERT_TRUE(RunChainSampling());
    // Coins can still be flying when the chain ends, so the balance is compared only after the
    // scene has come to rest.
    ASSERT_TRUE(h.RunUntilIdle());

    EXPECT_EQ(h.BoardText(), kFourGroupsAfter);
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].text, "COMBO!");
    EXPECT_EQ(banners[1].text, "COMBO X2");
    eng::Vec3 at = h.world->camera().WorldToScreenPoint(CellPos(4, 15));
    EXPECT_TRUE(Near(banners[0].position, at)) << "the banner starts over the merged tile";

    // The tiles give 3 + 6 + 9 + 15 = 33 points, and the third and fourth merges add ComboScore
    // once each.
    EXPECT_EQ(h.score().Score(), 3 * 1 + 3 * 2 + 3 * 3 + 3 * 5 + 2 * ComboMananger::ComboScore);
    EXPECT_EQ(h.coins().Coin(), coinsBefore + 1 + 2);
    ASSERT_EQ(coinStarts.size(), 3u);
    // Children need not be listed in the order they take off. Once sorted, index 0 is the single
    // coin of the first combo, and 1 and 2 are the pair paid by the second.
    std::sort(coinStarts.begin(), coinStarts.end());
    EXPECT_NEAR(coinStarts[2] - coinStarts[1], 0.05, kSlack) << "the combo's coins leave 0.05 s apart";
    EXPECT_GT(coinStarts[1] - coinStarts[0], 0.3) << "the first combo's coin belongs to an earlier merge";
    // ComboCount keeps its total after the move, unlike ComboNumber, which goes back to 0 when a
    // launched chain ends.
    EXPECT_EQ(grid().ComboCount(), 2);
}

// The third label reads +19 because three 3s give 9 and the combo adds 10; the fourth reads +25,
// from 15 and 10.
TEST_F(ChainTest, EachMergeShowsItsPointsRisingFromTheTileItMade) {
    SetCells(kFourGroups);
    std::vector<std::string> shown;
    std::vector<eng::Vec3> where;
    std::set<int> ids;
    // Labels rise and vanish, so text and position are taken the first time each id turns up. The
    // order of first sightings is then the order of the merges.
    auto sample = [&] {
        for (auto* p : ChildrenNamed(*h.world->Find(names::kCanvas), "MergePoints(Clone)"))
            if (ids.insert(p->GetInstanceID()).second) {
                shown.push_back(p->GetComponent<eng::Text>()->text);
                where.push_back(p->position());
            }
    };
    StartLaunchedChain();
    sample();
    ASSERT_TRUE(h.RunUntil([&] {
        sample();
        return !grid().IsChainRunning();
    }));
    // The tiles' numbers, and the combo's points with the third and fourth merges.
    EXPECT_EQ(shown, (std::vector<std::string>{"+3", "+6", "+19", "+25"}));
    ASSERT_EQ(where.size(), 4u);
    // Labels are placed in screen space on the canvas, so the cell's world position is projected
    // before comparing. Index 2 is the third merge, the one in column 4.
    eng::Vec3 tile = h.world->camera().WorldToScreenPoint(CellPos(4, 15));
    EXPECT_LT(std::fabs(where[2].x - tile.x), 1.0f) << "over the merged tile's column";
    // Screen distance covered by one world unit, which keeps the vertical tolerance independent of
    // resolution. Half a unit leaves room for a label that has already begun to rise.
    float unit = h.world->camera().WorldToScreenPoint({0, 1, 0}).y - h.world->camera().WorldToScreenPoint({0, 0, 0}).y;
    EXPECT_LE(std::fabs(where[2].y - tile.y), 0.5f * unit) << "by the merged tile";
    h.Step(60);
    EXPECT_TRUE(ChildrenNamed(*h.world->Find(names::kCanvas), "MergePoints(Clone)").empty()) << "gone within a second";
}

// StartLaunchedChain destroys the waiting group and sets Spawnable, so a group present afterwards
// can only have come from the end of the chain, which also clears the flag.
TEST_F(ChainTest, ALaunchedChainEndsByResettingTheComboAndSpawning) {
    SetCells(kFourGroups);
    StartLaunchedChain();
    ASSERT_TRUE(RunUntilChainEnds());
    EXPECT_FALSE(grid().Spawnable());
    EXPECT_EQ(h.combo().ComboNumber(), 0);
    ASSERT_NE(h.nextGroup(), nullptr) << "a new group is offered";
    EXPECT_TRUE(h.WaitForGroup());
}

// Runs the same board as the launched case, so merges and coins match and only the ending differs:
// the combo number stays at 2 and the pad keeps the very same object.
TEST_F(ChainTest, AHammerChainNeitherSpawnsNorResetsTheCombo) {
    SetCells(kFourGroups);
    eng::GameObject* waiting = grid().nextHexGroup.get();
    h.MarkPowerUps();
    StartHammerChain();
    ASSERT_TRUE(RunChainSampling());
    ASSERT_TRUE(h.RunUntilIdle());  // and every coin has arrived
    EXPECT_EQ(h.BoardText(), kFourGroupsAfter);
    EXPECT_EQ(grid().nextHexGroup.get(), waiting) << "the group on the pad stays";
    EXPECT_EQ(h.RefreshedSinceMark(), (Harness::Refreshed{true, true, false, false}))
        << "refreshed by the coins only, not by a spawn";
    EXPECT_EQ(h.combo().ComboNumber(), 2);
    EXPECT_EQ(banners.size(), 2u);
    // The new numbers join the list of numbers new tiles may draw.
    auto& numbers = grid().availableHexNumbers;
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 6), numbers.end());
}

// Neither hammer merge reaches a combo, but both stay counted after that chain ends. The single
// merge of the launched chain is therefore the third and shows a banner, although it is the first
// of its own move.
TEST_F(ChainTest, MergesOfAHammerChainCountTowardTheNextMovesCombos) {
    SetCells({{0, 15, 1}, {0, 13, 1}, {0, 11, 1}, {2, 15, 2}, {2, 13, 2}, {2, 11, 2}});
    StartHammerChain();
    ASSERT_TRUE(RunChainSampling());
    EXPECT_TRUE(banners.empty());
    EXPECT_EQ(h.combo().ComboNumber(), 0);

    SetCells({{4, 15, 3}, {4, 13, 3}, {4, 11, 3}});
    StartLaunchedChain();
    ASSERT_TRUE(RunChainSampling());
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].text, "COMBO!");
    EXPECT_EQ(h.combo().ComboNumber(), 0) << "reset when the move ends";
}

// One chain at a time: a group released while the board still resolves goes back to the pad.
TEST_F(ChainTest, AGroupReleasedDuringAChainGlidesBackAndLaunchesOnceTheChainHasEnded) {
    // These three 2s touch and merge into a 3, which keeps the chain busy while the group is
    // dragged.
    SetCells({{2, 3, 2}, {3, 4, 2}, {2, 5, 2}});
    eng::GameObject* group = h.SetNextGroup(0, {4, 5, 6});
    auto snapshot = [&] { return h.GetString(UndoController::PrefsSavedHexGroup); };
    // A marker no launch would write: finding it unchanged after the release proves that no
    // snapshot was saved.
    h.world->settings().SetString(UndoController::PrefsSavedHexGroup, "none");
    const eng::Vec2 target{3 * HexGridManager::xStep, 6.5f};

    StartHammerChain();
    eng::Vec2 from = h.pad();
    h.Press(from);
    for (int i = 1; i <= 10; ++i) h.Drag(from + (target - from) * (i / 10.0f));
    // The release must fall inside the chain. Had the chain ended during the drag, this would be
    // an ordinary launch and the checks below would test nothing.
    ASSERT_TRUE(grid().IsChainRunning());
    h.Release(target);
    EXPECT_EQ(h.nextGroup()->Action(), HexGroup::Actions::ToDefault);
    // StartHammerChain set this to false and a launch sets it to true, as the second release shows
    // further down.
    EXPECT_FALSE(grid().Spawnable());
    EXPECT_EQ(snapshot(), "none") << "no launch, so no undo snapshot";
    h.RunUntil([&] { return h.nextGroup()->Action() == HexGroup::Actions::None; });
    EXPECT_TRUE(Near(group->position(), h.nextGroup()->DefaultPos()));

    ASSERT_TRUE(RunUntilChainEnds());
    h.DragAndRelease(target);
    EXPECT_EQ(h.nextGroup()->Action(), HexGroup::Actions::ToTarget);
    EXPECT_TRUE(grid().Spawnable());
    EXPECT_EQ(snapshot(), "HexGroup3(Clone);4,5,6");
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_NE(grid().nextHexGroup.get(), group);
    // The line's tiles 4, 5, 6 rise into columns 3, 4 and 2 under what settled there.
    EXPECT_EQ(h.number(3, 14), 4);
    EXPECT_EQ(h.number(4, 15), 5);
    // The merged 3 already holds row 15 of column 2, so the 6 stops one place lower, at row 13.
    EXPECT_EQ(h.number(2, 15), 3);
    EXPECT_EQ(h.number(2, 13), 6);
}

TEST_F(ChainTest, ALandingThatCompletesAGroupMergesAndThenOffersTheNextGroup) {
    // Two 1s at the top of column 3; the group's 1 lands right under them.
    SetCells({{3, 14, 1}, {3, 12, 1}});
    // The numbers go to the middle, right and left columns in that order: 1 to column 3, 2 to
    // column 4 and 3 to column 2. The 1 completes the group, and the resulting 2 at (3, 14)
    // touches only one other 2, so there is no second merge.
    eng::GameObject* group = h.SetNextGroup(0, {1, 2, 3});
    h.DragAndRelease({3 * HexGridManager::xStep, 6.5f});
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.number(3, 14), 2);
    EXPECT_EQ(h.number(4, 15), 2);
    EXPECT_EQ(h.number(2, 15), 3);
    EXPECT_EQ(h.score().Score(), 3);
    EXPECT_EQ(grid().MergeCount(), 1);
    EXPECT_NE(grid().nextHexGroup.get(), group);
    EXPECT_EQ(h.LiveConnectors().size(), 1u) << "the new 2 and the 2 beside it";
}

// The game's chain and the board model the bot plans with end on the same board, after the
// same merges and bombs.
struct ModelCase {
    const char* what;
    std::vector<Cell> cells;
};
// GoogleTest finds this overload through the argument's namespace and prints the description for a
// failing case instead of the struct's raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.what; }

class ModelAgreement : public SceneTest, public ::testing::WithParamInterface<ModelCase> {};

// The snapshot has to be taken before the chain starts, because ResolveChain then plays the model
// forward in place. The counts are compared as totals, which works because every case gets a fresh
// scene.
TEST_P(ModelAgreement, TheGamesChainEndsOnTheBoardTheModelResolvesTo) {
    SetCells(GetParam().cells);
    Board model = grid().Snapshot();
    const auto predicted = model.ResolveChain();
    ASSERT_GT(predicted.merges + predicted.bombs, 0) << "a board with nothing to resolve shows nothing";
    StartHammerChain();
    ASSERT_TRUE(RunUntilChainEnds());
    EXPECT_EQ(h.BoardText(), model.Text());
    EXPECT_EQ(grid().MergeCount(), predicted.merges);
    EXPECT_EQ(grid().BombCount(), predicted.bombs);
}

// In the second case the 3s become a 4, and the 4 from (1, 12) rises to (1, 14), joining it to the
// 4 at (2, 15). In the last, the blast at (1, 14) lets the column rise by one place, so the second
// bomb goes off at (1, 10) rather than (1, 8), leaving 3, 4 and 5 at rows 14, 12 and 10.
INSTANTIATE_TEST_SUITE_P(
    Chain, ModelAgreement,
    ::testing::Values(ModelCase{"six 4s merging in waves, then settling",
                                {{3, 6, 4}, {2, 5, 4}, {4, 5, 4}, {1, 4, 4}, {3, 4, 4}, {2, 3, 4}, {3, 2, 8}}},
                      ModelCase{"a bend whose settling completes a second group",
                                {{0, 15, 3}, {2, 15, 4}, {1, 14, 3}, {0, 13, 3}, {1, 12, 4}}},
                      ModelCase{"a bomb that waits for a merge, then tiles rising into its band",
                                {{0, 15, 2},
                                 {2, 15, 2},
                                 {1, 14, 2},
                                 {5, 14, 1},
                                 {4, 13, 9},
                                 {5, 12, 6},
                                 {4, 11, 9},
                                 {5, 10, 7},
                                 {4, 9, 9},
                                 {3, 8, 5}}},
                      ModelCase{"two bombs, one blast at a time",
                                {{1, 14, 10}, {1, 8, 10}, {1, 12, 3}, {1, 10, 4}, {1, 6, 5}}}));

}  // namespace
}  // namespace ambrel::test
