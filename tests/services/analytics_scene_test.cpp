// What the analytics say as a player meets the game: the last score a game was left with,
// the tutorial flag of a first game, popups counted only when seen, and the home screen's
// video button following the videos' availability.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/scene_names.h"
#include "economy/starter_pack.h"
#include "resolution/score_manager.h"
#include "services/publishing_service.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

using S = GameManager::States;

int UserScore(Harness& h, const std::string& event) {
    const auto* e = h.fakeSdk.LastEvent(event);
    return e ? static_cast<int>(e->params->Find("userScore")->AsInt()) : -1;
}

size_t StarterPackImpressions(Harness& h) {
    size_t n = 0;
    for (const auto& e : h.fakeSdk.events)
        if (e.name == "uiInteraction" && e.params->Find("UIAction")->AsText() == "PopupImpression" &&
            e.params->Find("UIName")->AsText() == "StarterPackPopup")
            ++n;
    return n;
}

// A new game started as a retry does: the reload starts it at once.
void RetryNewGame(Harness& h) {
    h.settings.SetInt("starterPackCloseCounter", 1);
    h.settings.SetInt("Retry", 1);
    h.world->ReloadScene();
    h.Step(2);
    ASSERT_EQ(h.game().GameState(), S::Play);
}

TEST(AnalyticsScene, UserScoreIsTheScoreTheLastGameWasLeftWithNotTheRunningOne) {
    struct Case {
        const char* how;
        std::function<void(Harness&)> leave;
    };
    const Case cases[] = {
        {"a new best on the game-over screen",
         [](Harness& h) {
             h.EndGame(30607);
             ASSERT_TRUE(h.RunUntil([&] { return h.Shown("GameOverPanel"); }, 600, "the game-over screen"));
             h.Step(120);
         }},
        {"the background at rest",
         [](Harness& h) {
             h.score().Score(30607);
             h.world->SendApplicationPause(true);
             h.world->SendApplicationPause(false);
         }},
        {"the background while a chain runs",
         [](Harness& h) {
             h.SetBoard(Harness::Board({"1.1...."}));
             h.SetNextGroup(0, {1, 3, 3});
             h.DragAndRelease({HexGridManager::xStep, 6.0f});
             ASSERT_TRUE(h.grid().Spawnable());
             h.score().Score(30607);
             h.world->SendApplicationPause(true);
             h.world->SendApplicationPause(false);
             ASSERT_TRUE(h.RunUntilIdle());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Harness h(3);
        c.leave(h);
        RetryNewGame(h);
        EXPECT_EQ(UserScore(h, "missionStarted"), 30607) << "the previous game's score, as it was left";
        // The new game rests and is stored at every rest, its running score with it; the
        // reported last score stays the one the player left with.
        h.SetBoard(Harness::Board({"1.1...."}));
        h.SetNextGroup(0, {1, 3, 3});
        h.DragAndRelease({HexGridManager::xStep, 6.0f});
        ASSERT_TRUE(h.RunUntilIdle());
        h.Step(2);
        ASSERT_GT(h.score().Score(), 0);
        EXPECT_EQ(h.GetInt("LastScore"), h.score().Score()) << "a kill still resumes the game where it stood";
        ASSERT_TRUE(h.ClickButton("PauseButton"));
        EXPECT_EQ(UserScore(h, "uiInteraction"), 30607);
    }
}

TEST(AnalyticsScene, TheFirstGameOfANewPlayerIsReportedAsTheTutorial) {
    struct Case {
        int tipStatus;
        bool tutorial;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.tipStatus);
        Harness h(3, false);
        h.settings.SetInt(TipController::KeyTipStatus, c.tipStatus);
        h.LoadScene(Harness::Begin::AsLaunched);
        ASSERT_TRUE(h.ClickButton("PlayButton"));
        const auto* started = h.fakeSdk.LastEvent("missionStarted");
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->params->Find("isTutorial")->AsBool(), c.tutorial);
    }
}

TEST(AnalyticsScene, AStarterPackOfferHiddenBeforeItsFirstFrameIsNotCountedNorStarted) {
    const std::string board = Harness::Board({"1.2.3..", ".4....."});
    struct Case {
        const char* how;
        std::vector<std::pair<std::string, int>> ints;
        std::function<void(Harness&)> then;
    };
    const Case cases[] = {
        {"a launch that resumes a game", {{"GameState", 1}, {"GameCount", 3}}, [](Harness&) {}},
        // Closed with Back only, the offer is due again at every home screen.
        {"a retry after the first game",
         {{"starterPackCloseCounter", 1}},
         [](Harness& h) {
             ASSERT_TRUE(h.ClickButton("PlayButton"));
             h.settings.SetInt("Retry", 1);
             h.world->ReloadScene();
             h.Step(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Harness h(5, false);
        for (auto& [k, v] : c.ints) h.settings.SetInt(k, v);
        h.settings.SetString("HexGridString", board);
        h.settings.SetString("HexGroupString", "4,4,1");
        h.LoadScene(Harness::Begin::AsLaunched);
        c.then(h);
        h.Step(10);
        ASSERT_NE(h.game().GameState(), S::Start);
        EXPECT_FALSE(h.Shown("StarterPackPanel"));
        EXPECT_EQ(StarterPackImpressions(h), 0u);
        EXPECT_FALSE(h.world->settings().HasKey(Countdown::PrefsStarterPackEndTime)) << "the two days start unseen";
        // Back home, the offer is seen: counted once, and its two days begin.
        h.game().GameState(S::Start);
        h.world->ReloadScene();
        h.Step(2);
        EXPECT_TRUE(h.Shown("StarterPackPanel"));
        EXPECT_EQ(StarterPackImpressions(h), 1u);
        EXPECT_TRUE(h.world->settings().HasKey(Countdown::PrefsStarterPackEndTime));
    }
}

TEST(AnalyticsScene, TheHomeScreenFollowsTheVideosAvailability) {
    Harness h(5, false);
    h.fakeSdk.rewardedReady = false;
    h.LoadScene(Harness::Begin::AsLaunched);
    h.Step(2);
    eng::GameObject* button = h.world->Find(names::kCoinVideoButton);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->GetComponent<eng::Button>()->interactable);
    auto impressions = [&] {
        auto names = h.fakeSdk.EventNames();
        return std::count(names.begin(), names.end(), "rvImpression");
    };
    const auto before = impressions();
    // The SDK's word that a video is ready reaches the home screen through the facade.
    h.fakeSdk.rewardedReady = true;
    h.fakeSdk.RewardedVideoReadyChanged.Raise(true);
    EXPECT_TRUE(button->GetComponent<eng::Button>()->interactable);
    EXPECT_EQ(impressions(), before + 1) << "a video now on offer is an impression";
    h.fakeSdk.rewardedReady = false;
    h.fakeSdk.RewardedVideoReadyChanged.Raise(false);
    EXPECT_FALSE(button->GetComponent<eng::Button>()->interactable);
    EXPECT_EQ(impressions(), before + 1);
    // A reload's home screen takes the place of the old one's subscription.
    h.world->ReloadScene();
    h.Step(2);
    EXPECT_EQ(PublishingService::Instance->OnRewardedVideoAvailabilityChanged.size(), 1u);
    EXPECT_EQ(h.fakeSdk.RewardedVideoReadyChanged.size(), 1u);
}

}  // namespace
}  // namespace ambrel::test
