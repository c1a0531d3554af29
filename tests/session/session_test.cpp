// The session as a player meets it: the three starts, the long absence, quitting in each
// state, the Back key over two popups, the revive offer's rule, the game-over screen's
// count-up and its one ending, and where a retry leads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/launch_state.h"
#include "board/scene_names.h"
#include "economy/purchaser.h"
#include "powerups/surprise_box.h"
#include "powerups/undo_controller.h"
#include "resolution/score_manager.h"
#include "services/publishing_service.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"
#include "session/game_over_manager.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;
using S = GameManager::States;

// Four tiles: 1, 2 and 3 in the first row given and a 4 in the second. The same text serves as the
// stored "HexGridString" and as the expected BoardText(), so a test can compare what was saved
// with what was loaded without converting either.
const std::string kBoard = Harness::Board({"1.2.3..", ".4....."});

// A launch on a store that holds the given values.
std::unique_ptr<Harness> Launch(const std::vector<std::pair<std::string, int>>& ints,
                                const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    // Passing false keeps the harness from loading a scene by itself. The settings have to be
    // filled before LoadScene, because the session decides between home screen and resumed game
    // from what the store holds at that moment.
    auto h = std::make_unique<Harness>(5, false);
    for (auto& [k, v] : ints) h->settings.SetInt(k, v);
    for (auto& [k, v] : texts) h->settings.SetString(k, v);
    h->LoadScene(Harness::Begin::AsLaunched);
    return h;
}

// Reads the latest "missionStarted" event since the log was last cleared. With no such event the
// result is "", which is how the tables below express "no game was started".
std::string StartKind(Harness& h) {
    const auto* e = h.fakeSdk.LastEvent("missionStarted");
    return e ? e->params->Find("missionStartedType")->AsText() : "";
}

// Counts exact name matches in the event log, so a test can tell an event sent twice from one sent
// once.
size_t Sent(Harness& h, const std::string& name) {
    auto names = h.fakeSdk.EventNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

TEST(Session, AFreshLaunchWaitsOnTheHomeScreen) {
    auto h = Launch({});
    EXPECT_EQ(h->game().GameState(), S::Start);
    EXPECT_TRUE(h->Shown("HomePanel"));
    EXPECT_FALSE(h->Shown("HudPanel"));
    // The default of -1 tells a stored 0 from a missing key: the launch must have written both
    // values.
    EXPECT_EQ(h->GetInt("GameState", -1), 0);
    EXPECT_EQ(h->GetInt("ReviveRequested", -1), 0);
    EXPECT_EQ(Sent(*h, "gameStarted"), 1u);
    EXPECT_EQ(Sent(*h, "clientDevice"), 1u);
    h->world->ReloadScene();
    h->Step(2);
    EXPECT_EQ(Sent(*h, "gameStarted"), 1u) << "once per launch, also across reloads";
    // Play through the home screen's control.
    ASSERT_TRUE(h->ClickButton("PlayButton"));
    EXPECT_EQ(h->game().GameState(), S::Play);
    EXPECT_TRUE(h->Shown("HudPanel"));
    EXPECT_FALSE(h->Shown("HomePanel"));
    EXPECT_EQ(h->GetInt("GameCount"), 1);
}

TEST(Session, AStoredGameResumesPausedUnderTheWelcomeBack) {
    // 1 is the stored form of Play and 2 of Pause. Both must come back the same way, since a game
    // killed in play is not supposed to run on before the player is ready.
    for (int stored : {1, 2}) {
        SCOPED_TRACE(stored);
        auto h = Launch({{"GameState", stored}, {"LastScore", 345}, {"GameCount", 4}},
                        {{"HexGridString", kBoard}, {"HexGroupString", "4,4,1"}});
        EXPECT_EQ(h->game().GameState(), S::Pause);
        // For the stored 1 this shows that the launch writes its own pause back: the key goes from
        // 1 to 2, in step with the live state.
        EXPECT_EQ(h->GetInt("GameState"), 2);
        EXPECT_TRUE(h->Shown("WelcomeBack"));
        EXPECT_EQ(h->BoardText(), kBoard);
        EXPECT_EQ(h->grid().GroupText(), "4,4,1");
        EXPECT_EQ(h->score().Score(), 345);
        // Resuming counts as a start: GameCount goes from 4 to 5 and the event says "new",
        // although board, group and score are the old ones.
        EXPECT_EQ(h->GetInt("GameCount"), 5);
        EXPECT_EQ(StartKind(*h), "new");
        // Resume: the interstitial, then the popup closes and play goes on.
        ASSERT_TRUE(h->ClickButton("WelcomeBack", "ResumeButton"));
        // Ten frames at 60 a second are about 0.17 s, enough for the interstitial's answer and
        // then for the popup's 0.1 s close.
        h->Step(10);
        EXPECT_EQ(h->fakeSdk.Count("ShowInterstitial(IN_SCENE)"), 1u);
        EXPECT_EQ(h->game().GameState(), S::Play);
        EXPECT_FALSE(h->Shown("WelcomeBack"));
    }
}

TEST(Session, ANewGameIsStoredAtItsStartSoAKillThenNeverBringsBackTheGameBefore) {
    // The store as a finished game leaves it: its last board, group and score.
    const std::vector<std::pair<std::string, int>> finished{{"GameState", 3}, {"LastScore", 900}};
    // The old board and group stay in the store next to state 3. If the new game did not overwrite
    // them at its start, a kill before its first move would pair the old board with a state of 1.
    const std::vector<std::pair<std::string, std::string>> board{{"HexGridString", kBoard},
                                                                 {"HexGroupString", "4,4,1"}};
    struct Case {
        const char* how;
        // The way into the new game is the one thing that differs between the cases; the checks
        // after it are shared.
        std::function<void(Harness&)> start;
    };
    const Case cases[] = {
        {"play from home", [](Harness& h) { ASSERT_TRUE(h.ClickButton("PlayButton")); }},
        {"retry",
         [](Harness& h) {
             // Set after the launch and followed by a reload, because a first start ignores the
             // key.
             h.settings.SetInt("Retry", 1);
             h.world->ReloadScene();
             h.Step(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto h = Launch(finished, board);
        // State 3 leads to the home screen even with a board in the store, so neither case begins
        // with a resumed game.
        ASSERT_EQ(h->game().GameState(), S::Start);
        c.start(*h);
        ASSERT_EQ(h->game().GameState(), S::Play);
        // Killed now, before the new game's first rest: the next launch finds the new game.
        const std::string storedBoard = h->GetString("HexGridString");
        const std::string storedGroup = h->GetString("HexGroupString");
        EXPECT_EQ(h->GetInt("GameState"), 1);
        EXPECT_EQ(h->GetInt("LastScore"), 0);
        EXPECT_EQ(storedBoard, Harness::EmptyBoard());
        ::testing::internal::CaptureStderr();
        // State 1 and score 0 can be written out here because the two checks above have just shown
        // that the store holds them. Board and group are handed on as they were read.
        auto next = Launch({{"GameState", 1}, {"LastScore", 0}},
                           {{"HexGridString", storedBoard}, {"HexGroupString", storedGroup}});
        // Stderr is captured around the launch alone, so text on it would come from loading this
        // save.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a game stored at its start is no damaged save";
        EXPECT_EQ(next->game().GameState(), S::Pause);
        EXPECT_TRUE(next->Shown("WelcomeBack"));
        EXPECT_EQ(next->BoardText(), Harness::EmptyBoard());
        EXPECT_EQ(next->score().Score(), 0);
        EXPECT_NE(next->grid().GroupText(), "") << "the fresh board has its group";
    }
}

TEST(Session, ARetryRequestStartsAGameAtTheNextReloadOnly) {
    struct Case {
        int retry;
        S state;
        std::string kind;
    };
    // No request stays at home and sends no start event; 1 starts a game reported as "new"; 2
    // starts one reported as "restarted".
    for (const Case& c : {Case{0, S::Start, ""}, Case{1, S::Play, "new"}, Case{2, S::Play, "restarted"}}) {
        SCOPED_TRACE(c.retry);
        // A first start never reads "Retry"; a later one never reads "GameState".
        auto h = Launch({{"Retry", c.retry}});
        EXPECT_EQ(h->game().GameState(), S::Start);
        EXPECT_EQ(h->GetInt("Retry"), c.retry);
        // A bait for the reload. Were "GameState" read again, the row with Retry 0 would come back
        // paused under the welcome-back popup instead of staying on the home screen.
        h->settings.SetInt("GameState", 1);
        h->settings.SetInt("ReviveRequested", 1);
        // Drops the events of the launch, so StartKind below can only see a start made by the
        // reload.
        h->fakeSdk.ClearLog();
        h->world->ReloadScene();
        h->Step(2);
        EXPECT_EQ(h->game().GameState(), c.state);
        // The request is used up by the start that reads it. Left in place, it would start another
        // game at the following reload.
        EXPECT_EQ(h->GetInt("Retry"), 0);
        EXPECT_EQ(StartKind(*h), c.kind);
        EXPECT_EQ(h->GetInt("ReviveRequested"), c.retry ? 0 : 1) << "a retry start clears the revive mark";
    }
}

TEST(Session, ComingBackAfterFiveMinutesPausesAGameInPlayOnly) {
    struct Case {
        S state;
        double away;
        bool welcome;
    };
    // The limit is inclusive: 299 s changes nothing and 300 s brings the popup. The other three
    // states are away for 900 s, three times the limit, so it is the state and not the time that
    // keeps the popup away.
    const Case cases[] = {{S::Play, 299.0, false},
                          {S::Play, 300.0, true},
                          {S::Start, 900, false},
                          {S::Pause, 900, false},
                          {S::GameOver, 900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + " away " + std::to_string(c.away));
        // Start is reached by leaving the launch on its home screen. The other states begin in a
        // running game, and the next line then moves it to Pause or GameOver.
        Harness h(3, true, nullptr, c.state == S::Start ? Harness::Begin::AsLaunched : Harness::Begin::Playing);
        // Sets the state directly, without opening the pause popup or the game-over screen, so the
        // test isolates the state that the return from the background looks at.
        if (c.state == S::Pause || c.state == S::GameOver) h.game().GameState(c.state);
        h.world->SendApplicationPause(true);
        // The time passes between the two pause messages, as it does while the app is in the
        // background.
        h.StepReal(c.away);
        h.world->SendApplicationPause(false);
        EXPECT_EQ(h.Shown("WelcomeBack"), c.welcome);
        EXPECT_EQ(h.game().GameState(), c.welcome ? S::Pause : c.state);
    }
}

TEST(Session, QuittingSavesAndReportsOnlyAGameInPlayOrPaused) {
    struct Case {
        S state;
        bool saves;
    };
    for (const Case& c : {Case{S::Start, false}, Case{S::Play, true}, Case{S::Pause, true}, Case{S::GameOver, false}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Harness h(3, true, nullptr, c.state == S::Start ? Harness::Begin::AsLaunched : Harness::Begin::Playing);
        // The home screen has no game, so it gets no board, group or score. The values for the
        // other states are distinctive enough to be recognised in the store afterwards.
        if (c.state != S::Start) {
            h.SetBoard(kBoard);
            h.SetNextGroup(0, {2, 5, 2});
            h.score().Score(77);
        }
        if (c.state == S::Pause || c.state == S::GameOver) h.game().GameState(c.state);
        // Moves and state changes above may already have stored the board. Blanking the key means
        // that finding kBoard there later proves the quit itself wrote it, and in the states that
        // must not save, it proves they did not.
        h.settings.SetString("HexGridString", "");
        h.fakeSdk.ClearLog();
        h.world->SendApplicationQuit();
        EXPECT_EQ(Sent(h, "missionAbandoned"), c.saves ? 1u : 0u);
        EXPECT_EQ(h.GetString("HexGridString") == kBoard, c.saves);
        if (c.saves) {
            EXPECT_EQ(h.GetString("HexGroupString"), "2,5,2");
            EXPECT_EQ(h.GetInt("LastScore"), 77);
            // Saving on quit also raises the best score, so 77 is not lost if the game is never
            // finished.
            EXPECT_EQ(h.GetInt("best_score"), 77);
        }
        EXPECT_EQ(h.GetInt("GameState"), static_cast<int>(c.state)) << "the state is kept for the next launch";
    }
}

TEST(Session, EveryRestOfTheBoardIsStoredWholeAndALaunchAsItIsLetGo) {
    Harness h(3);
    h.SetBoard(Harness::Board({"1.1...."}));
    h.SetNextGroup(0, {1, 3, 3});
    h.Step(2);
    // Two frames without a move are enough for the board at rest to reach the store, together with
    // the group on offer.
    EXPECT_EQ(h.GetString("HexGroupString"), "1,3,3");
    const std::string atRest = h.BoardText();
    EXPECT_EQ(h.GetString("HexGridString"), atRest);
    // The pending key marks a move whose chain has not finished. At rest it must be absent.
    EXPECT_FALSE(h.settings.HasKey(HexGridManager::PrefsChainPending));
    // Let go: the move is stored at once, its tiles where they will land, no group on
    // offer and the score before its chain, while the group still flies.
    h.DragAndRelease({HexGridManager::xStep, 6.0f});
    ASSERT_TRUE(h.grid().Spawnable());
    // Going to the background in mid-flight is the moment that matters: what the store holds now
    // is what a kill would leave for the next launch.
    h.world->SendApplicationPause(true);
    auto launched = Board::FromText(h.GetString("HexGridString"));
    ASSERT_TRUE(launched);
    // The difference of 3 is the group's three tiles. They are already on the stored board, and
    // none has been merged away yet.
    EXPECT_EQ(launched->TileCount(), Board::FromText(atRest)->TileCount() + 3);
    // The two tiles that were there before, in columns 0 and 2 of row 15, are still in place
    // because the chain has not been applied to the stored board.
    EXPECT_EQ(launched->At(0, 15), 1);
    EXPECT_EQ(launched->At(2, 15), 1);
    EXPECT_EQ(h.GetString("HexGroupString"), "");
    EXPECT_EQ(h.GetInt("LastScore"), 0);
    EXPECT_TRUE(h.settings.HasKey(HexGridManager::PrefsChainPending));
    // While the main key already holds the move, the undo key holds the board from before it, in
    // the snapshot form rather than the plain text form.
    EXPECT_EQ(h.GetString(UndoController::PrefsSavedHexGrid), Board::FromText(atRest)->SnapshotText());
    ASSERT_TRUE(h.RunUntilIdle());
    h.Step(2);
    EXPECT_EQ(h.GetString("HexGridString"), h.BoardText());
    EXPECT_EQ(h.GetString("HexGroupString"), h.grid().GroupText());
    EXPECT_EQ(h.GetInt("LastScore"), h.score().Score());
    // Guards the three equalities above: had the drop changed nothing, they would hold without
    // proving that the new rest was stored.
    EXPECT_NE(h.BoardText(), atRest);
    EXPECT_FALSE(h.settings.HasKey(HexGridManager::PrefsChainPending)) << "the rest ends the launch's mark";
}

TEST(Session, TheMusicPausesAroundAdvertsAndTheSessionStartScreen) {
    Harness h(3);
    std::vector<bool> music;
    // Records each call in order, true for paused and false for resumed, so a missing or doubled
    // call changes the list and not just its last value.
    h.game().onMusicPause = [&](bool paused) { music.push_back(paused); };
    PublishingService::Instance->OnSessionStartShown.Raise();
    PublishingService::Instance->OnSessionStartHidden.Raise();
    EXPECT_EQ(music, (std::vector<bool>{true, false}));
    music.clear();
    h.game().Retry(false);  // paused before the interstitial, resumed when it answers
    // No frame has run since Retry, so the interstitial has not answered and the resume is still
    // to come. The two frames below bring it.
    EXPECT_EQ(music, (std::vector<bool>{true}));
    h.Step(2);
    EXPECT_EQ(music, (std::vector<bool>{true, false}));
}

TEST(Panels, BackActsOnTheTopmostPopupOnly) {
    Harness h(3);
    // Pausing opens the pause popup, and the settings then lie on top of it. That gives Back two
    // candidates.
    h.game().Pause(true);
    h.panels().ShowSettingsPanel();
    h.Step();
    h.Back();
    h.Step(8);  // past the 0.1 s close
    EXPECT_FALSE(h.Shown("SettingsPanel"));
    EXPECT_TRUE(h.Shown("PausePanel"));
    // Closing the settings must not resume the game, because the pause popup beneath them is still
    // open. The second Back closes that one and returns to Play.
    EXPECT_EQ(h.game().GameState(), S::Pause);
    h.Back();
    h.Step(8);
    EXPECT_FALSE(h.Shown("PausePanel"));
    EXPECT_EQ(h.game().GameState(), S::Play);

    // The daily bonus outranks the starter pack whichever opened last.
    h.panels().ShowDailyBonusPanel();
    h.panels().ShowStarterPackPanel();
    h.Step();
    h.Back();
    h.Step(8);
    EXPECT_FALSE(h.Shown("DailyBonusPanel"));
    EXPECT_TRUE(h.Shown("StarterPackPanel"));
    h.Back();
    h.Step(8);
    EXPECT_FALSE(h.Shown("StarterPackPanel"));
}

TEST(Panels, AClosingPopupStaysOpenForATenthOfASecond) {
    Harness h(3);
    h.game().Pause(true);
    h.Step();
    h.panels().ClosePausePanel();
    h.Step(5);  // 0.083 s
    EXPECT_TRUE(h.Shown("PausePanel"));
    // Until the delay has run out the popup also keeps its place as the last one opened, so code
    // that asks for the topmost popup still gets the closing one.
    EXPECT_TRUE(h.panels().IsLastOpenedPopup(h.panels().pausePanel));
    // Seven frames in all, about 0.117 s, which is past the 0.1 s delay.
    h.Step(2);
    EXPECT_FALSE(h.Shown("PausePanel"));
}

TEST(Panels, AWarningOutsideAGameLeavesTheStateItFound) {
    // The shop and the warning pause a game; on the home screen and the game-over screen
    // they leave the state alone, so closing them never turns a screen into play.
    for (S st : {S::Start, S::GameOver}) {
        Harness h(3, true, nullptr, Harness::Begin::AsLaunched);
        // The state is set by hand, so GameOver is tested without playing a game to its end.
        h.game().GameState(st);
        h.panels().ShowWarningPanel(WarningTypes::NoInternet);
        EXPECT_EQ(h.game().GameState(), st);
        EXPECT_TRUE(h.Shown("UnhappyIcon"));
        ASSERT_TRUE(h.ClickButton("WarningPanel", "OkButton"));
        h.Step(8);
        EXPECT_EQ(h.game().GameState(), st);
        // The stored state is checked as well as the live one, because a launch goes by the stored
        // one: a stray 1 or 2 there would bring up the welcome-back popup.
        EXPECT_EQ(h.GetInt("GameState"), static_cast<int>(st));
    }
    // The counterpart from a running game: here opening the shop does pause, and closing it has to
    // give Play back.
    Harness h(3);
    h.panels().ShowShopPanel("MainScreen", "AddCoinButton");
    EXPECT_EQ(h.game().GameState(), S::Pause);
    h.panels().CloseShopPanel();
    EXPECT_EQ(h.game().GameState(), S::Play);
}

TEST(Home, TheCoinVideoOfflineSaysWhyInsteadOfNothing) {
    struct Case {
        const char* what;
        bool online, ready;
        bool pressable, warning, video;
    };
    // Offline the button stays pressable, so that a press can explain itself with the warning.
    // Online but without a video it is not pressable, and a press leads to neither a warning nor a
    // video.
    const Case cases[] = {{"online with a video", true, true, true, false, true},
                          {"offline", false, false, true, true, false},
                          {"online without a video", true, false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(3, false);
        // Connection and video are set before the scene loads, so the button has the right
        // condition from its first frame.
        h.device.online = c.online;
        h.fakeSdk.rewardedReady = c.ready;
        h.LoadScene(Harness::Begin::AsLaunched);
        h.Step(2);
        ASSERT_TRUE(h.Shown("HomePanel"));
        auto* button = h.world->Find(names::kCoinVideoButton)->GetComponent<eng::Button>();
        EXPECT_EQ(button->interactable, c.pressable);
        h.fakeSdk.ClearLog();
        // The click has to find the button in the third case too, where it is not interactable;
        // the checks below then show that nothing came of it.
        ASSERT_TRUE(h.ClickButton("CoinVideoButton"));
        h.Step(2);
        EXPECT_EQ(h.Shown("WarningPanel"), c.warning);
        EXPECT_EQ(h.fakeSdk.Count("ShowRewardedVideo()"), c.video ? 1u : 0u);
        EXPECT_EQ(h.game().GameState(), S::Start) << "the warning leaves the home screen as it was";
    }
}

// ------------------------------------------------------------------ the tutorial again

// A launch on what the store held at one moment of another run: a kill then.
std::unique_ptr<Harness> Relaunch(const Harness& killed) {
    auto h = std::make_unique<Harness>(5, false);
    // Takes over the whole store of the other run, unlike Launch, which fills in chosen keys. The
    // source is const, so the run being "killed" can go on afterwards and be relaunched from a
    // later moment.
    h->settings = killed.settings;
    h->LoadScene(Harness::Begin::AsLaunched);
    h->Step(2);
    return h;
}

// The tip overlay being found in the world is taken as the sign that the tutorial runs.
bool TutorialRuns(Harness& h) { return h.world->Find(names::kTipOverlay) != nullptr; }

TEST(TutorialAgain, DuringAGameItAsksFirstAndTheGameLastsUntilTheAdvertIsOver) {
    Harness h(3);
    // Never closed the starter-pack offer: a plain retry would go home.
    h.settings.SetInt("starterPackCloseCounter", 0);
    h.SetBoard(kBoard);
    // The score of 40 is above the best of 30 set next, so a best of 40 later on shows that the
    // game given up for the tutorial still counted.
    h.score().Score(40);
    h.settings.SetInt("best_score", 30);
    ASSERT_TRUE(h.RunUntilIdle());
    h.world->SendApplicationPause(true);  // a short trip away stores the board at rest
    h.world->SendApplicationPause(false);
    ASSERT_EQ(h.GetString("HexGridString"), h.BoardText());
    const std::string board = h.BoardText();
    const int tipStatus = h.GetInt("TipStatus");
    // 3 is the value to watch. Starting the tutorial again sets the key to 0, so as long as it
    // reads 3 the store has not yet given up the game.
    ASSERT_EQ(tipStatus, 3);
    // Walks the player's way: pause, settings, tutorial. The 20 frames after each step, a third of
    // a second, let popups finish opening or closing before the next press.
    auto openTutorial = [&] {
        h.game().Pause(true);
        h.Step(20);
        ASSERT_TRUE(h.ClickButton("PausePanel", "SettingsButton"));
        h.Step(20);
        ASSERT_TRUE(h.ClickButton("SettingsPanel", "TutorialButton"));
        h.Step(20);
    };

    openTutorial();
    ASSERT_TRUE(h.Shown("TutorialConfirm")) << "a game on the board is not given up unasked";
    auto* question =
        h.world->Find(names::kTutorialConfirm)->FindChild("Card")->FindChild("Question")->GetComponent<eng::Text>();
    std::string asked = question->text;
    // The question is broken into lines to fit its card. Turning the breaks into spaces keeps the
    // check independent of where they fall.
    std::replace(asked.begin(), asked.end(), '\n', ' ');
    EXPECT_EQ(asked, "Start the tutorial? This game ends.");
    // The advert belongs to the answer, not to the question, so none may have been asked for yet.
    EXPECT_EQ(h.fakeSdk.Count("ShowInterstitial(RETRY)"), 0u);
    ASSERT_TRUE(h.ClickButton("TutorialConfirm", "KeepPlayingButton"));
    h.Step(20);
    EXPECT_FALSE(h.Shown("TutorialConfirm"));
    EXPECT_TRUE(h.Shown("PausePanel")) << "back to the game, still paused";
    EXPECT_EQ(h.BoardText(), board);
    EXPECT_EQ(h.GetInt("TipStatus"), tipStatus);

    // From here an interstitial stays open until CompleteInterstitial is called. That makes room
    // to relaunch from the store in the middle of the advert.
    h.fakeSdk.manual = true;  // the advert waits for the player
    ASSERT_TRUE(h.ClickButton("PausePanel", "CloseButton"));
    h.Step(20);
    openTutorial();
    ASSERT_TRUE(h.ClickButton("TutorialConfirm", "StartButton"));
    h.Step(20);
    EXPECT_EQ(h.fakeSdk.Count("ShowInterstitial(RETRY)"), 1u);
    {
        SCOPED_TRACE("killed during the advert");
        // The player has agreed, but nothing of the old game may be given up yet: state, board and
        // tip status must all still be resumable.
        auto k = Relaunch(h);
        EXPECT_EQ(k->game().GameState(), S::Pause);
        EXPECT_TRUE(k->Shown("WelcomeBack"));
        EXPECT_EQ(k->BoardText(), board) << "the game as it was";
        EXPECT_EQ(k->GetInt("TipStatus"), tipStatus);
        EXPECT_FALSE(TutorialRuns(*k)) << "no tutorial over the old board";
    }

    // The turning point. Before this call the store holds the old game, after it the game is over
    // and "TipStatus" is 0. There must be no moment with half of each.
    ASSERT_TRUE(h.fakeSdk.CompleteInterstitial());
    {
        SCOPED_TRACE("killed between the advert's end and the reload");
        // No frame has run since the advert ended, so the reload has not happened. A first start
        // ignores a retry request, which is why this launch waits on the home screen instead of
        // playing.
        auto k = Relaunch(h);
        EXPECT_EQ(k->game().GameState(), S::Start) << "the old game is over";
        EXPECT_EQ(k->GetInt("TipStatus"), 0);
        EXPECT_EQ(k->GetInt("best_score"), 40) << "with the best it reached";
    }
    h.Step(4);
    EXPECT_EQ(h.game().GameState(), S::Play) << "the tutorial's game starts at once";
    EXPECT_FALSE(h.Shown("HomePanel"));
    EXPECT_TRUE(TutorialRuns(h));
    // The qualifier is needed: a plain Launch in here would find the helper at the top of the
    // file.
    EXPECT_TRUE(ambrel::Launch(*h.world).isMissionTutorial);
    EXPECT_EQ(h.score().Score(), 0);
    // All 16 rows of 7 columns must be empty, 0 being an empty cell, so no tile of the old board
    // has come along.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(h.number(x, y), 0) << x << "," << y;
    EXPECT_EQ(h.GetInt("best_score"), 40);
}

TEST(TutorialAgain, FromTheHomeScreenItStartsTheTutorialsGameWithoutAsking) {
    Harness h(3, true, nullptr, Harness::Begin::AsLaunched);
    // With no closes counted, an ordinary retry ends on the home screen. The tutorial must reach
    // Play in spite of that.
    h.settings.SetInt("starterPackCloseCounter", 0);
    h.Step(2);
    ASSERT_TRUE(h.Shown("HomePanel"));
    ASSERT_TRUE(h.ClickButton("HomePanel", "SettingsButton"));
    h.Step(20);
    ASSERT_TRUE(h.ClickButton("SettingsPanel", "TutorialButton"));
    h.Step(2);
    EXPECT_FALSE(h.Shown("TutorialConfirm")) << "no game to give up";
    h.Step(6);
    EXPECT_EQ(h.game().GameState(), S::Play);
    EXPECT_TRUE(TutorialRuns(h));
    EXPECT_EQ(h.GetInt("TipStatus"), 0);
}

// ------------------------------------------------------------------ game over

TEST(GameOver, TheReviveIsOfferedFromAThirdOfTheDaysBest) {
    // For a best of 100 the line falls between 34 and 35. A score of 0 with a best of 0 must be
    // refused explicitly, as the division has no usable result.
    EXPECT_TRUE(GameOverManager::ScoreEarnsRevive(35, 100));
    EXPECT_FALSE(GameOverManager::ScoreEarnsRevive(34, 100));
    EXPECT_FALSE(GameOverManager::ScoreEarnsRevive(0, 0)) << "0 / 0 is not a number";
    struct Case {
        int score, best24;
        bool video, used, offered;
    };
    // The first three rows vary the score, the next two take away the video and mark the revive as
    // used. In the last row no best is stored at all, and a score of 50 still earns the offer.
    const Case cases[] = {{35, 100, true, false, true},   {34, 100, true, false, false}, {0, 0, true, false, false},
                          {35, 100, false, false, false}, {35, 100, true, true, false},  {50, 0, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " of " + std::to_string(c.best24));
        Harness h(3);
        h.settings.SetInt("best_score", c.best24);
        // The day's best is stored together with its date. For a best of 0 both keys stay unset,
        // as on a store that has seen no game.
        if (c.best24) {
            h.settings.SetInt("BestScore24", c.best24);
            h.settings.SetString("BestScore24Date", "2026-01-01 00:00:00");
        }
        h.settings.SetInt("ReviveRequested", c.used ? 1 : 0);
        h.fakeSdk.rewardedReady = c.video;
        h.EndGame(c.score);
        EXPECT_EQ(h.Shown("ReviveButton"), c.offered);
        // While the revive is on offer the game still counts as in play; it turns to GameOver when
        // there is no offer to wait for.
        EXPECT_EQ(h.game().GameState(), c.offered ? S::Play : S::GameOver);
        // The failure is reported as soon as the game ends, before the player answers, and the
        // type tells whether an offer was made.
        EXPECT_EQ(h.fakeSdk.LastEvent("missionFailed")->params->Find("failType")->AsText(),
                  c.offered ? "revive" : "noRevive");
    }
}

TEST(GameOver, TheEndReportsHowFullTheSurpriseBoxIs) {
    struct Case {
        int openedAt, score;
        float fill;
    };
    // The rows fit a box that takes 500 points, counted from the score at its last opening: 250 of
    // 500 is 50 percent, and 700 less 500 leaves 200, which is 40 percent.
    const Case cases[] = {{0, 250, 50}, {500, 700, 40}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " with the box opened at " + std::to_string(c.openedAt));
        Harness h(3);
        auto* box = h.world->FindObjectOfType<SurpriseBoxController>(true);
        ASSERT_NE(box, nullptr);
        box->SurpriseBoxScore(c.openedAt);
        h.EndGame(c.score);
        const auto* e = h.fakeSdk.LastEvent("missionFailed");
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->params->Find("surpriseBoxStatus")->AsReal(), c.fill);
    }
}

TEST(GameOver, TapToContinueEndsTheGameOnce) {
    Harness h(3);
    h.EndGame(50);
    ASSERT_TRUE(h.Shown("TapToContinueButton"));
    ASSERT_TRUE(h.ClickButton("TapToContinueButton"));
    EXPECT_EQ(h.game().GameState(), S::GameOver);
    EXPECT_FALSE(h.Shown("ReviveButton"));
    EXPECT_TRUE(h.Shown("RetryButton"));
    h.Step(60 * 7);  // past the end of the countdown it stopped
    // A countdown that kept running after the tap would end the game again and ask for a second
    // FAIL interstitial.
    EXPECT_EQ(h.fakeSdk.Count("ShowInterstitial(FAIL)"), 1u);
}

TEST(GameOver, TheCountdownEndsTheGameOnceAndARevivedGameKeepsItsScore) {
    Harness h(3);
    h.EndGame(50);
    // Six seconds without a press are enough for the countdown to run out and end the game by
    // itself.
    h.Step(60 * 6);
    EXPECT_EQ(h.game().GameState(), S::GameOver);
    EXPECT_EQ(h.fakeSdk.Count("ShowInterstitial(FAIL)"), 1u);

    Harness r(3);
    r.EndGame(60);
    // Half a second in, the offer is still open and its countdown has not run out.
    r.Step(30);
    ASSERT_TRUE(r.ClickButton("ReviveButton"));
    // The start event marks the end of the revive, so the test waits for it instead of assuming
    // how many frames the video and the change to the board take.
    ASSERT_TRUE(r.RunUntil([&] { return StartKind(r) == "revived"; }));
    EXPECT_TRUE(r.game().IsPlay());
    EXPECT_FALSE(r.Shown("GameOverPanel"));
    ASSERT_TRUE(r.RunUntilIdle());
    EXPECT_EQ(r.score().Score(), 60);
    EXPECT_EQ(StartKind(r), "revived");
    // Rows 0 to 5 must be empty afterwards. That room is what lets the revived game go on.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(r.number(x, y), 0) << x << "," << y;
    EXPECT_NE(r.nextGroup(), nullptr);
    // The mark stays set for the rest of this game, which rules out a second offer.
    EXPECT_EQ(r.GetInt("ReviveRequested"), 1);
}

TEST(GameOver, AGameLeftOnItsScreenComesBackToItWithItsReviveAfterTheWelcomeBack) {
    Harness h(3);
    h.EndGame(80);
    ASSERT_TRUE(h.Shown("ReviveButton"));
    h.world->SendApplicationPause(true);  // and the system ends the app in the background
    ASSERT_EQ(h.GetInt("GameState"), 1) << "the game ends only with its screen";
    EXPECT_EQ(h.GetString("HexGroupString"), "") << "no group is on offer; the last one is on the board";

    ::testing::internal::CaptureStderr();
    auto next =
        Launch({{"GameState", 1}, {"LastScore", h.GetInt("LastScore")}},
               {{"HexGridString", h.GetString("HexGridString")}, {"HexGroupString", h.GetString("HexGroupString")}});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a game on its game-over screen is no damaged save";
    EXPECT_EQ(next->game().GameState(), S::Pause);
    EXPECT_TRUE(next->Shown("WelcomeBack"));
    EXPECT_EQ(next->BoardText(), h.BoardText());
    EXPECT_EQ(next->score().Score(), 80);
    // A whole second passes under the welcome-back popup. The restored board is one that has
    // already ended its game, yet the game-over screen has to wait until the player resumes.
    next->Step(60);
    EXPECT_FALSE(next->Shown("GameOverPanel"));

    ASSERT_TRUE(next->ClickButton("WelcomeBack", "ResumeButton"));
    next->Step(10);
    EXPECT_TRUE(next->Shown("GameOverPanel"));
    EXPECT_TRUE(next->Shown("ReviveButton")) << "the revive it had not used is offered again";
    ASSERT_TRUE(next->ClickButton("TapToContinueButton"));
    EXPECT_EQ(next->game().GameState(), S::GameOver);
    // Now that the offer is declined the end is final: 3 goes into the store and the score of 80
    // becomes the best.
    EXPECT_EQ(next->GetInt("GameState"), 3);
    EXPECT_EQ(next->GetInt("best_score"), 80);
}

TEST(GameOver, TheCountUpShowsTheFullScoreAfterHalfASecondAtAnyFrameRate) {
    for (double fps : {24.0, 60.0, 144.0}) {
        SCOPED_TRACE(fps);
        Harness h(3);
        // Without a video there is no offer, so the end goes straight to its final screen.
        h.fakeSdk.rewardedReady = false;
        h.EndGame(1234);
        auto* text = h.world->Find(names::kGameOverScore)->GetComponent<eng::Text>();
        // A quarter of a second is 6, 15 or 36 frames at the three rates. Halfway through, the
        // count should be near 617 of 1234; the bounds of 400 and 800 leave room for the length of
        // a frame.
        int frames = static_cast<int>(0.25 * fps);
        for (int i = 0; i < frames; ++i) h.world->Frame(1.0 / fps);
        int half = std::stoi(text->text);
        EXPECT_GT(half, 400);
        EXPECT_LT(half, 800);
        // Brings the total to 13, 31 or 74 frames, each a little over half a second. The extra
        // frame makes up for the rounding down.
        for (int i = 0; i < static_cast<int>(0.26 * fps) + 1; ++i) h.world->Frame(1.0 / fps);
        EXPECT_EQ(text->text, "1234");
    }
}

TEST(GameOver, ANewBestPopsOnceTheScoreHasCountedUp) {
    struct Case {
        int bestBefore;
        bool storedDuringTheGame;  // the best was already raised by a trip to the background
        int score;
        bool offer;  // a revive is offered first
        bool badge;
    };
    // In the second row the stored best already equals the score when the game ends, and the badge
    // must still appear, so comparing with the stored best at that point would not do. Equalling
    // the best, as 300 over 300 does, is not a new best, and neither is 0 over 0.
    const Case cases[] = {{300, false, 480, false, true},  {300, true, 480, false, true},
                          {300, false, 480, true, true},   {300, false, 300, false, false},
                          {300, false, 200, false, false}, {0, false, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " over a best of " + std::to_string(c.bestBefore) +
                     (c.storedDuringTheGame ? ", stored during the game" : ""));
        Harness h(3, false);
        // Stored before the scene loads, so the game begins with this best.
        h.settings.SetInt("best_score", c.bestBefore);
        h.LoadScene();
        h.fakeSdk.rewardedReady = c.offer;
        if (c.storedDuringTheGame) {
            h.score().Score(c.score);
            h.world->SendApplicationPause(true);
            h.world->SendApplicationPause(false);
            ASSERT_EQ(h.GetInt("best_score"), c.score);
        }
        h.EndGame(c.score);
        // Five frames are about 0.08 s, well inside the half-second count-up. The 40 frames that
        // follow take it to 0.75 s, past its end.
        h.Step(5);
        EXPECT_FALSE(h.Shown("NewBestBadge")) << "not before the count-up reaches it";
        h.Step(40);
        if (c.offer) {
            ASSERT_TRUE(h.Shown("ReviveButton"));
            EXPECT_FALSE(h.Shown("NewBestBadge")) << "where the offer asks, not while it does";
            ASSERT_TRUE(h.ClickButton("TapToContinueButton"));
        }
        EXPECT_EQ(h.Shown("NewBestBadge"), c.badge);
        // The line shows the higher of the two values, so it is right whether or not the best was
        // beaten.
        EXPECT_EQ(h.world->Find(names::kGameOverBestScore)->GetComponent<eng::Text>()->text,
                  "Best Score " + std::to_string(std::max(c.score, c.bestBefore)));
    }
}

TEST(GameOver, HomeLeadsBackToTheHomeScreenOnceTheGameHasEnded) {
    Harness h(3);
    h.EndGame(50);
    ASSERT_TRUE(h.Shown("ReviveButton"));
    EXPECT_FALSE(h.Shown("HomeButton")) << "not while the revive is on offer";
    ASSERT_TRUE(h.ClickButton("TapToContinueButton"));
    ASSERT_TRUE(h.Shown("HomeButton"));
    // Clears the adverts and events of the game's end, so what is found below comes from the press
    // on the home button.
    h.fakeSdk.ClearLog();
    ASSERT_TRUE(h.ClickButton("GameOverPanel", "HomeButton"));
    EXPECT_EQ(h.fakeSdk.Count("ShowInterstitial(BACK_TO_MAIN_MENU)"), 1u);
    h.Step(4);
    EXPECT_TRUE(h.Shown("HomePanel"));
    EXPECT_FALSE(h.Shown("GameOverPanel"));
    EXPECT_EQ(h.game().GameState(), S::Start);
    bool reported = false;
    // Searches the whole log instead of taking the last "uiInteraction", since the press need not
    // be the last one reported.
    for (const auto& e : h.fakeSdk.events)
        if (e.name == "uiInteraction" && e.params && e.params->Find("UIName")->AsText() == "HomeButton")
            reported = reported || e.params->Find("UILocation")->AsText() == "GameOverScreen";
    EXPECT_TRUE(reported) << "the press is reported like the screen's other buttons";
}

TEST(GameOver, EachRemoveAdsButtonAsksTheStoreWithItsOwnScreen) {
    struct Case {
        const char* screen;
        const char* parent;
        const char* button;
    };
    const Case cases[] = {{"HomeScreen", "HomePanel", "RemoveAdsButton"},
                          {"GameOverScreen", "GameOverPanel", "NoAdsButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        bool home = std::string(c.screen) == "HomeScreen";
        auto h =
            std::make_unique<Harness>(3, true, nullptr, home ? Harness::Begin::AsLaunched : Harness::Begin::Playing);
        // The game-over case has to end a game first. With no video ready there is no offer, and
        // the final screen with its buttons comes up at once.
        if (!home) {
            h->fakeSdk.rewardedReady = false;
            h->EndGame(10);
        }
        h->Step();
        ASSERT_TRUE(h->Shown(c.parent));
        h->fakeSdk.ClearLog();
        ASSERT_TRUE(h->ClickButton(c.parent, c.button));
        h->Step(2);
        EXPECT_EQ(h->fakeSdk.Count("Purchase(" + h->fakeSdk.noAdsProduct + ")"), 1u);
        ASSERT_NE(Purchaser::InstanceIn(*h->world), nullptr);
        EXPECT_EQ(Purchaser::InstanceIn(*h->world)->shopSource, c.screen);
        // The type is the same for both screens although the home screen's button object has
        // another name; the source is what tells them apart.
        EXPECT_EQ(Purchaser::InstanceIn(*h->world)->shopSourceType, "NoAdsButton");
    }
}

TEST(GameOver, RetryGoesHomeUntilTheStarterPackHasBeenClosedOnce) {
    struct Case {
        int closes;
        bool fromPause;
        S state;
        std::string kind;
    };
    // Without a close of the starter pack the retry ends on the home screen and no start is
    // reported. After one close it leads into a game, "new" from game over and "restarted" from
    // the pause popup.
    const Case cases[] = {{0, false, S::Start, ""}, {1, false, S::Play, "new"}, {1, true, S::Play, "restarted"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closes) + (c.fromPause ? " from the pause popup" : " from game over"));
        Harness h(3);
        h.settings.SetInt("starterPackCloseCounter", c.closes);
        // Set beforehand so that the last check can tell the two ways apart: a retry that starts a
        // game clears the mark, going home leaves it.
        h.settings.SetInt("ReviveRequested", 1);
        if (c.fromPause) {
            h.game().Pause(true);
            h.Step();
            ASSERT_TRUE(h.ClickButton("PausePanel", "ReplayButton"));
        } else {
            h.fakeSdk.rewardedReady = false;
            h.EndGame(10);
            h.Step();
            ASSERT_TRUE(h.ClickButton("RetryButton"));
        }
        // The first game's own start event is in the log; without clearing it, the case that ends
        // at home could not expect "".
        h.fakeSdk.ClearLog();
        h.Step(4);  // the interstitial answers, the scene reloads
        EXPECT_EQ(h.game().GameState(), c.state);
        EXPECT_EQ(StartKind(h), c.kind);
        EXPECT_EQ(h.GetInt("Retry"), 0);
        EXPECT_EQ(h.GetInt("ReviveRequested"), c.closes ? 0 : 1);
    }
}

}  // namespace
}  // namespace ambrel
