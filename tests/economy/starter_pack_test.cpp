// The starter-pack offer: its two-day countdown, closing it, and what closing changes.
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "screens/home_manager.h"
#include "tests/economy/fixture.h"

namespace ambrel::test {
namespace {

using eng::GameObject;

// Checks the offer from its stored end time to the text on the card, with a clock that the tests
// move by hand. The end time and the count of closes live in the settings and outlast a launch,
// while the mark that the offer was shown belongs to one world and is lost with it. The home
// screen decides about the offer as the scene loads, so GameCount and any stored end time have to
// be set in Load's callback. The tests then close the popup in different ways and reload to see
// whether it returns.
TEST(CountdownText, DaysHoursMinutes) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {1 * 86400 + 5 * 3600 + 9 * 60, "1d 05h 09m"},
        {1 * 86400 + 5 * 3600 + 9 * 60 + 59, "1d 05h 09m"},
        {2 * 86400, "2d 00h 00m"},
        {59, "0d 00h 00m"},
        {0, "0d 00h 00m"},
        {-3600, "0d 00h 00m"},
    };
    for (const Case& c : cases) EXPECT_EQ(Countdown::FormatTimeLeft(c.seconds), c.text) << c.seconds;
}

class StarterPack : public Economy {
protected:
    // Works only after Load, since each step of the lookup is used without a null check.
    Countdown& HomeCountdown() {
        // The button may be hidden, so it is reached through the home screen.
        GameObject* button = panels().homePanel->GetComponent<HomeManager>()->starterPackButton;
        return *button->FindChild("Countdown")->GetComponent<Countdown>();
    }
    std::string EndTime() { return h->GetString(Countdown::PrefsStarterPackEndTime); }
};

TEST_F(StarterPack, BeforeTheFirstGameTheOfferHasNotStarted) {
    Load();
    EXPECT_FALSE(Open("StarterPackPanel"));
    EXPECT_TRUE(HomeCountdown().CheckZeroTime());
    // Asking about the countdown before the first game must not store an end time, or the two days
    // would start running before the offer can be seen.
    EXPECT_FALSE(h->world->settings().HasKey(Countdown::PrefsStarterPackEndTime));
}

TEST_F(StarterPack, TheFirstEvaluationAfterAGameStartsTwoDays) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    EXPECT_TRUE(Open("StarterPackPanel"));
    EXPECT_EQ(EndTime(), "2026-01-03T12:00:00Z");
    // With 1 day, 5 hours and 9 minutes left:
    h->clock.now = kNoon + 2 * 86400 - (1 * 86400 + 5 * 3600 + 9 * 60);
    // The text is refreshed in a frame, so moving the clock shows nothing until one has run.
    h->Step();
    auto* timer =
        h->world->Find(names::kStarterPackPanel)->FindChild("Card")->FindChild("Timer")->GetComponent<eng::Text>();
    EXPECT_EQ(timer->text, "1d 05h 09m");
    EXPECT_FALSE(HomeCountdown().CheckZeroTime());
    // The window does not restart: a later scene keeps the stored end.
    h->clock.now = kNoon + 2 * 86400;
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_EQ(EndTime(), "2026-01-03T12:00:00Z");
    // The clock now stands exactly on the stored end: zero seconds left already counts as over.
    EXPECT_TRUE(HomeCountdown().CheckZeroTime());
    EXPECT_FALSE(Open("StarterPackPanel"));
}

TEST_F(StarterPack, AnEndTimeThatDoesNotReadBackEndsTheOffer) {
    Load([](Harness& hh) {
        hh.settings.SetInt("GameCount", 3);
        hh.settings.SetString(Countdown::PrefsStarterPackEndTime, "1/3/2026 12:00:00 PM");
    });
    // The stored text is not in the form the game writes, such as "2026-01-03T12:00:00Z". It is
    // treated as an offer that has ended, and the last check shows it is left as it was, so no new
    // two days begin.
    EXPECT_TRUE(HomeCountdown().CheckZeroTime());
    EXPECT_FALSE(Open("StarterPackPanel"));
    EXPECT_EQ(EndTime(), "1/3/2026 12:00:00 PM");
}

TEST_F(StarterPack, ClosingTwiceCountsTwoAndTheCloseButtonMarksItShown) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    ASSERT_TRUE(Open("StarterPackPanel"));
    ASSERT_TRUE(h->ClickButton("CloseButton"));
    h->Step(10);
    EXPECT_FALSE(Open("StarterPackPanel"));
    EXPECT_TRUE(Launch(*h->world).StarterPackShowed);
    EXPECT_EQ(h->GetInt(StarterPackManager::PrefsStarterPackCloseCounter), 1);
    panels().ShowStarterPackPanel();
    h->Step(2);
    // The back key adds to the same counter as the button, giving 1 + 1 = 2. The shown mark
    // checked below was set by the button earlier.
    Back();
    h->Step(10);
    EXPECT_FALSE(Open("StarterPackPanel"));
    EXPECT_EQ(h->GetInt(StarterPackManager::PrefsStarterPackCloseCounter), 2);
    EXPECT_TRUE(Launch(*h->world).StarterPackShowed);
    // Shown this run: the home screen does not open it by itself again.
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_FALSE(Open("StarterPackPanel"));
    // The mark is not stored: the next launch, on the same store, offers it again.
    Harness next(4, false);
    // Copied before the scene loads, so the new launch decides with the stored counter of 2. The
    // popup opens all the same, because what held it back was the mark of the earlier world.
    next.settings = h->settings;
    next.clock.now = kNoon;
    next.world->LoadScene();
    next.Step(10);
    EXPECT_FALSE(Launch(*next.world).StarterPackShowed);
    EXPECT_NE(next.world->Find(names::kStarterPackPanel), nullptr);
}

TEST_F(StarterPack, BackOnlyLetsTheHomeScreenOfferItAgain) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    ASSERT_TRUE(Open("StarterPackPanel"));
    h->fakeSdk.ClearLog();
    Back();
    h->Step(10);
    EXPECT_FALSE(Open("StarterPackPanel"));
    // Back counts as a close but does not set the mark, which is why the reload below brings the
    // popup up again within the same launch.
    EXPECT_FALSE(Launch(*h->world).StarterPackShowed);
    EXPECT_EQ(h->GetInt(StarterPackManager::PrefsStarterPackCloseCounter), 1);
    EXPECT_TRUE(Events().empty() || Events() == std::vector<std::string>{"mainScreen"});
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_TRUE(Open("StarterPackPanel"));
}

TEST_F(StarterPack, UntilTheOfferIsClosedOnceARetryGoesBackToTheHomeScreen) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    struct Case {
        int closes;
        bool playing;
    };
    // Both cases run in one world, the second starting from the home screen where the first retry
    // ended. With 0 closes a retry leads home; with 1 it goes straight into a new game.
    for (Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.closes);
        h->settings.SetInt(StarterPackManager::PrefsStarterPackCloseCounter, c.closes);
        GameManager::InstanceIn(*h->world)->Play();
        h->Step();
        GameManager::InstanceIn(*h->world)->Retry(false);
        h->Step(10);  // the advert's answer, then the reload
        EXPECT_EQ(GameManager::InstanceIn(*h->world)->IsPlay(), c.playing);
        EXPECT_EQ(GameManager::InstanceIn(*h->world)->IsStart(), !c.playing);
    }
}

}  // namespace
}  // namespace ambrel::test
