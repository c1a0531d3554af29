/*
 * Drives the hammer through its whole use in a running scene: a press on its button arms it, a tap
 * on a tile pays and starts the blow, and the chain that follows must run out before the board is
 * at rest. Payment, the doubled price and the disarming show as soon as the tap returns, while the
 * tile goes about half a second later, so the tests check coins first and step frames before they
 * look at the board. The price starts at 20, and one free video can stand in for the coins. Most
 * cases share a fixture whose tiles cannot merge; the popup and saved-price tests build their own
 * harnesses, because they need a fresh scene per popup or a second launch.
 */
#include "board/launch_state.h"
#include "powerups/powerup_use.h"
#include "tests/powerups/fixture.h"

#include <functional>

#include "screens/panel_manager.h"

namespace ambrel::test {
namespace {

// Keeps the starting board free of merges, so a tile that vanishes or a coin that is spent comes
// from the hammer and not from a chain that was already waiting.
class Hammer : public PowerUpTest {
protected:
    // The base class goes first because it waits for the next group to be ready; the board is
    // replaced only after that.
    void SetUp() override {
        PowerUpTest::SetUp();
        // Three tiles in column 3 that merge with nothing.
        h.SetBoard(Harness::Board({"..1....", "", "..2....", "", "..3...."}));
        // Whether the button can be used depends on there being tiles, so the control is evaluated
        // again for the board just set.
        hammer().Refresh();
    }
    // Counts only markers whose object is still alive: the list may hold empty references or
    // objects already destroyed, and those must not count after a disarm.
    int Markers() {
        int n = 0;
        for (const auto& m : hammer().Markers()) n += m && !m->destroyed();
        return n;
    }
};

// One way of paying and what it leaves behind. With 25 coins the use costs 20, leaving 5, and the
// price goes to 40; with 10 coins and a video the coins stay at 10, yet the price still goes to
// 40, so it is the use that doubles it and not the payment.
struct PayCase {
    const char* what;
    int coins;
    bool videoFirst;  // a press that finds the coins short asks for the video first
    int coinsAfter;
    int priceAfter;
    // True only when coins changed hands; a use paid by video logs the power-up but no
    // transaction.
    bool transaction;
    // After the 25-coin case 5 coins are short of 40 and the video is unspent, so the sign
    // appears; after the video case the coins are short too, but the one video is gone.
    bool rvShownAfter;  // the price shows the video sign afterwards
};

// Each case gets a fixture of its own, so the price, the coins and the free video start afresh.
class HammerPays : public Hammer, public ::testing::WithParamInterface<PayCase> {};

TEST_P(HammerPays, WithCoinsOrWithTheOneFreeVideo) {
    const PayCase& c = GetParam();
    SetCoins(c.coins);
    // Reading the events also clears them, so whatever the setup logged cannot satisfy the checks
    // below.
    Events();
    if (c.videoFirst) {
        EXPECT_TRUE(shown(hammer().rvPrice));
        ASSERT_TRUE(h.ClickButton("HammerButton"));
        EXPECT_FALSE(hammer().IsArmed()) << "the video does not arm the hammer";
        h.Step(2);
        EXPECT_TRUE(Has(Events(), "rvWatched Hammer"));
        // The qualifier is needed: the fixture's own Launch(int) hides the function of the same
        // name in the outer namespace.
        EXPECT_FALSE(ambrel::Launch(*h.world).HammerForRV);
    }
    // After a video this is the second press: the first only earned the use, and this one arms the
    // hammer without asking for coins.
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    ASSERT_TRUE(hammer().IsArmed());
    EXPECT_EQ(Markers(), 3) << "a marker on every tile";
    EXPECT_FALSE(h.game().IsPowerUpAble());
    // The 3 at (2, 11) is the lowest tile, so nothing below it rises and the 2 at (2, 13) must
    // stay where it was.
    h.Tap(CellAt(2, 11));
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(Coins(), c.coinsAfter);
    EXPECT_EQ(hammer().Price(), c.priceAfter);
    EXPECT_EQ(hammer().priceText->text, std::to_string(c.priceAfter));
    EXPECT_EQ(shown(hammer().rvPrice), c.rvShownAfter);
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
    h.Step(27);  // 0.45 s
    EXPECT_EQ(h.number(2, 11), 3);
    // Now 33 frames after the tap, 0.55 s, so the two checks bracket the half second from both
    // sides.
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
    // Six frames make the tenth of a second; the check just above shows that the miss does not
    // disarm at once.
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
    // Putting the hammer down by its button is given the same six frames as a tap that misses.
    h.Step(6);
    EXPECT_FALSE(hammer().IsArmed());
    EXPECT_EQ(Coins(), 100);
}

// Armed, then a popup comes over the board: a tap on the popup's button is the popup's
// alone, even with a tile right under it, and the hammer still strikes once it has gone.
TEST(HammerUnderPopups, APopupTakesTheTapMeantForTheTileUnderIt) {
    // The popup, the button in it that closes it, and the steps that bring it up in a scene where
    // the hammer is already armed.
    struct Case {
        const char* popup;
        const char* button;
        std::function<void(Harness&)> show;
    };
    const Case cases[] = {
        {"WelcomeBack", "ResumeButton",
         [](Harness& h) {
             h.world->SendApplicationPause(true);
             h.StepReal(400);  // five minutes and more away
             h.world->SendApplicationPause(false);
         }},
        {"WarningPanel", "OkButton", [](Harness& h) { h.panels().ShowWarningPanel(WarningTypes::NoInternet); }},
        {"PausePanel", "ResumeButton", [](Harness& h) { h.game().Pause(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        Harness h(5);
        ASSERT_TRUE(h.WaitForGroup());
        // Every cell holds a tile and nothing merges.
        std::vector<std::string> rows;
        for (int y = 15; y >= 0; --y) {
            std::string r(7, '.');
            for (int x = 0; x < 7; ++x)
                if ((x + y) % 2) r[static_cast<size_t>(x)] = static_cast<char>('1' + (x + y / 2) % 4);
            rows.push_back(r);
        }
        h.SetBoard(Harness::Board(rows));
        const std::string board = h.BoardText();
        auto* hammer = h.world->FindObjectOfType<HammerController>(true);
        h.coins().Coin(100);
        hammer->Refresh();
        ASSERT_TRUE(h.ClickButton("HammerButton"));
        ASSERT_TRUE(hammer->IsArmed());
        c.show(h);
        h.Step(30);  // the popup has grown to its size
        ASSERT_TRUE(h.Shown(c.popup));

        // The centre of the tile nearest the button's centre, inside the button.
        h.world->ui().Layout();
        eng::GameObject* popup = h.world->Find(c.popup);
        eng::GameObject* button = nullptr;
        std::vector<eng::GameObject*> stack{popup};
        // Searches inside this popup only, because two of the popups have a button named
        // ResumeButton and a search of the whole world could find the wrong one.
        while (!stack.empty() && !button) {
            eng::GameObject* o = stack.back();
            stack.pop_back();
            if (o->name() == c.button) button = o;
            for (auto* ch : o->children()) stack.push_back(ch);
        }
        ASSERT_NE(button, nullptr);
        eng::Rect r = h.world->ui().RectOf(*button);
        // The button's rectangle is in screen coordinates and the tiles are in world ones, so its
        // centre is converted before distances are compared.
        eng::Vec3 mid = h.world->camera().ScreenToWorldPoint({r.Center().x, r.Center().y, 0});
        eng::Vec2 tile{};
        float best = 1e9f;
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 16; ++y)
                if (eng::GameObject* t = h.grid().TileAt(x, y)) {
                    float d = eng::Vec2::Distance(t->position().xy(), mid.xy());
                    if (d < best) best = d, tile = t->position().xy();
                }
        eng::Vec3 at = h.world->camera().WorldToScreenPoint({tile.x, tile.y, 0});
        // Without this the test could pass for nothing: the tap must hit the button and a tile at
        // the same point.
        ASSERT_TRUE(r.Contains({at.x, at.y})) << "a tile lies under the button";

        h.fakeSdk.events.clear();
        // One tap at a point that both the popup's button and the armed hammer could claim.
        h.Tap(tile);
        h.Step(30);
        EXPECT_FALSE(h.Shown(c.popup)) << "the popup's button did its work";
        EXPECT_EQ(h.game().State(), GameManager::States::Play);
        EXPECT_EQ(h.coins().Coin(), 100) << "no blow was paid for";
        EXPECT_EQ(h.BoardText(), board) << "no tile was struck";
        EXPECT_EQ(h.fakeSdk.LastEvent("powerUpUsed"), nullptr);
        EXPECT_TRUE(hammer->IsArmed()) << "still armed for the board";

        // The same point again, now with nothing over it: the blow is paid for, 100 - 20 = 80,
        // which shows that the popup alone held back the first tap.
        h.Tap(tile);
        EXPECT_FALSE(hammer->IsArmed());
        EXPECT_EQ(h.coins().Coin(), 80) << "the board takes taps again";
    }
}

TEST_F(Hammer, AfterTheFreeVideoTooFewCoinsOpenTheCoinShop) {
    // Marks the one free video as already used, so 10 coins against a price of 20 leave only the
    // shop.
    ambrel::Launch(*h.world).HammerForRV = false;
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
    // The free video is not used up by a press made offline, so it is still there once the
    // connection returns.
    EXPECT_TRUE(ambrel::Launch(*h.world).HammerForRV);
    PanelManager* pm = h.game().PanelMngr();
    ASSERT_TRUE(pm && pm->warningPanel);
    EXPECT_TRUE(pm->warningPanel->activeSelf());
}

TEST_F(Hammer, IsNotUsableOnAnEmptyBoardOrBeforeTheTutorialIsDone) {
    EXPECT_TRUE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 1);
    h.world->settings().SetInt(TipController::KeyTipStatus, 1);  // before tip 2
    hammer().Refresh();
    EXPECT_FALSE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 0.5f);
    // The tutorial no longer stands in the way, so the empty board is the only reason left for the
    // button to be off.
    h.world->settings().SetInt(TipController::KeyTipStatus, 3);
    h.SetBoard(Harness::EmptyBoard());
    hammer().Refresh();
    EXPECT_FALSE(button("HammerButton").interactable);
    EXPECT_FLOAT_EQ(opacity("HammerButton"), 0.5f);
}

TEST_F(Hammer, TilesBelowTheStruckOneRiseAndMergeWithoutASpawn) {
    // Column 2 from the top: 2, 5, 2, 2 ; striking the 5 lets the lower 2s rise to the top 2.
    h.SetBoard(Harness::Board({"..2....", "", "..5....", "", "..2....", "", "..2...."}));
    // Kept to compare identity afterwards: the same object on the pad means that the chain of a
    // blow, unlike a move, brought no new group.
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
    // The blow lands about 30 frames after the tap, so 40 frames reach into the chain, which the
    // next line confirms.
    h.Step(40);  // the chain of the blow is running
    ASSERT_TRUE(grid().IsChainRunning());
    // The press itself goes through; what is refused is the arming.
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
    h.DragAndRelease({5 * HexGridManager::xStep, 6.5f});
    EXPECT_FALSE(grid().Spawnable()) << "the group stays on the pad";
    ASSERT_TRUE(RunUntilSettled());
    // The same drag as before now launches the group, so it was the falling blow that held it back
    // and not the gesture.
    h.DragAndRelease({5 * HexGridManager::xStep, 6.5f});
    EXPECT_TRUE(grid().Spawnable());
}

TEST_F(Hammer, MarkersPulseButNeverVanish) {
    SetCoins(100);
    ASSERT_TRUE(h.ClickButton("HammerButton"));
    auto* marker = hammer().Markers()[0]->GetComponent<HammerXController>();
    auto* sr = hammer().Markers()[0]->GetComponent<eng::SpriteRenderer>();
    // Both start at the opposite end of the range, so the first frame sets them.
    float dimmest = 1, brightest = 0;
    for (int i = 0; i < 112 * 3; ++i) {
        h.Step();
        // The marker's own value may drop well below zero, while the opacity drawn must stay at
        // 0.4 or more; drawn directly, it would leave the marker unseen for part of the pulse.
        EXPECT_GE(marker->Alpha(), -1.6f);
        EXPECT_LE(marker->Alpha(), 0.8f);
        dimmest = std::min(dimmest, sr->color.a);
        brightest = std::max(brightest, sr->color.a);
    }
    EXPECT_GE(dimmest, 0.4f) << "seen through the whole pulse";
    EXPECT_GE(brightest - dimmest, 0.4f) << "and still pulsing";
}

TEST_F(Hammer, TheArmedControlShowsHowToPutItDown) {
    SetCoins(100);
    eng::GameObject* cancel = hammer().cancelMark;
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(shown(cancel));
    struct Case {
        const char* what;
        bool strike;
    };
    // Both ways run in one scene, the free one first, so the strike still meets the starting price
    // of 20 and a full purse.
    for (const Case& c : {Case{"put down", false}, Case{"struck", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RunUntilSettled());
        hammer().Refresh();
        int coins = Coins();
        ASSERT_TRUE(h.ClickButton("HammerButton"));
        ASSERT_TRUE(hammer().IsArmed());
        EXPECT_TRUE(shown(cancel)) << "the cancel sign is on the control";
        h.world->ui().Layout();
        // Overlap is tested on both axes, and edges that merely touch do not count.
        eng::Rect sign = h.world->ui().RectOf(*cancel),
                  control = h.world->ui().RectOf(*h.world->Find(powerups::kHammer.button));
        EXPECT_TRUE(sign.x < control.x + control.w && sign.x + sign.w > control.x && sign.y < control.y + control.h &&
                    sign.y + sign.h > control.y)
            << "on the control, where a press puts the hammer down";
        if (c.strike) {
            h.Tap(CellAt(2, 15));
            // The price is read after the tap, when it has already doubled, so half of it is what
            // was paid: 40 / 2 = 20.
            EXPECT_EQ(Coins(), coins - hammer().Price() / 2);
        } else {
            // Tap takes a world point, so the centre of the sign is converted from screen
            // coordinates.
            h.Tap(h.world->camera().ScreenToWorldPoint({sign.Center().x, sign.Center().y, 0}).xy());
            h.Step(6);
            EXPECT_EQ(Coins(), coins);
        }
        EXPECT_FALSE(hammer().IsArmed());
        EXPECT_FALSE(shown(cancel));
    }
}

// Two uses bring the price from 20 to 40 to 80, the quit stores it, and a resumed launch takes it
// over once.
TEST(HammerPrice, ASavedPriceCarriesOverOnceIntoTheResumedGame) {
    Harness first(3);
    first.SetBoard(Harness::Board({"..1...."}));
    first.world->settings().SetInt(CoinManager::CoinKey, 500);
    auto* hammer = first.world->FindObjectOfType<HammerController>(true);
    for (int i = 0; i < 2; ++i) {
        hammer->Refresh();
        ASSERT_TRUE(first.ClickButton("HammerButton"));
        first.Tap(CellAt(2, 15));
        ASSERT_TRUE(first.RunUntil([&] { return !hammer->Striking(); }));
        // The strike removed the only tile, and the hammer cannot be used on an empty board, so
        // the tile is put back for the next round.
        first.SetBoard(Harness::Board({"..1...."}));
    }
    ASSERT_EQ(hammer->Price(), 80);
    first.world->SendApplicationQuit();
    EXPECT_EQ(first.GetInt(HammerController::PrefsHammerPrice), 80);

    // Created without loading the scene, so that the saved price is in the store before the
    // controller starts up and reads it.
    Harness resumed(3, false);
    resumed.world->settings().SetInt(HammerController::PrefsHammerPrice, 80);
    resumed.LoadScene();
    EXPECT_EQ(resumed.world->FindObjectOfType<HammerController>(true)->Price(), 80);
    EXPECT_EQ(resumed.GetInt(HammerController::PrefsHammerPrice), 20) << "stored as 20 at once";
    // A new start within the same launch finds the stored 20; had the 80 stayed in the store, it
    // would be charged again here.
    resumed.world->ReloadScene();
    resumed.Step(2);
    EXPECT_EQ(resumed.world->FindObjectOfType<HammerController>(true)->Price(), 20);
}

}  // namespace
}  // namespace ambrel::test
