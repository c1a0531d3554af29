// The counters: score and the best scores, the combo counter and its banner, the coin
// balance, coins paid at score thresholds and coins in flight.
#include "board/scene_names.h"
#include "powerups/powerups.h"
#include "services/publishing_service.h"
#include "tests/resolution/fixture.h"

namespace ambrel::test {
namespace {

using Access = HexGridManagerTestAccess;

class ScoreTest : public SceneTest {
protected:
    ScoreManager& sm() { return h.score(); }
    // Gives the text the score manager would store for a moment relative to now; a negative
    // argument lies in the past. The clock's offset is added because stored dates are in local
    // time.
    std::string DateText(int64_t secondsFromNow) {
        return eng::Dates::Format(eng::Dates::FromUnix(h.clock.now + h.clock.offset + secondsFromNow),
                                  ScoreManager::DateFormat);
    }
};

TEST_F(ScoreTest, ScoreIsShownAsItIsSet) {
    sm().Score(1234);
    EXPECT_EQ(sm().Score(), 1234);
    EXPECT_EQ(sm().scoreText->text, "1234");
}

struct BestCase {
    const char* name;
    int storedBest;  // -1: none stored
    int score;
    bool beaten;
};

// ScoreTest already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StoreBest : public ScoreTest, public testing::WithParamInterface<BestCase> {};

TEST_P(StoreBest, TheLastScoreIsAlwaysStoredTheBestOnlyWhenBeatenAndOnlyThenReported) {
    const BestCase& c = GetParam();
    // With -1 the key stays absent, so the code under test has to use its default.
    if (c.storedBest >= 0) h.settings.SetInt(ScoreManager::PrefsBestScore, c.storedBest);
    ASSERT_NE(PublishingService::Instance, nullptr);
    // A new best asks the SDK to open the leaderboard view, with an empty text.
    const size_t reports = h.fakeSdk.Count("ShowLeaderboard()");
    sm().Score(c.score);
    EXPECT_EQ(sm().StoreBestAndLastScore(), c.beaten);
    EXPECT_EQ(sm().LastScore(), c.score);
    EXPECT_EQ(h.GetInt(ScoreManager::PrefsLastScore, -1), c.score);
    // With nothing stored the best reads as 0, which is why max turns -1 into 0.
    EXPECT_EQ(sm().GetBestScore(), c.beaten ? c.score : std::max(c.storedBest, 0));
    // The fake counts calls since its creation, so the test compares against the count taken
    // before storing.
    EXPECT_EQ(h.fakeSdk.Count("ShowLeaderboard()"), reports + (c.beaten ? 1 : 0));
}

// A best must be strictly beaten. 50 against 50 is no new best, and neither is a first game of 0,
// because the missing best counts as 0.
INSTANTIATE_TEST_SUITE_P(Score, StoreBest,
                         testing::Values(BestCase{"FirstGame", -1, 10, true}, BestCase{"FirstGameZero", -1, 0, false},
                                         BestCase{"Equal", 50, 50, false}, BestCase{"Lower", 50, 40, false},
                                         BestCase{"Higher", 50, 51, true}),
                         [](const testing::TestParamInfo<BestCase>& i) { return std::string(i.param.name); });

TEST_F(ScoreTest, DefaultsBeforeAnythingIsStored) {
    EXPECT_EQ(sm().LastScore(), 0);
    EXPECT_EQ(sm().GetBestScore(), 0);
    h.settings.SetInt(ScoreManager::PrefsBestScore, 70);
    EXPECT_EQ(sm().GetBestScore24(), 70) << "the best of the day defaults to the best ever";
}

struct Best24Case {
    const char* name;
    int stored;         // "BestScore24", -1: none
    int64_t storedAgo;  // seconds before now of "BestScore24Date"; -1: none; -2: not a date
    int score;
    int expect;      // "BestScore24" afterwards
    bool dateIsNow;  // whether the date was rewritten with now
};

class StoreBest24 : public ScoreTest, public testing::WithParamInterface<Best24Case> {};

TEST_P(StoreBest24, KeepsTheBestOfTheLastDay) {
    const Best24Case& c = GetParam();
    // The offset makes local time differ from the raw clock by an hour. A date written without it
    // would not match DateText(0).
    h.clock.offset = 3600;  // dates are local
    if (c.stored >= 0) h.settings.SetInt(ScoreManager::PrefsBestScore24, c.stored);
    std::string date = c.storedAgo == -2 ? "not a date" : c.storedAgo >= 0 ? DateText(-c.storedAgo) : "";
    // An unreadable date is really stored, while -1 leaves the key out. An absent key reads back
    // as the empty default, the same text that date holds then.
    if (c.storedAgo != -1) h.settings.SetString(ScoreManager::PrefsBestScore24Date, date);
    sm().Score(c.score);
    sm().StoreBestScore24();
    EXPECT_EQ(sm().GetBestScore24(), c.expect);
    std::string after = h.GetString(ScoreManager::PrefsBestScore24Date, "");
    EXPECT_EQ(after, c.dateIsNow ? DateText(0) : date);
}

INSTANTIATE_TEST_SUITE_P(Score, StoreBest24,
                         testing::Values(Best24Case{"OlderThanADayIsReplaced", 500, 25 * 3600, 300, 300, true},
                                         Best24Case{"OlderThanADayButZeroScoreStoresNothing", 500, 25 * 3600, 0, 500,
                                                    false},
                                         Best24Case{"WithinADayIsKept", 500, 23 * 3600, 300, 500, false},
                                         Best24Case{"WithinADayIsBeaten", 500, 23 * 3600, 600, 600, true},
                                         Best24Case{"ExactlyADayAgoStillCounts", 500, 24 * 3600, 300, 500, false},
                                         Best24Case{"EqualIsNotBeaten", 500, 3600, 500, 500, false},
                                         Best24Case{"NoDateCountsAsOld", 500, -1, 300, 300, true},
                                         Best24Case{"UnreadableDateCountsAsOld", 500, -2, 300, 300, true},
                                         Best24Case{"NothingStored", -1, -1, 120, 120, true}),
                         [](const testing::TestParamInfo<Best24Case>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ combo

TEST_F(ScoreTest, CombosStartAtTheThirdMergeAndCountUntilReset) {
    ComboMananger& combo = h.combo();
    std::vector<bool> made;
    std::vector<int> numbers;
    for (int i = 0; i < 5; ++i) {
        made.push_back(combo.MakeCombo(CellPos(3, 8)));
        numbers.push_back(combo.ComboNumber());
    }
    // The first two merges return false and leave the number at 0. From the third on the number is
    // the merge count minus 2, so five merges give 3 and one banner for each true.
    EXPECT_EQ(made, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(numbers, (std::vector<int>{0, 0, 1, 2, 3}));
    // No frame is stepped in the loop, so none of the banners has had time to expire.
    EXPECT_EQ(Banners().size(), 3u);
    combo.Reset();
    EXPECT_EQ(combo.ComboNumber(), 0);
    EXPECT_FALSE(combo.MakeCombo(CellPos(3, 8))) << "the merge count starts again";
}

TEST_F(ScoreTest, TheBannerReadsComboOrComboXNumber) {
    eng::GameObject* banner = h.world->Instantiate(*h.combo().comboPrefab, h.world->Find(names::kCanvas));
    auto* control = banner->GetComponent<ComboControl>();
    auto* text = banner->GetComponent<eng::Text>();
    for (auto [n, want] : std::vector<std::pair<int, std::string>>{
             {0, "COMBO!"}, {1, "COMBO!"}, {2, "COMBO X2"}, {3, "COMBO X3"}, {12, "COMBO X12"}}) {
        control->SetComboNumber(n);
        EXPECT_EQ(text->text, want) << n;
    }
}

TEST_F(ScoreTest, TheBannerRisesEveryFrameFadesAndIsGoneAfterASecond) {
    // The first two calls return false and the third true, where the || chain stops. Exactly one
    // banner exists afterwards.
    ASSERT_TRUE(h.combo().MakeCombo(CellPos(3, 8)) || h.combo().MakeCombo(CellPos(3, 8)) ||
                h.combo().MakeCombo(CellPos(3, 8)));
    ASSERT_EQ(Banners().size(), 1u);
    // The reference turns false once the object is destroyed, which the last check relies on; a
    // raw pointer could not tell.
    eng::ObjRef banner = Banners()[0];
    auto* text = banner->GetComponent<eng::Text>();
    const float alpha = text->color.a;
    const float y0 = banner->position().y;
    h.Step();
    const float unit = h.world->ui().scaleFactor();
    EXPECT_NEAR(banner->position().y - y0, 2 * unit, 1e-3);
    // This makes 10 frames at 2 scaled units each, hence 20 below. The later steps bring the count
    // to 50, when the banner is still there but paler, and to 61, just past one second.
    h.Step(9);
    EXPECT_NEAR(banner->position().y - y0, 20 * unit, 1e-3) << "per frame, not per second";
    h.Step(40);
    EXPECT_LT(text->color.a, alpha);
    h.Step(11);
    EXPECT_FALSE(banner) << "destroyed a second after it was made";
}

// ------------------------------------------------------------------ coins

TEST_F(ScoreTest, TheFirstReadOfTheBalanceStoresFifty) {
    CoinManager& coins = h.coins();
    EXPECT_EQ(h.GetInt(CoinManager::CoinKey, -1), 50) << "a new player starts with 50";
    EXPECT_EQ(coins.coinTexts[0]->text, "50");
    // Deleting the key brings back the state of a new player. A stored 0 is different: the key
    // exists, so the starting 50 is not given again.
    h.settings.DeleteKey(CoinManager::CoinKey);
    EXPECT_EQ(coins.Coin(), 50);
    EXPECT_EQ(h.GetInt(CoinManager::CoinKey, -1), 50);
    coins.Coin(0);
    EXPECT_EQ(coins.Coin(), 0) << "an empty purse is not refilled";
    coins.Coin(7);
    EXPECT_EQ(coins.coinTexts[0]->text, "7");
}

TEST_F(ScoreTest, EveryChangeOfTheBalanceRefreshesHammerAndReplace) {
    // The mark must be set before the balance changes, as only refreshes after it are reported.
    h.MarkPowerUps();
    h.coins().IncreaseAndRefresh();
    EXPECT_EQ(h.coins().Coin(), 51);
    EXPECT_EQ(h.RefreshedSinceMark(), (Harness::Refreshed{true, true, false, false}));
}

TEST_F(ScoreTest, ACoinIsCreditedWhenItArrivesAboutTwoThirdsOfASecondLater) {
    CoinManager& coins = h.coins();
    const int before = coins.Coin();
    h.MarkPowerUps();
    coins.EarnHex(CellPos(3, 8).xy());
    EXPECT_EQ(coins.CoinsInFlight(), 1);
    ASSERT_EQ(FlyingCoins().size(), 1u);
    eng::ObjRef coin = FlyingCoins()[0];
    EXPECT_TRUE(Near(coin->position(), h.world->camera().WorldToScreenPoint(CellPos(3, 8))));
    h.Step(36);  // 0.6 s
    EXPECT_EQ(coins.Coin(), before);
    EXPECT_FALSE(h.RefreshedSinceMark().hammer);
    h.Step(6);  // 0.7 s
    EXPECT_EQ(coins.Coin(), before + 1);
    EXPECT_EQ(coins.CoinsInFlight(), 0);
    EXPECT_TRUE(h.RefreshedSinceMark().hammer) << "the hammer's price display follows at once";
    EXPECT_TRUE(Near(coin->position(), coins.hexCoinImage->position(), 0.1f));
    h.Step(16);
    EXPECT_FALSE(coin) << "the coin goes 0.25 s after it arrived";
}

TEST_F(ScoreTest, ACoinStillFlyingWhenTheSceneEndsIsNeverCredited) {
    const int before = h.coins().Coin();
    h.coins().EarnHex(CellPos(3, 8).xy());
    // Ten frames leave the coin in mid-flight. The 120 frames after the reload are 2 s, far longer
    // than a flight, so a late credit would show.
    h.Step(10);
    h.world->ReloadScene();
    h.Step(120);
    EXPECT_EQ(h.coins().Coin(), before);
}

TEST_F(ScoreTest, ACoinBurstLaunchesOneCoinEveryFiftiethOfASecond) {
    Access::CallEarnHex(grid(), CellPos(3, 8).xy(), 3);
    std::vector<double> starts;
    // Twelve frames are 0.2 s. That covers launches at 0, 0.05 and 0.1 s and ends before the first
    // coin lands.
    for (int i = 0; i < 12; ++i) {
        for (auto* c : FlyingCoins()) {
            double s = c->GetComponent<CoinAnimControl>()->startTime;
            // The same coin is seen in many frames. Its start time identifies it, since no two
            // coins of the burst start together.
            if (std::find(starts.begin(), starts.end(), s) == starts.end()) starts.push_back(s);
        }
        h.Step();
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[1] - starts[0], 0.05, kSlack);
    EXPECT_NEAR(starts[2] - starts[1], 0.05, kSlack);
}

// One coin per check; a threshold passed twice over is paid by later checks.
TEST_F(ScoreTest, TheThresholdPaysOneCoinPerCheckAndLags) {
    sm().Score(350);
    std::vector<int> inFlight, next;
    for (int i = 0; i < 5; ++i) {
        Access::CheckNextCoinScore(grid(), CellPos(3, 8).xy());
        inFlight.push_back(h.coins().CoinsInFlight());
        next.push_back(grid().NextCoinScore());
    }
    // The thresholds 100, 200 and 300 lie within 350, so the first three checks pay one coin each.
    // The next one is 400, and the last two checks change nothing.
    EXPECT_EQ(inFlight, (std::vector<int>{1, 2, 3, 3, 3}));
    EXPECT_EQ(next, (std::vector<int>{200, 300, 400, 400, 400}));
}

TEST_F(ScoreTest, AMergeFrom95To104PaysOneCoinFromTheTileThatCrossed) {
    SetCells({{2, 3, 3}, {3, 4, 3}, {2, 5, 3}});
    sm().Score(95);
    // The first wave scores both flying tiles at once: 95 + 3 = 98, then 98 + 3 = 101. The
    // anchor's 3 makes 104.
    const int before = h.coins().Coin();
    StartHammerChain();
    // (2, 3) leaves first (98), then (3, 4) crosses 100.
    ASSERT_EQ(FlyingCoins().size(), 1u);
    EXPECT_TRUE(Near(FlyingCoins()[0]->position(), h.world->camera().WorldToScreenPoint(CellPos(3, 4))));
    // The coin is credited on arrival, so the balance can be compared only after its flight.
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(sm().Score(), 104);
    EXPECT_EQ(h.coins().Coin(), before + 1);
    EXPECT_EQ(grid().NextCoinScore(), 200);
}

TEST_F(ScoreTest, ABlastFrom90To200PaysOneCoinAndTheNextCheckPaysTheSecond) {
    // The blast adds 110 in one go, so 90 becomes 200 and reaches two thresholds. One check
    // follows it, which pays for 100 and moves the next threshold to 200.
    SetCells({{3, 14, 10}});
    sm().Score(90);
    const int before = h.coins().Coin();
    StartHammerChain();
    StepUntil([&] { return !FlyingCoins().empty(); });
    // startPos keeps the launch point, so the check does not depend on how far the coin has flown.
    EXPECT_TRUE(Near(FlyingCoins()[0]->GetComponent<CoinAnimControl>()->startPos,
                     h.world->camera().WorldToScreenPoint(CellPos(3, 14))))
        << "paid from the bomb cell";
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(sm().Score(), 200);
    EXPECT_EQ(h.coins().Coin(), before + 1);
    EXPECT_EQ(grid().NextCoinScore(), 200);

    // Three 1s add 3 points. The first check of this merge finds the score past 200, pays the
    // outstanding coin and moves the threshold to 300, which 203 does not reach.
    SetCells({{0, 15, 1}, {0, 13, 1}, {0, 11, 1}});
    StartHammerChain();
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(sm().Score(), 203);
    EXPECT_EQ(h.coins().Coin(), before + 2);
    EXPECT_EQ(grid().NextCoinScore(), 300);
}

}  // namespace
}  // namespace ambrel::test
