// The daily challenge: one game a day from the date alone, kept beside the normal game,
// resumed after a kill, counted once, and its streak across UTC days.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/game_slot.h"
#include "economy/daily_bonus.h"
#include "powerups/undo_controller.h"
#include "session/daily_challenge.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

using S = GameManager::States;
// Checks the daily challenge from its plain date functions up to whole launches. Streak, seed and
// share text are tested by direct calls; the later tests run a Harness as a launch, play groups on
// it and copy its settings into a second Harness to act as a kill and relaunch. GameSlot tells
// which game is current, and the daily's keys carry a "daily/" prefix, so the normal game's keys
// can be checked for staying untouched. Settings, clock and launch date have to be in place before
// LoadScene, which acts on them.
constexpr const char* kDay = "2027-01-02";

TEST(DailyStreak, CountsAcrossUtcDays) {
    struct Case {
        const char* name;
        // A streak holds the last day counted, the current run and the longest run. From {01-01,
        // 3, 5}, playing on 01-02 gives 4 and leaves the longest at 5, while {5, 5} becomes {6,
        // 6}. A gap restarts the run at 1 but keeps the longest. The same day again, an earlier
        // day or an unreadable date changes nothing.
        daily::Streak before;
        const char* played;
        daily::Streak after;
    } cases[] = {
        {"first day", {}, "2027-01-02", {"2027-01-02", 1, 1}},
        {"yesterday", {"2027-01-01", 3, 5}, "2027-01-02", {"2027-01-02", 4, 5}},
        {"beats the longest", {"2027-01-01", 5, 5}, "2027-01-02", {"2027-01-02", 6, 6}},
        {"today again", {"2027-01-02", 4, 5}, "2027-01-02", {"2027-01-02", 4, 5}},
        {"a gap", {"2026-12-30", 4, 5}, "2027-01-02", {"2027-01-02", 1, 5}},
        {"over a month and a year", {"2026-12-31", 2, 2}, "2027-01-01", {"2027-01-01", 3, 3}},
        {"leap day", {"2028-02-28", 1, 1}, "2028-02-29", {"2028-02-29", 2, 2}},
        {"clock moved back", {"2027-01-05", 4, 5}, "2027-01-02", {"2027-01-05", 4, 5}},
        {"not a date", {"2027-01-01", 3, 5}, "2027-1-2", {"2027-01-01", 3, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(daily::CountDay(c.before, c.played), c.after) << c.name;

    // The run is shown while the last day played is today, yesterday or, with the clock moved
    // back, in the future. Two days on, 01-04 against 01-02, it shows as 0 although the stored
    // streak is not changed.
    struct Shown {
        const char* name;
        const char* today;
        int streak;
    } shown[] = {{"played today", "2027-01-02", 4},
                 {"played yesterday", "2027-01-03", 4},
                 {"a day missed", "2027-01-04", 0},
                 {"clock moved back", "2027-01-01", 4}};
    // The longest run differs from the current one, so a mix-up of the two would show as 7.
    const daily::Streak s{"2027-01-02", 4, 7};
    for (const auto& c : shown) EXPECT_EQ(daily::ShownStreak(s, c.today), c.streak) << c.name;
    EXPECT_EQ(daily::ShownStreak({}, "2027-01-02"), 0);
}

TEST(DailySeed, ComesFromTheDateAlone) {
    // The second date is joined at run time, so the seed must depend on the characters and not on
    // where the text is stored.
    EXPECT_EQ(daily::Seed("2027-01-02"), daily::Seed(std::string("2027-01-") + "02"));
    EXPECT_NE(daily::Seed("2027-01-02"), daily::Seed("2027-01-03"));
    // Days are counted from 1970-01-01 as day 0, so stepping a number by one crosses months
    // correctly: 2027-03-01 less one is 2027-02-28.
    EXPECT_EQ(daily::DayNumber("1970-01-02"), 1);
    EXPECT_EQ(daily::DateOfDay(*daily::DayNumber("2027-03-01") - 1), "2027-02-28");
    // Only a real date in the padded year-month-day form is accepted. A missing zero, a 30
    // February or one trailing character yields no number at all.
    for (const char* bad : {"", "2027-13-01", "2027-02-30", "2027-1-02", "02-01-2027", "2027-01-02x"})
        EXPECT_FALSE(daily::DayNumber(bad)) << bad;
}

TEST(DailyShare, SpoilerFreeText) {
    // The share text ends with seven hexagons, one per day, oldest first and ending on the day
    // shared. For 2027-01-02 they run from 12-27, so the filled ones are third (12-29), sixth
    // (01-01) and seventh (01-02).
    const std::vector<daily::DayScore> history = {{"2026-12-29", 10}, {"2027-01-01", 2000}, {"2027-01-02", 3412}};
    EXPECT_EQ(daily::ShareText("2027-01-02", 3412, 9, 2, history),
              "Ambrel daily 2027-01-02 \u00b7 3,412 \u00b7 best tile 9 \u00b7 2 bombs\n"
              "\u2b21\u2b21\u2b22\u2b21\u2b21\u2b22\u2b22");
    EXPECT_EQ(daily::Grouped(1234567), "1,234,567");
    EXPECT_EQ(daily::Grouped(12), "12");
    // A damaged history keeps what reads; the newest day replaces its old score.
    std::string h = daily::AddToHistory("2027-01-01=5,junk,2027-01-02=x", "2027-01-01", 7);
    EXPECT_EQ(h, "2027-01-01=7");
}

using Daily = ::testing::Test;

// A launch with --daily: its first start plays that day's daily.
struct DailyLaunch : Harness {
    // The base is built without its scene so that the date is set before the launch reads it.
    // Passing loadScene as false leaves room to edit the settings first; the test then calls
    // LoadScene itself.
    explicit DailyLaunch(uint64_t seed, bool loadScene = true, const std::string& day = kDay) : Harness(seed, false) {
        Launch(*world).launchDate = day;
        if (loadScene) LoadScene(Begin::AsLaunched);
    }
};

struct Offered {
    std::string shape;
    std::vector<int> numbers;
    bool operator==(const Offered&) const = default;
};

// Plays moves the same way whatever the game: the first column, from the left, where the
// group launches. Returns the groups offered.
std::vector<Offered> PlayFirstFit(Harness& h, int moves) {
    std::vector<Offered> seen;
    for (int m = 0; m < moves && h.game().IsPlay(); ++m) {
        if (!h.RunUntilIdle()) break;
        HexGroup* g = h.nextGroup();
        if (!g) break;
        // Any shape other than Star is recorded as "line".
        Offered o{g->shape == GroupShape::Star ? "star" : "line", {}};
        for (auto* t : g->hexs->children()) o.numbers.push_back(t->GetComponent<Hex>()->HexNumber());
        seen.push_back(o);
        bool launched = false;
        for (int c = 0; c < Board::kColumns && !launched; ++c) {
            h.DragAndRelease({c * HexGridManager::xStep, 7.5f});
            h.Step();
            // A launch shows either as a group under way or, if it has already settled, as a new
            // next group. The old pointer g is only compared here, not followed, since its group
            // may be gone.
            launched = h.grid().Spawnable() || h.nextGroup() != g;
        }
        EXPECT_TRUE(launched) << "move " << m;
    }
    return seen;
}

TEST_F(Daily, SameDateSameGroupsWhateverTheLaunch) {
    // The harness seeds differ widely, so equal groups can only come from the shared date.
    DailyLaunch a(1);
    DailyLaunch b(987654321);
    ASSERT_TRUE(GameSlot::Daily(*a.world));
    ASSERT_TRUE(GameSlot::Daily(*b.world));
    ASSERT_TRUE(a.game().IsPlay());
    auto ga = PlayFirstFit(a, 12);
    auto gb = PlayFirstFit(b, 12);
    // Without this, two runs that both stopped early could match and prove little.
    ASSERT_GE(ga.size(), 12u);
    EXPECT_EQ(ga, gb);
    EXPECT_EQ(a.BoardText(), b.BoardText());
    EXPECT_NE(a.BoardText(), Harness::EmptyBoard());
    // This has the same harness seed as the first launch but another day, so the date alone must
    // change the groups.
    DailyLaunch c(1, true, "2027-01-03");
    EXPECT_NE(PlayFirstFit(c, 12), ga);
    // The daily's start is in the catalogue.
    const auto* started = a.fakeSdk.LastEvent("dailyStarted");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->params->Find("dailyDate")->AsText(), kDay);
}

TEST_F(Daily, KeptBesideTheNormalGameAndResumedAfterAKill) {
    DailyLaunch a(3, false);
    // A normal game stored earlier stays as it is.
    a.settings.SetString(HexGridManager::PrefsHexGridString, "normal board");
    // These values are written before the scene loads and compared again after play, which shows
    // that the daily writes to its own keys.
    a.settings.SetInt(ScoreManager::PrefsLastScore, 77);
    a.LoadScene(Harness::Begin::AsLaunched);
    PlayFirstFit(a, 6);
    ASSERT_TRUE(a.RunUntilIdle());
    a.Step(2);  // the rest is stored
    const std::string board = a.BoardText();
    const int score = a.score().Score();
    ASSERT_GT(score, 0);
    EXPECT_EQ(a.GetString("daily/HexGridString"), board);
    EXPECT_EQ(a.GetString(HexGridManager::PrefsHexGridString), "normal board");
    EXPECT_EQ(a.GetInt(ScoreManager::PrefsLastScore), 77);
    EXPECT_EQ(a.GetInt(GameManager::PrefGameState), 0);

    // Killed: the next launch, on today's date with no --daily, finds the daily and resumes
    // it paused, under welcome back.
    Harness b(4, false);
    // Only the stored settings pass to the second launch, as after a real kill; nothing held in
    // memory by the first one survives.
    b.settings = a.settings;
    b.clock.now = 1798848000 + 3600;  // 2027-01-02 01:00 UTC
    // Today is written as the last bonus date, in the game's own pattern and from the same clock,
    // so the launch finds neither an older date nor none.
    b.settings.SetString(DailyDate::PrefsLastDailyBonusDate,
                         eng::Dates::Format(eng::Dates::FromUnix(b.clock.now), DailyDate::DatePattern));
    b.LoadScene(Harness::Begin::AsLaunched);
    EXPECT_TRUE(GameSlot::Daily(*b.world));
    EXPECT_EQ(b.game().GameState(), S::Pause);
    EXPECT_TRUE(b.Shown("WelcomeBack"));
    EXPECT_EQ(b.BoardText(), board);
    EXPECT_EQ(b.score().Score(), score);
    EXPECT_FALSE(b.Shown("Footer"));  // no power-ups in the daily
    EXPECT_FALSE(b.Shown("HintButton"));

    // Home from the daily: the normal game is current again, the daily waits on its screen.
    b.game().Restart();
    b.Step(3);
    EXPECT_FALSE(GameSlot::Daily(*b.world));
    // No daily game is running now, yet status stays 1, begun but not finished;
    // CountsOnceAndEndsWithItsResult sees it become 2 at the end.
    EXPECT_EQ(b.GetInt("daily/GameState"), 0);
    EXPECT_EQ(b.GetInt("daily/status"), 1);
    // Playing from home now starts the normal game, and the daily's stored board must come through
    // that unchanged.
    b.game().Play();
    b.Step(2);
    EXPECT_TRUE(b.Shown("Footer"));
    EXPECT_EQ(b.GetString("daily/HexGridString"), board);

    // Home again, and the daily's screen takes it up where it was left.
    b.game().Restart();
    b.Step(10);                         // the home screen makes its offers in its first frame up
    if (b.Shown("StarterPackPanel")) {  // the offer home shows first
        ASSERT_TRUE(b.ClickButton("StarterPackPanel", "CloseButton"));
        b.Step(20);
    }
    ASSERT_TRUE(b.ClickButton("DailyButton"));
    b.Step(20);
    ASSERT_TRUE(b.Shown("DailyPanel"));
    b.Step(20);
    ASSERT_TRUE(b.ClickButton("DailyPlayButton"));
    b.Step(20);
    EXPECT_TRUE(GameSlot::Daily(*b.world));
    // Taken up from its own screen the daily goes straight into play, unlike a resume at launch,
    // which waits paused.
    EXPECT_EQ(b.game().GameState(), S::Play);
    EXPECT_EQ(b.BoardText(), board);
    EXPECT_EQ(b.score().Score(), score);
    EXPECT_FALSE(b.Shown("DailyPanel"));
}

TEST_F(Daily, AKillDuringItsLaunchResumesTheDailyWithTheChainRun) {
    DailyLaunch a(3, false);
    a.settings.SetString(HexGridManager::PrefsHexGridString, "normal board");
    a.LoadScene(Harness::Begin::AsLaunched);
    PlayFirstFit(a, 5);
    ASSERT_TRUE(a.RunUntilIdle());
    const std::string atRest = a.BoardText();
    // One more launch, killed as the group flies.
    for (int c = 0; c < Board::kColumns && !a.grid().Spawnable(); ++c)
        a.DragAndRelease({c * HexGridManager::xStep, 7.5f});
    // Still true means the launch has not finished, so the copy of the settings below is taken in
    // the middle of a move.
    ASSERT_TRUE(a.grid().Spawnable());
    // This copy is the kill. The first harness then plays on to rest, and its board and score are
    // what the resumed launch has to reach.
    plat::MemorySettings killed = a.settings;
    EXPECT_TRUE(killed.HasKey("daily/ChainPending"));
    EXPECT_FALSE(killed.HasKey(HexGridManager::PrefsChainPending)) << "the normal game is not touched";
    ASSERT_TRUE(a.RunUntilIdle());
    const std::string board = a.BoardText();
    const int score = a.score().Score();
    // The move must have changed the board, or a resume that dropped it would pass too.
    ASSERT_NE(board, atRest);

    Harness b(4, false);
    b.settings = killed;
    b.clock.now = 1798848000 + 3600;  // 2027-01-02 01:00 UTC
    b.settings.SetString(DailyDate::PrefsLastDailyBonusDate,
                         eng::Dates::Format(eng::Dates::FromUnix(b.clock.now), DailyDate::DatePattern));
    b.LoadScene(Harness::Begin::AsLaunched);
    EXPECT_TRUE(GameSlot::Daily(*b.world));
    EXPECT_EQ(b.game().GameState(), S::Pause);
    // The pending chain runs to its end even though the game is paused under welcome back.
    ASSERT_TRUE(b.RunUntilIdle());
    EXPECT_EQ(b.BoardText(), board);
    EXPECT_EQ(b.score().Score(), score);
    b.Step(2);
    EXPECT_EQ(b.GetString("daily/HexGridString"), board);
    // Once the new rest is stored the mark is cleared; left in place, the next launch would take
    // the chain as still unfinished.
    EXPECT_FALSE(b.settings.HasKey("daily/ChainPending"));
    EXPECT_EQ(b.GetString(HexGridManager::PrefsHexGridString), "normal board");
}

TEST_F(Daily, CountsOnceAndEndsWithItsResult) {
    DailyLaunch h(5);
    ASSERT_TRUE(GameSlot::Daily(*h.world));
    h.EndGame(3412);
    // The daily offers no revive, so an ended game goes on to its result.
    EXPECT_FALSE(h.Shown("ReviveButton"));
    h.Step(60 * 7);
    ASSERT_EQ(h.game().GameState(), S::GameOver);
    EXPECT_EQ(h.GetInt("daily/status"), 2);
    EXPECT_EQ(h.GetInt("daily/best"), 3412);
    EXPECT_EQ(h.GetInt("daily/streak"), 1);
    EXPECT_EQ(h.GetString("daily/history"), std::string(kDay) + "=3412");
    EXPECT_TRUE(h.Shown("DailyPanel"));
    EXPECT_TRUE(h.Shown("DailyShareButton"));
    const auto* finished = h.fakeSdk.LastEvent("dailyFinished");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->params->Find("score")->AsInt(), 3412);
    EXPECT_EQ(finished->params->Find("streak")->AsInt(), 1);
    // The full key list is compared, so a parameter added to or dropped from this event fails
    // here.
    EXPECT_EQ(finished->params->Keys(),
              (std::vector<std::string>{"dailyDate", "score", "skinName", "softCurrencyBalance", "streak", "userLevel",
                                        "userScore", "userXP"}));

    ASSERT_TRUE(h.ClickButton("DailyShareButton"));
    ASSERT_FALSE(h.fakeSdk.shares.empty());
    // rfind with position 0 matches only at the start. The rest of the text, best tile and bombs,
    // depends on how the game went and is left out.
    EXPECT_EQ(h.fakeSdk.shares.back().body.rfind("Ambrel daily 2027-01-02 \u00b7 3,412 \u00b7 best tile ", 0), 0u);

    // Finished: no second try that day, not even by launching it again.
    DailyChallenge* d = DailyChallenge::InstanceIn(*h.world);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Play());
    DailyLaunch again(6, false);
    // The finished day travels with the settings, so although this launch asks for the same date
    // it ends on the home screen with the daily's panel open and the best score kept.
    again.settings = h.settings;
    again.LoadScene(Harness::Begin::AsLaunched);
    EXPECT_FALSE(GameSlot::Daily(*again.world));
    EXPECT_TRUE(again.game().IsStart());
    EXPECT_TRUE(again.Shown("HomePanel"));
    EXPECT_TRUE(again.Shown("DailyPanel"));
    EXPECT_EQ(again.GetInt("daily/best"), 3412);
}

}  // namespace
}  // namespace ambrel::test
