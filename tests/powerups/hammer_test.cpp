/*
 * Drives the hammer power-up through its button and through taps on the board, and checks the
 * coins, markers, tiles and stored values that result. A press arms the hammer and puts markers on
 * the tiles, a tap on a tile strikes it, and the blow may start a chain that has to end before the
 * next use. Payment is by coins or by one free video, whose flag is static and is restored by the
 * base fixture. Boards are set directly, so the hammer is refreshed by hand wherever its button
 * has to follow the change.
 */
#include "tests/powerups/fixture.h"

#include "screens/panel_manager.h"

namespace ambrel::test {
namespace {

class Hammer : public PowerUpTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it waits for the scene's group. The tiles then stand
        // in rows 15, 13 and 11 of column index 2, with the 3 lowest.
        PowerUpTest::SetUp();
        // Three tiles in column 3 that merge with nothing.
        h.SetBoard(Harness::Board({"..1....", "", "..2....", "", "..3...."}));
        hammer().Refresh();
    }
    // The hammer's list can still hold references to markers that are gone, so only those present
    // and not destroyed are counted.
    int Markers() {
        int n = 0;
        for (const auto& m : hammer().Markers()) n += m && !m->destroyed();
        return n;
    }
};

struct PayCase {
    const char* what;
    int coins;
    bool videoFirst;    // a press that finds the coins short asks for the video first
    int coinsAfter;
    int priceAfter;
    bool transaction;
    bool rvShownAfter;  // the price shows the video sign afterwards
};

class HammerPays : public Hammer, public ::testing::WithParamInterface<PayCase> {};

// With 25 coins the strike costs 20, leaves 5 and doubles the price to 40; 5 is short of 40, so
// the video sign appears. With 10 coins the first press plays the video and uses up the free
// offer, and the second press arms the hammer. That strike costs nothing and records no
// transaction, yet the price still doubles.
TEST_P(HammerPays, WithCoinsOrWithTheOneFreeVideo) {
    const PayCase& c = GetParam();
    SetCoins(c.coins);
    Events();
    if (c.videoFirst) {
        EXPECT_TRUE(shown(hammer().rvPrice));
        ASSERT_TRUE(h.ClickButton("HammerButton"));
        EXPECT_FALSE(hammer().IsArmed()) << "the video does not arm the hammer";
        // Two frames let the scripted video give its answer.
        h.Step(2);
        EXPECT_TRUE(Has(Events(), "rvWatched Hammer"));
        EXPECT_FALSE(HammerController::HammerForRV);
    }
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    ASSERT_TRUE(hammer().IsArmed());
    EXPECT_EQ(Markers(), 3) << "a marker on every tile";
    EXPECT_FALSE(h.game().IsPowerUpAble());
    h.Tap(CellAt(2, 11));
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(Coins(), c.coinsAfter);
    EXPECT_EQ(hammer().Price(), c.priceAfter);
    EXPECT_EQ(hammer().priceText->text, std::to_string(c.priceAfter));
    EXPECT_EQ(shown(hammer().rvPrice), c.rvShownAfter);
    // Kept in a variable because reading the events clears them, and two checks need them.
    auto events = Events();
    EXPECT_TRUE(Has(events, "powerUpUsed HammerPowerUp"));
    EXPECT_EQ(Has(events, "transaction hammer"), c.transaction);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(h.number(2, 11), 0) << "the struck tile is gone";
    EXPECT_EQ(h.number(2, 13), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, HammerPays,
                         ::testing::Values(PayCase{"25 coins, price 20", 25, false, 5, 40, true, true},
                                           PayCase{"10 coins and a watched video", 10, true, 10, 40, false, false}));

TEST_F(Hammer, TheBlowLandsHalfASecondAfterTheHit) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    h.Tap(CellAt(2, 11));
    eng::ObjRef tile = grid().TileAt(3, 11);
    // 27 frames at 60 per second fall just short of the half second; the 6 that follow make 33, or
    // 0.55 s, just past it.
    h.Step(27);  // 0.45 s
    EXPECT_EQ(h.number(2, 11), 3);
    h.Step(6);
    EXPECT_EQ(h.number(2, 11), 0);
    EXPECT_TRUE(hammer().Striking()) << "until the chain it started has ended";
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_FALSE(tile) << "the tile has disappeared";
}

TEST_F(Hammer, ATapBetweenTilesDisarmsItAfterATenthOfASecondForFree) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    ASSERT_TRUE(hammer().IsArmed());
    // Half way between (2, 13) and (2, 11): 0.37 from both centres.
    h.Tap({2 * HexGridManager::xStep, 12 * HexGridManager::yStepHalf});
    EXPECT_TRUE(hammer().IsArmed());
    // Six frames are the tenth of a second after which the hammer lets go. Until then it still
    // counts as armed.
    h.Step(6);
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(Markers(), 0);
    EXPECT_TRUE(h.game().IsPowerUpAble());
    EXPECT_EQ(Coins(), 100);
    EXPECT_EQ(hammer().Price(), 20);
    EXPECT_EQ(h.number(2, 11), 3);
}

TEST_F(Hammer, APressOnTheArmedButtonDisarmsIt) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    // The second press also takes effect only after the tenth of a second.
    h.Step(6);
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(Coins(), 100);
}

TEST_F(Hammer, AfterTheFreeVideoTooFewCoinsOpenTheCoinShop) {
    // The free video counts as used, so 10 coins against a price of 20 leave only the shop, and
    // the game pauses behind it.
    HammerController::HammerForRV = false;
    SetCoins(10);
    Events();
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(h.fakeSdk.Count("ShowRewardedVideo()"), 0u);
    PanelManager* pm = h.game().PanelMngr();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->shopSource, "MainScreen");
    EXPECT_EQ(pm->shopSourceType, "NotEnoughCoins");
    EXPECT_EQ(h.game().State(), GameManager::States::Pause);
}

TEST_F(Hammer, WithoutInternetTheVideoIsNotOfferedAndTheWarningShows) {
    h.device.online = false;
    SetCoins(10);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    h.Step(2);
    EXPECT_EQ(h.fakeSdk.Count("ShowRewardedVideo()"), 0u);
    // The free offer must survive a press that could not show a video.
    EXPECT_TRUE(HammerController::HammerForRV);
    PanelManager* pm = h.game().PanelMngr();
    ASSERT_TRUE(pm && pm->warningPanel);
    EXPECT_TRUE(pm->warningPanel->activeSelf());
}

TEST_F(Hammer, IsNotUsableOnAnEmptyBoardOrBeforeTheTutorialIsDone) {
    EXPECT_TRUE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 1);
    h.world->settings().SetInt(TipController::KeyTipStatus, 1);  // before tip 2
    // The setting is written behind the button's back; the refresh makes the button read it again.
    hammer().Refresh();
    EXPECT_FALSE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 0.5f);
    // The tutorial is put back to done first, so that the empty board alone is the reason for the
    // disabled button below.
    h.world->settings().SetInt(TipController::KeyTipStatus, 3);
    h.SetBoard(Harness::EmptyBoard());
    hammer().Refresh();
    EXPECT_FALSE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 0.5f);
}

TEST_F(Hammer, TilesBelowTheStruckOneRiseAndMergeWithoutASpawn) {
    // Column 2 from the top: 2, 5, 2, 2 ; striking the 5 lets the lower 2s rise to the top 2.
    h.SetBoard(Harness::Board({"..2....", "", "..5....", "", "..2....", "", "..2...."}));
    // Remembered to prove that the chain after a blow leaves the waiting group in place, unlike
    // the chain after a launch.
    eng::GameObject* waiting = grid().nextHexGroup.get();
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    h.Tap(CellAt(2, 13));
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(h.number(2, 15), 3) << "three 2s merged into a 3";
    EXPECT_EQ(h.number(2, 13), 0);
    EXPECT_EQ(grid().nextHexGroup.get(), waiting) << "no new group";
    EXPECT_GT(h.score().Score(), 0);
    // Stored as it now stands, with the coins it cost: a kill before the next move loses nothing.
    h.Step(2);
    EXPECT_EQ(h.GetString("HexGridString"), h.BoardText());
    EXPECT_EQ(h.GetInt("LastScore"), h.score().Score());
    EXPECT_EQ(h.GetString("HexGroupString"), grid().GroupText());
}

TEST_F(Hammer, IsRefusedWhileItsOwnChainRunsAndWhileAGroupFlies) {
    h.SetBoard(Harness::Board({"..2....", "", "..5....", "", "..2....", "", "..2...."}));
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    h.Tap(CellAt(2, 13));
    // 40 frames are about 0.67 s, past the half second the blow needs to land.
    h.Step(40);  // the chain of the blow is running
    ASSERT_TRUE(grid().IsChainRunning());
    // The press itself goes through, so the refusal comes from the hammer and not from a disabled
    // button.
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    EXPECT_FALSE(hammer().IsArmed());
    ASSERT_TRUE(RunUntilSettled());
    // A group in flight.
    h.DragAndRelease({5 * HexGridManager::xStep, 6.5f});
    ASSERT_TRUE(grid().Spawnable());
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    EXPECT_FALSE(hammer().IsArmed());
}

TEST_F(Hammer, TheNextGroupCannotBeLaunchedWhileTheBlowFalls) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    h.Tap(CellAt(2, 11));
    // No frame is stepped by the test between the tap and this drag, so the blow is still on its
    // way. The same drag is repeated after settling and then has to launch the group.
    h.DragAndRelease({5 * HexGridManager::xStep, 6.5f});
    EXPECT_FALSE(grid().Spawnable()) << "the group stays on the pad";
    ASSERT_TRUE(RunUntilSettled());
    h.DragAndRelease({5 * HexGridManager::xStep, 6.5f});
    EXPECT_TRUE(grid().Spawnable());
}

TEST_F(Hammer, MarkersPulseAndShowAboutAThirdOfTheTime) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    auto* marker = hammer().Markers()[0]->GetComponent<HammerXController>();
    auto* sr = hammer().Markers()[0]->GetComponent<eng::SpriteRenderer>();
    int visible = 0;
    // A marker's alpha runs between -1.6 and 0.8 and the sprite shows only while it is above zero,
    // which is 0.8 of a range of 2.4, or a third. Of these 336 frames about 112 should be visible,
    // and the tolerance allows some 16 either way.
    const int frames = 112 * 3;
    for (int i = 0; i < frames; ++i) {
        h.Step();
        EXPECT_GE(marker->Alpha(), -1.6f);
        EXPECT_LE(marker->Alpha(), 0.8f);
        visible += sr->color.a > 0;
    }
    EXPECT_NEAR(static_cast<double>(visible) / frames, 1.0 / 3, 0.05);
}

TEST(HammerPrice, ASavedPriceCarriesOverOnceIntoTheResumedGame) {
    Harness first(3);
    first.SetBoard(Harness::Board({"..1...."}));
    first.world->settings().SetInt(CoinManager::CoinKey, 500);
    auto* hammer = first.world->FindObjectOfType<HammerController>(true);
    // Two paid strikes take the price from 20 to 40 to 80. The strike removes the only tile, so
    // the board is filled again for the next round, and the refresh enables the button for it.
    for (int i = 0; i < 2; ++i) {
        hammer->Refresh();
        ASSERT_TRUE(first.ClickButton("HammerButton"));
        first.Tap(CellAt(2, 15));
        ASSERT_TRUE(first.RunUntil([&] { return !hammer->Striking(); }));
        first.SetBoard(Harness::Board({"..1...."}));
    }
    ASSERT_EQ(hammer->Price(), 80);
    first.world->SendApplicationQuit();
    EXPECT_EQ(first.GetInt(HammerController::PrefsHammerPrice), 80);

    Harness resumed(3, false);
    // The price must be in the settings before the scene loads, because the hammer picks it up
    // then. It resets the stored value at the same time, so the reload below starts from 20 again.
    resumed.world->settings().SetInt(HammerController::PrefsHammerPrice, 80);
    resumed.LoadScene();
    EXPECT_EQ(resumed.world->FindObjectOfType<HammerController>(true)->Price(), 80);
    EXPECT_EQ(resumed.GetInt(HammerController::PrefsHammerPrice), 20) << "stored as 20 at once";
    resumed.world->ReloadScene();
    resumed.Step(2);
    EXPECT_EQ(resumed.world->FindObjectOfType<HammerController>(true)->Price(), 20);
}

}  // namespace
}  // namespace ambrel::test
