// The captions by the power-ups: each one the first time its control can be used, once
// ever, marked in the store as it appears; one at a time, and none over a popup.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/scene_names.h"
#include "powerups/powerups.h"
#include "powerups/usage_captions.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

const char* const kKeys[] = {"hints/hammer", "hints/replace", "hints/undo", "hints/free", "hints/surpriseBox"};

struct Seen {
    std::vector<std::string> order;  // keys, as they appeared
    std::map<std::string, bool> storedAsItAppeared;
    std::map<std::string, std::string> text;
};

UsageCaptions& Captions(Harness& h) { return *h.world->FindObjectOfType<UsageCaptions>(true); }

// Steps `seconds` of frames and notes each caption that comes up.
Seen Watch(Harness& h, double seconds) {
    Seen seen;
    std::string last;
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        h.Step();
        const std::string& now = Captions(h).Showing();
        if (!now.empty() && now != last) {
            seen.order.push_back(now);
            seen.storedAsItAppeared[now] = h.GetInt(now) == 1;
            if (auto* t = h.world->Find(names::kUsageCaption))
                seen.text[now] = t->FindChild("Text")->GetComponent<eng::Text>()->text;
        }
        last = now;
    }
    return seen;
}

using Captions_ = ::testing::Test;

TEST_F(Captions_, EachShowsOnceByItsControlWhenItCanFirstBeUsed) {
    struct Case {
        const char* name;
        int coins;
        int score;                        // enough fills the surprise box
        std::vector<std::string> preset;  // shown in an earlier launch
        std::vector<std::string> expected;
    } cases[] = {
        {"WithCoins", 500, 0, {}, {"hints/hammer", "hints/replace", "hints/undo"}},
        {"ShortOfCoinsTheVideoIsExplained", 0, 0, {}, {"hints/hammer", "hints/replace", "hints/undo", "hints/free"}},
        {"AFullBox", 500, 600, {}, {"hints/hammer", "hints/replace", "hints/undo", "hints/surpriseBox"}},
        {"SeenInAnEarlierLaunch",
         0,
         600,
         {"hints/hammer", "hints/undo", "hints/free"},
         {"hints/replace", "hints/surpriseBox"}},
        {"AllSeen", 0, 600, {kKeys, kKeys + 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(5, false);
        for (const auto& k : c.preset) h.settings.SetInt(k, 1);
        h.LoadScene();
        ASSERT_TRUE(h.WaitForGroup());
        h.SetBoard(Harness::Board({"2.4.1.3", ".5.6.2."}));
        h.coins().Coin(c.coins);
        if (c.score) h.score().Score(c.score);
        // The undo needs a move to take back.
        h.DragAndRelease({3 * HexGridManager::xStep, 10 * HexGridManager::yStepHalf});
        ASSERT_TRUE(h.RunUntilIdle());
        if (c.score) h.score().Score(c.score);
        Seen seen = Watch(h, 5 * (UsageCaptions::kShowSeconds + UsageCaptions::kGapSeconds) + 2);
        std::vector<std::string> order = seen.order;
        std::sort(order.begin(), order.end());
        std::vector<std::string> want = c.expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(order, want);  // each once
        for (const auto& k : seen.order) {
            EXPECT_TRUE(seen.storedAsItAppeared[k]) << k << " was not stored as it appeared";
            EXPECT_FALSE(seen.text[k].empty()) << k;
        }
        for (const char* k : kKeys) {
            bool shown = std::find(c.preset.begin(), c.preset.end(), k) != c.preset.end() ||
                         std::find(c.expected.begin(), c.expected.end(), k) != c.expected.end();
            EXPECT_EQ(h.GetInt(k), shown ? 1 : 0) << k;
        }
        EXPECT_EQ(Captions(h).Showing(), "");
        EXPECT_FALSE(h.Shown("UsageCaption"));
    }
}

TEST_F(Captions_, NoneComesUpUnderThePausePopupAndOneGoesWhenItOpens) {
    Harness h(5);
    ASSERT_TRUE(h.WaitForGroup());
    h.SetBoard(Harness::Board({"2.4.1.3", ".5.6.2."}));
    h.coins().Coin(500);
    h.game().Pause(true);
    Seen paused = Watch(h, 8);
    EXPECT_TRUE(paused.order.empty());
    EXPECT_EQ(h.GetInt("hints/hammer"), 0);
    h.game().Unpause();
    h.RunUntil([&] { return !Captions(h).Showing().empty(); }, 600, "a caption");
    const std::string first = Captions(h).Showing();
    EXPECT_TRUE(h.Shown("UsageCaption"));
    h.game().Pause(true);
    h.Step(2);
    EXPECT_EQ(Captions(h).Showing(), "");
    EXPECT_FALSE(h.Shown("UsageCaption"));
    EXPECT_EQ(h.GetInt(first), 1);  // it came up: it is not offered again
    h.game().Unpause();
    Seen later = Watch(h, 30);
    EXPECT_EQ(std::count(later.order.begin(), later.order.end(), first), 0);
}

// The game-over screen (its revive offer) covers the board as a popup does.
TEST_F(Captions_, NoneComesUpUnderTheGameOverScreen) {
    Harness h(5);
    ASSERT_TRUE(h.WaitForGroup());
    h.SetBoard(Harness::Board({"2.4.1.3", ".5.6.2."}));
    h.coins().Coin(500);
    h.EndGame(4321);
    Seen over = Watch(h, 8);
    EXPECT_TRUE(over.order.empty());
    EXPECT_EQ(h.GetInt("hints/hammer"), 0) << "not used up unseen";
}

}  // namespace
}  // namespace ambrel::test
