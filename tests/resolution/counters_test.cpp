// Counters the game adds to stop at a ceiling, and a stored coin balance the game cannot
// use is said and replaced, never kept or silently swapped.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/counter.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "tests/resolution/fixture.h"

namespace ambrel {
namespace {

// The sum is held between 0 and the ceiling, so 5 - 10 gives 0, and a value already above the
// ceiling is pulled down to it. The INT_MAX and INT_MIN rows would overflow a plain int addition,
// which is undefined behaviour.
TEST(Counters, AddingStopsAtTheCeilingAndAtZero) {
    struct Case {
        int value, amount, sum;
    };
    const Case cases[] = {
        {0, 1, 1},
        {50, 18, 68},
        {eng::kCounterCeiling - 1, 1, eng::kCounterCeiling},
        {eng::kCounterCeiling, 1, eng::kCounterCeiling},
        {INT_MAX, 1, eng::kCounterCeiling},
        {INT_MAX, INT_MAX, eng::kCounterCeiling},
        {5, -10, 0},
        {INT_MIN, -1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::AddToCounter(c.value, c.amount), c.sum) << c.value << " + " << c.amount;
}

struct StoredCoin {
    const char* name;
    bool stored;  // anything under the key at all
    // Picks SetInt with intValue or SetString with textValue; it has no effect when nothing is
    // stored.
    bool asInt;
    int intValue;
    const char* textValue;
    int balance;     // what the game uses
    bool said;       // a line on stderr
    int afterCoins;  // the balance after 18 coins are earned
};

// A number out of range is moved to the nearest limit, so -5 becomes 0 and 18 coins later the
// balance is 18. A value of the wrong type gives the starting 50 instead, even for the text "120",
// and ends at 68.
TEST(CoinBalance, AStoredBalanceTheGameCannotUseIsSaidAndReplaced) {
    const int top = CoinManager::MaxCoin;
    const StoredCoin cases[] = {
        {"nothing stored: a new player", false, true, 0, "", 50, false, 68},
        {"an ordinary balance", true, true, 120, "", 120, false, 138},
        {"an empty purse", true, true, 0, "", 0, false, 18},
        {"the most the game keeps", true, true, top, "", top, false, top},
        {"the largest int", true, true, INT_MAX, "", top, true, top},
        {"negative", true, true, -5, "", 0, true, 18},
        {"minus one is a value, not a gap", true, true, -1, "", 0, true, 18},
        {"text", true, false, 0, "lots", 50, true, 68},
        {"a number written as text", true, false, 0, "120", 50, true, 68},
    };
    for (const StoredCoin& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own harness with the scene not yet loaded, so that the stored value
        // is in place before the game reads it.
        test::Harness h(1, /*loadScene=*/false);
        if (c.stored && c.asInt) h.settings.SetInt(CoinManager::CoinKey, c.intValue);
        if (c.stored && !c.asInt) h.settings.SetString(CoinManager::CoinKey, c.textValue);
        // Capture starts before loading and covers the first frame as well, so a message from
        // either is counted.
        testing::internal::CaptureStderr();
        h.world->LoadScene();
        h.Step();
        EXPECT_EQ(h.coins().Coin(), c.balance);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.said) {
            // Counting newlines checks that the problem is reported exactly once.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("coin balance"), std::string::npos) << err;
            EXPECT_NE(err.find("using " + std::to_string(c.balance)), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        // The replacement is what is stored from now on.
        EXPECT_EQ(h.GetInt(CoinManager::CoinKey, -7), c.balance);
        for (int i = 0; i < 18; ++i) h.coins().IncreaseAndRefresh();
        EXPECT_EQ(h.coins().Coin(), c.afterCoins);
        EXPECT_EQ(h.GetInt(CoinManager::CoinKey, -7), c.afterCoins);
        EXPECT_EQ(h.coins().coinTexts[0]->text, CoinManager::BalanceText(c.afterCoins));
    }
}

// Shortened forms keep three digits and cut off the rest: 999999 shows 999K, not 1.00M. Grouping
// lasts up to 99,999, and a negative balance shows as 0.
TEST(CoinBalance, TheCountersShowEveryDigitGroupedThenShortenWithoutRoundingUp) {
    const struct {
        int coins;
        const char* shown;
    } cases[] = {{0, "0"},           {999, "999"},        {1100, "1,100"},     {10135, "10,135"},
                 {99999, "99,999"},  {100000, "100K"},    {999999, "999K"},    {1000000, "1.00M"},
                 {1234567, "1.23M"}, {12345678, "12.3M"}, {999999999, "999M"}, {-5, "0"}};
    for (const auto& c : cases) EXPECT_EQ(CoinManager::BalanceText(c.coins), c.shown) << c.coins;
    // A longer balance takes a smaller size, never below the smallest.
    EXPECT_EQ(CoinManager::FittedTextSize("0", 148), CoinManager::kTextSize);
    // The second argument stays the same throughout, so the size differs only because of the text.
    EXPECT_LT(CoinManager::FittedTextSize("99,999", 148), CoinManager::FittedTextSize("1,234", 148));
    EXPECT_EQ(CoinManager::FittedTextSize("99,999,999", 148), CoinManager::kSmallestTextSize);
}

// The last Add begins with the balance already at MaxCoin, where adding INT_MAX in plain int
// arithmetic would overflow.
TEST(CoinBalance, SettingItKeepsItWithinZeroAndTheCeiling) {
    test::Harness h;
    h.coins().Coin(-30);
    EXPECT_EQ(h.coins().Coin(), 0);
    h.coins().Coin(INT_MAX);
    EXPECT_EQ(h.coins().Coin(), CoinManager::MaxCoin);
    h.coins().Add(INT_MAX);
    EXPECT_EQ(h.coins().Coin(), CoinManager::MaxCoin);
}

// Starting 3 below the ceiling, adding 9 would pass it by 6. The second round asks for INT_MAX
// first, and the score must still read the ceiling after the addition.
TEST(Score, AddingStopsAtTheCeiling) {
    test::Harness h;
    h.score().Score(eng::kCounterCeiling - 3);
    HexGridManagerTestAccess::AddScore(h.grid(), 9);
    EXPECT_EQ(h.score().Score(), eng::kCounterCeiling);
    h.score().Score(INT_MAX);
    HexGridManagerTestAccess::AddScore(h.grid(), 9);
    EXPECT_EQ(h.score().Score(), eng::kCounterCeiling);
}

}  // namespace
}  // namespace ambrel
