// The daily bonus: once per UTC calendar day, collected, doubled by a video, or closed.
#include "board/scene_names.h"
#include "tests/economy/fixture.h"

namespace ambrel::test {
namespace {

constexpr int64_t kDay = 86400;

class DailyBonus : public Economy {
protected:
    // A scene whose store holds the given last date ("" for none).
    void LoadWithDate(const std::string& stored, int64_t now = kNoon, int bonusIndex = -1) {
        // Clock and date go in through the callback because the popup is already decided when Load
        // returns: the next check asks at once whether it is open.
        Load([&](Harness& hh) {
            hh.clock.now = now;
            // An empty stored argument has to mean a missing key, not a key with an empty text.
            hh.settings.DeleteKey(DailyDate::PrefsLastDailyBonusDate);
            if (!stored.empty()) hh.settings.SetString(DailyDate::PrefsLastDailyBonusDate, stored);
        });
        // The kind is read when the popup is shown, so the index is changed between closing and
        // showing it again. With -1, or when no popup came up, nothing is forced.
        if (bonusIndex >= 0 && Open("DailyBonusPanel")) {
            // Today's kind as a test wants it, shown again.
            panels().CloseDailyBonusPanel();
            h->Step(10);
            h->world->settings().SetInt(DailyDate::PrefsBonusIndex, bonusIndex);
            panels().ShowDailyBonusPanel();
            h->Step(2);
        }
        // Drops the events of the load and of the extra closing above, so that a test sees only
        // what it causes itself.
        h->fakeSdk.ClearLog();
    }
    std::string Stored() { return h->GetString(DailyDate::PrefsLastDailyBonusDate); }
    // The "uiInteraction" events of the popup, as "name/type".
    std::vector<std::string> Clicks() {
        std::vector<std::string> out;
        for (const auto& e : h->fakeSdk.events)
            if (e.name == "uiInteraction") out.push_back(Text(*e.params, "UIName") + "/" + Text(*e.params, "UIType"));
        return out;
    }
};

TEST_F(DailyBonus, OfferedOncePerUtcDay) {
    struct Case {
        const char* what;
        std::string stored;
        bool offered;
    };
    // The stored text has to be compared as a date: as plain text "12/31/2025" would sort after
    // "1/01/2026" and yesterday would look like tomorrow.
    const Case cases[] = {
        {"first start ever", "", true},
        {"yesterday", "12/31/2025", true},
        {"a week ago", "12/25/2025", true},
        {"today", "1/01/2026", false},
        {"tomorrow (clock set back)", "1/02/2026", false},
        // Another build's form, or a hand edit: another day, and today replaces it.
        {"not a date", "2026-01-01", true},
        {"garbage", "yesterday", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadWithDate(c.stored);
        EXPECT_EQ(Open("DailyBonusPanel"), c.offered);
        // The date is taken as soon as the popup is offered. When it is not offered the text stays
        // as it was, even if it lies in the future.
        EXPECT_EQ(Stored(), c.offered ? "1/01/2026" : c.stored);
        if (c.offered) {
            int kind = h->GetInt(DailyDate::PrefsBonusIndex, -1);
            EXPECT_TRUE(kind == 0 || kind == 1) << kind;
        }
    }
}

TEST_F(DailyBonus, DaysAreUtcDates) {
    // 23:59 UTC one day and 00:01 the next are a day apart, whatever the local time says.
    const int64_t lateEvening = 1767225600 + 23 * 3600 + 59 * 60;  // 2026-01-01 23:59 UTC
    Load([&](Harness& hh) {
        hh.clock.now = lateEvening;
        // Local time is 04:59 on the 2nd, yet "1/01/2026" has to be stored.
        hh.clock.offset = 5 * 3600;  // locally it is already the 2nd
        hh.settings.SetString(DailyDate::PrefsLastDailyBonusDate, "12/31/2025");
    });
    EXPECT_TRUE(Open("DailyBonusPanel"));
    EXPECT_EQ(Stored(), "1/01/2026");
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_FALSE(Open("DailyBonusPanel"));
    h->clock.now = lateEvening + 2 * 60;  // 00:01 on the 2nd
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_TRUE(Open("DailyBonusPanel"));
    EXPECT_EQ(Stored(), "1/02/2026");
    // The stored text uses "/" and no leading zero in the month in any locale.
    h->clock.now = 1767225600 + 300 * kDay;  // 2026-10-28
    // Called directly, without a reload: the check itself writes the new date when it returns
    // true.
    EXPECT_TRUE(h->world->Find(names::kCanvas)->GetComponent<DailyDate>()->CheckRangeOfDates());
    EXPECT_EQ(Stored(), "10/28/2026");
}

TEST_F(DailyBonus, CollectingCreditsTheBonusAndSendsCloseThenCollect) {
    struct Case {
        int kind;
        int coins, undo;
        const char* name;
    };
    const Case cases[] = {{0, 25, 0, "25CoinsDailyBonus"}, {1, 0, 2, "2UndoDailyBonus"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWithDate("12/31/2025", kNoon, c.kind);
        ASSERT_TRUE(Open("DailyBonusPanel"));
        // Exactly the child that belongs to the kind is looked up, UndoBonus for 1 and CoinBonus
        // for 0.
        EXPECT_EQ(
            Popup("DailyBonusPanel")->FindChild("Card")->FindChild(c.kind ? "UndoBonus" : "CoinBonus")->activeSelf(),
            true);
        int coins = Coins();
        ASSERT_TRUE(h->ClickButton("CollectButton"));
        h->Step(10);
        EXPECT_EQ(Coins() - coins, c.coins);
        EXPECT_EQ(h->GetInt("undo"), c.undo);
        EXPECT_FALSE(Open("DailyBonusPanel"));
        // One press sends two events, the closing first and the collecting after it, both under
        // the name of the bonus.
        EXPECT_EQ(Clicks(), (std::vector<std::string>{std::string(c.name) + "/CloseButton",
                                                      std::string(c.name) + "/CollectButton"}));
        // The collect event's balance already holds the bonus.
        auto* collect = &h->fakeSdk.events.back();
        // So the coins have to be credited before the collect event is sent. The other order would
        // report the old balance.
        EXPECT_EQ(collect->params->Find("softCurrencyBalance")->AsInt(), Coins());
    }
}

TEST_F(DailyBonus, TheVideoDoublesTheBonusOrLeavesThePopupOpen) {
    struct Case {
        int kind;
        bool ready, succeeds;
        int coins, undo;
        bool open;
        std::vector<std::string> events;
    };
    const std::vector<std::string> watched = {"uiInteraction", "rvClicked", "rvWatched"};
    // Doubled means 2 * 25 = 50 coins or 2 * 2 = 4 undos. A failed or missing video pays nothing,
    // not even the single bonus, and leaves the popup open. An empty event list means the events
    // are not compared in that case.
    const Case cases[] = {
        {0, true, true, 50, 0, false, {}},
        {1, true, true, 0, 4, false, {}},
        {0, true, false, 0, 0, true, watched},  // "rvWatched" goes before the video, even a failed one
        {0, false, true, 0, 0, true, {"uiInteraction"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << c.ready << c.succeeds);
        LoadWithDate("12/31/2025", kNoon, c.kind);
        // Set only after the load, on the SDK of the scene that is now running.
        h->fakeSdk.rewardedReady = c.ready;
        h->fakeSdk.rewardedSucceeds = c.succeeds;
        int coins = Coins();
        ASSERT_TRUE(h->ClickButton("DoubleButton"));
        h->Step(10);
        EXPECT_EQ(Coins() - coins, c.coins);
        EXPECT_EQ(h->GetInt("undo"), c.undo);
        EXPECT_EQ(Open("DailyBonusPanel"), c.open);
        if (!c.events.empty()) {
            EXPECT_EQ(Events(), c.events);
        }
        if (c.open) {
            // After a failed try the button must work again, so the player can ask for the video
            // once more.
            EXPECT_TRUE(h->world->Find(names::kDoubleButton)->GetComponent<eng::Button>()->interactable);
        }
        if (c.ready) {
            // The type names the single bonus, "25CoinsDailyBonus", even when 50 coins are paid.
            EXPECT_EQ(Text(Last("rvWatched"), "rvType"), c.kind ? "2UndoDailyBonus" : "25CoinsDailyBonus");
        }
    }
}

TEST_F(DailyBonus, BackClosesWithoutAnEventAndTheDayStaysTaken) {
    LoadWithDate("12/31/2025");
    ASSERT_TRUE(Open("DailyBonusPanel"));
    Back();
    h->Step(10);
    EXPECT_FALSE(Open("DailyBonusPanel"));
    EXPECT_TRUE(Clicks().empty());
    // The day was used up when the popup opened, not when something was collected. Closing it with
    // Back therefore gives the bonus up, and the reload on the same day does not offer it again.
    EXPECT_EQ(Stored(), "1/01/2026");
    h->world->ReloadScene();
    h->Step(3);
    EXPECT_FALSE(Open("DailyBonusPanel"));
}

}  // namespace
}  // namespace ambrel::test
