/*
 * Checks Undo, which brings back the board and the group from before the last launch. Each launch
 * writes both as one transaction, a press restores them and lets the group slide down to its pad,
 * and a further press has no effect until the next launch. A use is paid from the stored stock or,
 * when that is empty, by a rewarded video. The fixture fixes board and group before each test, so
 * the text of the board before a launch can be compared with the one after the undo.
 */
#include "board/launch_state.h"
#include "tests/powerups/fixture.h"

#include "pieces/hex_group.h"

namespace ambrel::test {
namespace {

// Forwards to the harness's store and keeps the keys of every transaction.
class TransactionLog final : public eng::SettingsBackend {
public:
    // Holds a reference only, so the inner store must outlive the log.
    explicit TransactionLog(eng::SettingsBackend& inner) : inner_(inner) {}
    // One entry for each WriteBatch, with its keys in the order written; writes made outside a
    // batch go to the list below.
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> single;
    bool GetInt(const std::string& k, int* out) override { return inner_.GetInt(k, out); }
    bool GetString(const std::string& k, std::string* out) override { return inner_.GetString(k, out); }
    void SetInt(const std::string& k, int v) override {
        single.push_back(k);
        inner_.SetInt(k, v);
    }
    void SetString(const std::string& k, const std::string& v) override {
        single.push_back(k);
        inner_.SetString(k, v);
    }
    bool HasKey(const std::string& k) override { return inner_.HasKey(k); }
    void DeleteKey(const std::string& k) override { inner_.DeleteKey(k); }
    void WriteBatch(const std::vector<eng::SettingsWrite>& writes) override {
        std::vector<std::string> keys;
        for (const auto& w : writes) keys.push_back(w.key);
        batches.push_back(keys);
        inner_.WriteBatch(writes);
    }

private:
    eng::SettingsBackend& inner_;
};

class Undo : public PowerUpTest {
protected:
    void SetUp() override {
        // The base goes first, because the board and the group are put into the scene it prepares.
        PowerUpTest::SetUp();
        h.SetBoard(Harness::Board({"1.2.3.4", ".5.6.7."}));
        h.SetNextGroup(1, {4, 8, 8, 5});
    }
    void SetStock(int n) { h.world->settings().SetInt(UndoController::PrefsUndoQty, n); }
    int Stock() { return UndoController::UndoQty(*h.world); }
};

TEST_F(Undo, EveryLaunchKeepsTheBoardAndTheGroupInOneTransaction) {
    const std::string before = h.BoardText();
    TransactionLog log(h.settings);
    // Only the launch runs on the log. The harness's store is put back right after it, as the log
    // dies with this test while the world still holds a backend pointer.
    h.world->settings().SetBackend(&log);
    Launch(3);
    h.world->settings().SetBackend(&h.settings);
    ASSERT_FALSE(log.batches.empty());
    auto& first = log.batches.front();
    EXPECT_NE(std::find(first.begin(), first.end(), "SavedHexGrid"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "SavedHexGroup"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "UndoUsed"), first.end());
    // Written one by one, the two could be cut apart by the app closing in between, leaving the
    // board of one move with the group of another.
    for (const auto& k : log.single) EXPECT_TRUE(k != "SavedHexGrid" && k != "SavedHexGroup") << k;
    EXPECT_EQ(h.GetString(UndoController::PrefsSavedHexGroup), "HexGroup4(Clone);4,8,8,5");
    // The snapshot runs column by column: column 0 holds a 1 in row 15 only.
    const std::string grid = h.GetString(UndoController::PrefsSavedHexGrid);
    // Each column lists its 16 rows from 0 to 15, with 0 for an empty cell, and ends at a
    // semicolon.
    EXPECT_EQ(grid.substr(0, grid.find(';')), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1");
    // The board text and the snapshot are different formats, so both are parsed and compared as
    // boards.
    auto numbers = Board::FromText(before);
    ASSERT_TRUE(numbers);
    auto snap = Board::FromSnapshotText(grid);
    ASSERT_TRUE(snap);
    EXPECT_EQ(*numbers, *snap);
}

TEST_F(Undo, WithAStockOfTwoBringsBoardAndGroupBackOncePerMove) {
    SetStock(2);
    const std::string before = h.BoardText();
    Launch(3);
    ASSERT_NE(h.BoardText(), before);
    undo().Refresh();
    ASSERT_TRUE(button("UndoButton").interactable);
    EXPECT_EQ(undo().number->text, "2");
    Events();
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Stock(), 1);
    EXPECT_EQ(h.BoardText(), before);
    EXPECT_EQ(grid().nextHexGroup->name(), "HexGroup4(Clone)");
    EXPECT_EQ(GroupNumbers(), (std::vector<int>{4, 8, 8, 5}));
    EXPECT_TRUE(Has(Events(), "powerUpUsed UndoPowerUp"));
    // Used for this move: disabled, at half opacity, until the next launch.
    EXPECT_FALSE(button("UndoButton").interactable);
    EXPECT_FLOAT_EQ(opacity("UndoButton"), 0.5f);
    EXPECT_EQ(undo().number->text, "1");
    // The press reaches the disabled button and counts as a click for the harness, but it must not
    // take a second undo from the stock.
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    EXPECT_EQ(Stock(), 1);
    Launch(3);
    EXPECT_TRUE(button("UndoButton").interactable);
    EXPECT_FLOAT_EQ(opacity("UndoButton"), 1);
}

TEST_F(Undo, WithAnEmptyStockAVideoPaysAndAFailedOneChangesNothing) {
    SetStock(0);
    Launch(3);
    const std::string after = h.BoardText();
    EXPECT_TRUE(shown(&undo().video->gameObject()));
    EXPECT_FALSE(shown(&undo().hexBtnBg->gameObject()));
    h.fakeSdk.rewardedSucceeds = false;
    Events();
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    // Disabled until the video answers, so that a second press can't ask for another one.
    EXPECT_FALSE(button("UndoButton").interactable) << "while the video runs";
    h.Step(2);
    EXPECT_TRUE(Has(Events(), "rvWatched Undo"));
    EXPECT_EQ(h.BoardText(), after);
    EXPECT_TRUE(button("UndoButton").interactable);

    h.fakeSdk.rewardedSucceeds = true;
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    h.Step(2);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_NE(h.BoardText(), after);
    // The video paid, so the stock stays at 0 and doesn't drop below it.
    EXPECT_EQ(Stock(), 0);
    auto events = Events();
    EXPECT_TRUE(Has(events, "rvWatched Undo"));
    EXPECT_TRUE(Has(events, "powerUpUsed UndoPowerUp"));
}

TEST_F(Undo, KeepsThePointsOfTheMoveItTakesBack) {
    SetStock(1);
    h.SetBoard(Harness::Board({"..1....", "...1..."}));
    h.SetNextGroup(0, {1, 3, 2});
    const std::string before = h.BoardText();
    // Released at the x of column 3, below the 1s at (2, 15) and (3, 14), so that the group's own
    // 1 makes three.
    h.DragAndRelease({3 * HexGridManager::xStep, 6.5f});
    ASSERT_TRUE(h.RunUntilIdle());
    const int scored = h.score().Score();
    // Without points from the move, the last check would hold even if undo took the score back.
    ASSERT_GT(scored, 0) << "the move merged";
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(h.BoardText(), before);
    EXPECT_EQ(h.score().Score(), scored);
}

TEST_F(Undo, TheGroupAppearsThreeUnitsUpAndSlidesDownInAThirdOfASecond) {
    SetStock(1);
    Launch(3);
    const eng::Vec3 pad = grid().rotator->position();
    ASSERT_TRUE(h.ClickButton("UndoButton"));
    eng::GameObject* g = grid().nextHexGroup.get();
    // Three units in a third of a second are 9 units per second, or 0.15 in one frame, so the
    // first frame leaves the group at 2.85 above the pad.
    EXPECT_NEAR(g->position().y, pad.y + 3 - 3 * Harness::kFrame * 3, 0.02f);
    EXPECT_FALSE(h.game().IsPowerUpAble());
    // Ten frames in all: 3 - 10 * 0.15 = 1.5 units up, still above 1 and still moving.
    h.Step(9);
    EXPECT_GT(g->position().y, pad.y + 1);
    // Frame 21, one past the 20 that make a third of a second; power-ups are free again once the
    // group has landed.
    h.Step(11);
    EXPECT_TRUE(Near3(g->position(), pad));
    EXPECT_TRUE(h.game().IsPowerUpAble());
    // The group's default position must be the pad, not the raised point where it appeared.
    EXPECT_TRUE(Near3(g->GetComponent<HexGroup>()->DefaultPos(), pad));
}

TEST_F(Undo, IsDisabledOnAnEmptyBoardOrBeforeTheTutorialWhateverTheStock) {
    SetStock(3);
    h.SetBoard(Harness::EmptyBoard());
    undo().Refresh();
    EXPECT_FALSE(button("UndoButton").interactable);
    EXPECT_FLOAT_EQ(opacity("UndoButton"), 0.5f);
    EXPECT_EQ(undo().number->text, "3");
    // With a tile on the board, only the unfinished tutorial can be what disables the button.
    h.SetBoard(Harness::Board({"1......"}));
    h.world->settings().SetInt(TipController::KeyTipStatus, 1);  // before tip 2
    undo().Refresh();
    EXPECT_FALSE(button("UndoButton").interactable);
    EXPECT_FLOAT_EQ(opacity("UndoButton"), 0.5f);
}

TEST_F(Undo, AfterReopeningTheFirstUndoGoesBackToBeforeTheLastMove) {
    const std::string before = h.BoardText();
    Launch(3);
    const std::string closedWith = h.BoardText();
    // The app closes; a new process starts on the same store and resumes the game.
    Harness reopened(9, false);
    // The second harness has its own store, so the saved keys are copied over before LoadScene, as
    // a new process would find them at its start.
    for (const char* k : {"SavedHexGrid", "SavedHexGroup"}) reopened.world->settings().SetString(k, h.GetString(k));
    reopened.world->settings().SetInt("UndoUsed", h.GetInt("UndoUsed"));
    reopened.world->settings().SetInt("undo", 1);
    reopened.LoadScene();
    reopened.SetBoard(closedWith);
    reopened.world->FindObjectOfType<UndoController>(true)->Refresh();
    ASSERT_TRUE(reopened.ClickButton("UndoButton"));
    // 30 frames are half a second, longer than the slide of a third.
    reopened.Step(30);
    EXPECT_EQ(reopened.BoardText(), before);
    // The namespace is spelled out because the fixture's own Launch hides the function of that
    // name.
    EXPECT_TRUE(ambrel::Launch(*reopened.world).Restored);
}

}  // namespace
}  // namespace ambrel::test
