/*
 * Checks the Replace power-up, which throws the waiting group into a can and offers a new one
 * whose numbers help at the place where it would land. The first suite calls the controller's
 * static search directly: landing row, then neighbours, then the number to match. The second
 * presses the button in the scene and follows payment by coins or by the one free video, the
 * discard, and the arrival of the new group. From the press until that arrival other power-ups are
 * refused, so tests settle the scene before they look at the result.
 */
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "powerups/powerup_use.h"
#include "tests/powerups/fixture.h"

#include "pieces/hex_group_control.h"
#include "screens/panel_manager.h"

namespace ambrel::test {
namespace {

using Cells = std::vector<std::array<int, 3>>;  // column, row, number

// Strings run from the top row, 15, downwards, hence 15 - row: {4, 9, 1} writes a '1' at index 4
// of string 6. Numbers must be single digits, and columns and rows must lie within 0 to 6 and 0 to
// 15, as nothing is checked here.
std::string BoardWith(const Cells& cells) {
    std::vector<std::string> rows(16, ".......");
    for (const auto& c : cells)
        rows[static_cast<size_t>(15 - c[1])][static_cast<size_t>(c[0])] = static_cast<char>('0' + c[2]);
    return Harness::Board(rows);
}

// The helping group's number, worked out around the landing cell of a column.
struct MatchCase {
    const char* what;
    // In the cells used here column + row is odd, so tiles of one column are two rows apart and a
    // side neighbour is one row up or down.
    Cells board;
    int column;
    int landingRow;
    int match;  // -1: no number is written
};

class ReplaceMatch : public PowerUpTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ReplaceMatch, FindsTheNumberAroundTheLandingCell) {
    const MatchCase& c = GetParam();
    h.SetBoard(BoardWith(c.board));
    // The landing cell is the free one below the column's lowest tile, two rows down: 9 gives 7.
    // An empty column gives the top row, 15.
    int p = TrashController::GetHexPlacePos(grid(), c.column);
    EXPECT_EQ(p, c.landingRow);
    auto nearest = TrashController::GetNearestHexs(grid(), p, c.column);
    EXPECT_EQ(TrashController::ChooseMatch(grid(), nearest), c.match);
}

// In the first case the neighbours of (4, 7) carry 1, 4, 4, 2 and 5, so 4 is the pair. In the
// second they carry 1, 3 and 5, and the 3 at (2, 7) counts only through (3, 6), as it doesn't
// touch the landing cell. Tests are named by index because a test name can't hold the spaces in
// the case texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceMatch,
    ::testing::Values(
        // Lowest tile of column 4 in row 9: P = (4, 7); a 4 lower left and a 4 upper right.
        MatchCase{"a pair among the neighbours", {{4, 9, 1}, {3, 6, 4}, {5, 8, 4}, {3, 8, 2}, {5, 6, 5}}, 4, 7, 4},
        // No pair, but the first neighbour (3, 6) has another 3 at (2, 7) beside it.
        MatchCase{"a pair next to the first neighbour", {{4, 9, 1}, {3, 6, 3}, {2, 7, 3}, {5, 8, 5}}, 4, 7, 3},
        MatchCase{"no pair anywhere near", {{4, 9, 1}, {3, 6, 3}, {5, 8, 5}}, 4, 7, -1},
        MatchCase{"an empty column with nothing around row 15", {{6, 1, 2}}, 0, 15, -1},
        // The lowest tile of the column itself, above P, is one of the neighbours.
        MatchCase{"the tile above the landing cell pairs too", {{4, 9, 4}, {3, 6, 4}, {5, 8, 1}}, 4, 7, 4}),
    [](const ::testing::TestParamInfo<MatchCase>& param) { return "Case" + std::to_string(param.index); });

class Replace : public PowerUpTest {
protected:
    void Replaced() { ASSERT_TRUE(RunUntilSettled()); }
    eng::GameObject* Can() { return h.world->Find(std::string(names::kTrashAnim) + "(Clone)"); }
};

TEST_F(Replace, TheNewGroupCompletesThePairOrDoublesTheNeighbour) {
    struct Case {
        const char* what;
        Cells board;
        std::vector<int> tiles;  // tile index -> number it must carry
    };
    // Every shape first fits at column 0, which is empty: P = (0, 15), one neighbour (1, 14).
    const Case cases[] = {
        {"no pair: tiles 0 and 1 double the neighbour", {{1, 14, 5}}, {5, 5}},
        {"a pair beside the neighbour: tile 1 alone", {{1, 14, 5}, {2, 15, 5}}, {-1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.SetBoard(BoardWith(c.board));
        // The price is 20 in the first case and 40 in the second, so 100 coins pay both times and
        // no video comes up.
        SetCoins(100);
        ASSERT_TRUE(h.ClickButton("ReplaceButton"));
        Replaced();
        auto numbers = GroupNumbers();
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            // -1 leaves a tile unchecked. Both cases end with three 5s around the landing cell:
            // one on the board and two in the group, or two on the board and one in the group.
            if (c.tiles[i] > 0) {
                EXPECT_EQ(numbers[i], c.tiles[i]) << "tile " << i;
            }
        }
        EXPECT_TRUE(Near3(grid().nextHexGroup->position(), grid().rotator->position()));
    }
}

TEST_F(Replace, CostsThePriceWhichThenDoubles) {
    SetCoins(30);
    Events();
    // An ObjRef turns false once its object is destroyed, so it can be tested after the group is
    // gone, where a plain pointer would dangle.
    eng::ObjRef old = grid().nextHexGroup;
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    EXPECT_FALSE(h.game().IsPowerUpAble());
    Replaced();
    EXPECT_FALSE(old) << "the old group went into the can";
    // 30 coins less the starting price of 20; the next use then costs 40.
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(trash().Price(), 40);
    EXPECT_EQ(trash().priceText->text, "40");
    EXPECT_TRUE(shown(trash().rvPrice)) << "10 coins are short of 40: the free video is offered";
    // Kept in a variable because two checks need the events of the same read.
    auto events = Events();
    EXPECT_TRUE(Has(events, "powerUpUsed ReplacePowerUp"));
    EXPECT_TRUE(Has(events, "transaction replace"));
    EXPECT_TRUE(h.game().IsPowerUpAble());
}

TEST_F(Replace, TheFreeVideoReplacesWithoutCost) {
    SetCoins(10);
    Events();
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    EXPECT_EQ(h.fakeSdk.Count("ShowRewardedVideo()"), 1u);
    h.Step(2);  // the video answers
    Replaced();
    EXPECT_EQ(Coins(), 10);
    // A use paid for by the video doubles the price just as coins do; only the transaction event
    // is missing.
    EXPECT_EQ(trash().Price(), 40);
    EXPECT_FALSE(ambrel::Launch(*h.world).TrashForRV);
    auto events = Events();
    EXPECT_TRUE(Has(events, "rvWatched Replace"));
    EXPECT_TRUE(Has(events, "powerUpUsed ReplacePowerUp"));
    EXPECT_FALSE(Has(events, "transaction replace"));
}

TEST_F(Replace, AFailedVideoKeepsTheGroupAndTheFreeUse) {
    SetCoins(10);
    h.fakeSdk.rewardedSucceeds = false;
    eng::ObjRef old = grid().nextHexGroup;
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    h.Step(30);
    EXPECT_TRUE(old);
    EXPECT_EQ(grid().nextHexGroup, old);
    EXPECT_TRUE(ambrel::Launch(*h.world).TrashForRV);
    EXPECT_FALSE(Has(Events(), "rvWatched Replace"));
}

TEST_F(Replace, NothingButTheReportWhileTheGroupIsDragged) {
    SetCoins(100);
    Events();
    eng::ObjRef old = grid().nextHexGroup;
    eng::Vec2 from = h.pad();
    h.Press(from);
    h.Drag(from + eng::Vec2{0.5f, 0.5f});
    ASSERT_TRUE(grid().nextHexGroup->GetComponent<HexGroupControl>()->IsGrabed());
    // Called directly, since the one simulated pointer is holding the group.
    trash().TrashClick();  // the button is under another finger
    h.Step(30);
    EXPECT_EQ(grid().nextHexGroup, old);
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(Events(), (std::vector<std::string>{"uiInteraction ReplaceButton"}));
}

TEST_F(Replace, TheGroupFliesIntoTheCanAndTheNewOneComesAFifthOfASecondLater) {
    SetCoins(100);
    eng::ObjRef old = grid().nextHexGroup;
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    ASSERT_TRUE(Can()) << "the can opens";
    EXPECT_FALSE(trash().bgHexImage->enabled());
    // Drawn with the canvas over the button's disc, where the button's own can was.
    eng::GameObject* replace = h.world->Find(powerups::kReplace.button);
    EXPECT_EQ(Can()->parent(), replace) << "the can stands on the button";
    h.world->ui().Layout();
    eng::Vec2 canAt = h.world->ui().RectOf(*Can()).Center();
    eng::Vec2 bodyAt = h.world->ui().RectOf(trash().bgHexImage->gameObject()).Center();
    EXPECT_LT(eng::Vec2::Distance(canAt, bodyAt), 1.0f);
    ASSERT_TRUE(h.RunUntil([&] { return !old; }, 120, "the group to reach the can"));
    EXPECT_NEAR(replace->position().x, h.world->camera().WorldToScreenPoint({trash().TrashPosition().x, 0, 0}).x, 1.0f)
        << "the group flew to the button";
    eng::ObjRef can = Can();
    // A tenth of a second is 6 frames and a fifth is 12. The checks come at frames 7 and 7 + 6 =
    // 13, one frame past each, which also shows the gap with neither can nor group.
    h.Step(7);
    EXPECT_FALSE(can) << "the can goes after a tenth of a second";
    EXPECT_TRUE(trash().bgHexImage->enabled());
    EXPECT_FALSE(grid().nextHexGroup) << "no group yet";
    h.Step(6);
    EXPECT_TRUE(grid().nextHexGroup) << "the new group after a fifth";
}

TEST_F(Replace, OtherPowerUpsWaitForADiscardStartedByAVideo) {
    h.SetBoard(BoardWith({{2, 15, 1}}));
    undo().Refresh();
    hammer().Refresh();
    // 5 coins are below the price of 20, so the press asks for the video, and manual mode holds
    // its answer until CompleteRewarded.
    SetCoins(5);
    h.fakeSdk.manual = true;
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    ASSERT_TRUE(h.fakeSdk.CompleteRewarded(true));
    EXPECT_TRUE(trash().Discarding());
    // Enough coins for the hammer, so the refusal can only come from the discard and not from the
    // price.
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    EXPECT_FALSE(hammer().IsArmed()) << "refused until the new group is offered";
    Replaced();
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    EXPECT_TRUE(hammer().IsArmed());
}

TEST_F(Replace, TooFewCoinsAfterTheFreeVideoOpenTheCoinShop) {
    // With the free video already spent, 10 coins against a price of 20 leave only the shop.
    ambrel::Launch(*h.world).TrashForRV = false;
    SetCoins(10);
    eng::ObjRef old = grid().nextHexGroup;
    ASSERT_TRUE(h.ClickButton("ReplaceButton"));
    h.Step(5);
    EXPECT_EQ(grid().nextHexGroup, old);
    ASSERT_NE(h.game().PanelMngr(), nullptr);
    EXPECT_EQ(h.game().PanelMngr()->shopSourceType, "NotEnoughCoins");
}

TEST_F(Replace, IsUsableOnAnEmptyBoardButNotBeforeTheTutorialIsDone) {
    trash().Refresh();
    EXPECT_TRUE(button("ReplaceButton").interactable);
    // The button follows the stored status only at the next Refresh, hence the second call.
    h.world->settings().SetInt(TipController::KeyTipStatus, 1);  // before tip 2
    trash().Refresh();
    EXPECT_FALSE(button("ReplaceButton").interactable);
    EXPECT_FLOAT_EQ(opacity("ReplaceButton"), 0.5f);
}

}  // namespace
}  // namespace ambrel::test
