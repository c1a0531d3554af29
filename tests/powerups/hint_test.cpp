// The hint: its ghost is the bot's own choice for the waiting group, it costs coins or a
// video, it leaves the game's numbers alone, and it goes once the group is touched.
#include <array>

#include "board/board.h"
#include "board/game_slot.h"
#include "pieces/placements.h"
#include "powerups/hint_controller.h"
#include "tests/powerups/fixture.h"

namespace ambrel::test {
namespace {

// A board whose columns are filled from the top with the given numbers, as play leaves them.
std::string Stacked(const std::array<std::vector<int>, Board::kColumns>& columns) {
    Board b = *Board::FromText(Harness::EmptyBoard());
    for (int x = 0; x < Board::kColumns; ++x)
        for (int n : columns[static_cast<size_t>(x)]) b.Set(x, b.TopFree(x), n);
    return b.Text();
}

class Hint : public PowerUpTest {
protected:
    HintController& hint() { return *h.world->FindObjectOfType<HintController>(true); }
    std::vector<eng::Vec3> GhostTiles() {
        std::vector<eng::Vec3> out;
        for (auto* root : h.world->roots())
            if (root->name() == "HintGhost" && !root->destroyed()) out.push_back(root->position());
        return out;
    }
};

TEST_F(Hint, GhostIsTheBotsPlacement) {
    struct Case {
        const char* name;
        std::array<std::vector<int>, Board::kColumns> columns;
        int shape;  // 0 line, 1 star
        std::vector<int> group;
    } cases[] = {
        {"empty board", {}, 0, {1, 2, 3}},
        {"a merge waiting on the left", {{{2, 2}, {2}, {}, {}, {}, {}, {}}}, 0, {2, 4, 5}},
        {"a star onto a tall middle",
         {{{1, 3}, {4, 5, 1, 2}, {3, 1, 4, 2, 5}, {2, 5, 3}, {}, {1}, {5, 4}}},
         1,
         {3, 3, 1, 4}},
        {"nearly full",
         {{{1, 2, 3, 4, 5, 1, 2},
           {3, 4, 5, 1, 2, 3, 4},
           {5, 1, 2, 3, 4, 5},
           {2, 3, 4, 5, 1, 2, 3},
           {4, 5, 1, 2, 3, 4},
           {1, 2, 3, 4, 5, 1, 2},
           {3, 4, 5}}},
         0,
         {5, 5, 2}},
    };
    int clearChoices = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.SetBoard(Stacked(c.columns));
        h.SetNextGroup(c.shape, c.group);
        ASSERT_TRUE(RunUntilSettled());
        SetCoins(100);
        const std::string board = h.BoardText();
        eng::Random before = h.world->random();
        ASSERT_TRUE(h.ClickButton("HintButton"));
        h.Step();
        ASSERT_TRUE(hint().Ghost());
        const Placement ghost = *hint().Ghost();

        // The bot's ranking, with near ties broken by any generator: where one placement
        // is clearly best, the ghost is it.
        eng::Random other(99);
        std::vector<Placement> ranked = RankPlacements(grid(), *h.nextGroup(), other);
        ASSERT_FALSE(ranked.empty());
        if (ranked.size() == 1 || ranked[0].score - ranked[1].score > 0.5f) {
            ++clearChoices;
            EXPECT_EQ(ghost.turns, ranked[0].turns);
            EXPECT_EQ(ghost.column, ranked[0].column);
            EXPECT_EQ(ghost.cells, ranked[0].cells);
        }
        EXPECT_EQ(ghost.cells, ChoosePlacement(grid(), *h.nextGroup()).cells);
        // Drawn where its tiles would rest; nothing moved; the game's numbers untouched.
        std::vector<eng::Vec3> tiles = GhostTiles();
        ASSERT_EQ(tiles.size(), ghost.cells.size());
        for (size_t i = 0; i < tiles.size(); ++i)
            EXPECT_TRUE(Near3(tiles[i], {ghost.cells[i][0] * HexGridManager::xStep,
                                         ghost.cells[i][1] * HexGridManager::yStepHalf, 0}));
        EXPECT_EQ(h.BoardText(), board);
        EXPECT_TRUE(Near3(h.nextGroup()->gameObject().position(), h.nextGroup()->DefaultPos()));
        EXPECT_EQ(Coins(), 100 - HintController::Price);
        eng::Random after = h.world->random();
        EXPECT_EQ(before.Range(0, 1 << 30), after.Range(0, 1 << 30));

        // Touching the group takes the ghost away: it has said what it had to.
        h.Tap(h.pad());
        ASSERT_TRUE(h.RunUntil([&] { return h.nextGroup()->Action() == HexGroup::Actions::None; }));
        EXPECT_FALSE(hint().Ghost()) << "a turn takes the ghost away";
    }
    EXPECT_GT(clearChoices, 0) << "no board of the table has a clear best placement";
}

TEST_F(Hint, PaysWithAVideoWithoutCoinsAndNotTwice) {
    SetCoins(HintController::Price - 1);
    ASSERT_TRUE(RunUntilSettled());
    ASSERT_TRUE(h.ClickButton("HintButton"));
    h.Step(3);
    EXPECT_EQ(h.fakeSdk.Count("ShowRewardedVideo()"), 1u);
    ASSERT_TRUE(hint().Ghost());
    EXPECT_EQ(Coins(), HintController::Price - 1);
    // Shown already: a second press takes nothing.
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HintButton"));
    h.Step();
    EXPECT_EQ(Coins(), 100);

    // A failed video shows nothing.
    h.DragAndRelease({3 * HexGridManager::xStep, 7.5f});
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_FALSE(hint().Ghost());
    SetCoins(0);
    h.fakeSdk.rewardedSucceeds = false;
    ASSERT_TRUE(h.ClickButton("HintButton"));
    h.Step(3);
    EXPECT_FALSE(hint().Ghost());
}

TEST_F(Hint, TheHKeyAsksToo) {
    SetCoins(100);
    ASSERT_TRUE(RunUntilSettled());
    h.world->input().BeginFrame();
    h.world->input().keyDown[static_cast<int>(eng::Key::H)] = true;
    h.world->Frame(Harness::kFrame);
    EXPECT_TRUE(hint().Ghost());
}

}  // namespace
}  // namespace ambrel::test
