// Prices double after every use, free video uses too: a long game reaches the ceiling and
// stays there, never wrapping round to a price any balance passes.
#include "board/launch_state.h"
#include "tests/powerups/fixture.h"

#include <functional>

#include "engine/counter.h"
#include "platform/headless/headless.h"
#include "powerups/powerup_price.h"

namespace ambrel::test {
namespace {

struct PriceCase {
    const char* key;
    std::function<int(Harness&)> price;
    std::function<void(Harness&)> use;  // one use paid with coins, until it is done
};

TEST(Prices, ADoublingPriceStopsAtTheCeilingAndTheBalanceNeverPassesIt) {
    const PriceCase cases[] = {
        {"HammerPrice", [](Harness& h) { return h.world->FindObjectOfType<HammerController>(true)->Price(); },
         [](Harness& h) {
             ASSERT_TRUE(h.ClickButton("HammerButton"));
             h.Tap(CellAt(2, 11));
         }},
        {"TrashPrice", [](Harness& h) { return h.world->FindObjectOfType<TrashController>(true)->Price(); },
         [](Harness& h) { ASSERT_TRUE(h.ClickButton("ReplaceButton")); }},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.key);
        Harness h(5, false);
        h.settings.SetInt(c.key, 600'000'000);  // a price carried into a resumed game
        h.LoadScene();
        ASSERT_TRUE(h.WaitForGroup());
        h.SetBoard(Harness::Board({"..1....", "", "..2....", "", "..3...."}));
        h.coins().Coin(eng::kCounterCeiling);
        c.use(h);
        ASSERT_TRUE(h.RunUntilIdle());
        h.Step(40);
        EXPECT_EQ(h.coins().Coin(), eng::kCounterCeiling - 600'000'000);
        EXPECT_EQ(c.price(h), eng::kCounterCeiling) << "doubled, it stops at the ceiling";
        // Short of it now: the press pays nothing (the free video is offered instead).
        Launch(*h.world).HammerForRV = Launch(*h.world).TrashForRV = false;
        c.use(h);
        h.Step(60);
        EXPECT_EQ(h.coins().Coin(), eng::kCounterCeiling - 600'000'000);
        EXPECT_EQ(c.price(h), eng::kCounterCeiling);
    }
}

// The price on its own: what a stored value restores to, what a use makes of it, and what
// a quit in the middle of a use stores.
TEST(Prices, APriceRestoresOnceDoublesAndStoresTheValueFromBeforeAUseUnderWay) {
    struct Case {
        const char* what;
        bool stored;
        int storedValue;
        int restored;
        int doubled;
    };
    const Case cases[] = {
        {"nothing stored", false, 0, 20, 40},
        {"a carried price", true, 160, 160, 320},
        {"just under half the ceiling", true, 499'999'999, 499'999'999, 999'999'998},
        {"past half the ceiling saturates", true, 600'000'000, 600'000'000, eng::kCounterCeiling},
        {"at the ceiling it stays", true, eng::kCounterCeiling, eng::kCounterCeiling, eng::kCounterCeiling},
        {"above the ceiling reads as it", true, 2'000'000'000, eng::kCounterCeiling, eng::kCounterCeiling},
        {"below the start reads as the start", true, 3, 20, 40},
        {"a negative price reads as the start", true, -40, 20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::MemorySettings backend;
        eng::Settings settings(&backend);
        if (c.stored) settings.SetInt("HammerPrice", c.storedValue);
        bool videoLeft = true;
        PowerUpPrice price("HammerPrice", videoLeft);
        price.Restore(settings);
        EXPECT_EQ(price.Value(), c.restored);
        EXPECT_EQ(settings.GetInt("HammerPrice"), 20) << "carried over once only";

        price.MarkBeforeUse();
        price.Double();
        EXPECT_EQ(price.Value(), c.doubled);
        price.Store(settings, true);
        EXPECT_EQ(settings.GetInt("HammerPrice"), c.restored) << "a use under way is not in the stored game";
        price.Store(settings, false);
        EXPECT_EQ(settings.GetInt("HammerPrice"), c.doubled);
    }
}

TEST(Prices, TheOneFreeVideoIsSharedAndAUseItPaysForStillDoubles) {
    plat::MemorySettings backend;
    eng::Settings settings(&backend);
    bool videoLeft = true;
    PowerUpPrice first("TrashPrice", videoLeft), later("TrashPrice", videoLeft);
    first.Restore(settings);
    EXPECT_TRUE(first.VideoLeft());
    EXPECT_FALSE(first.OffersVideo(nullptr)) << "no purse, never short";
    first.UseVideo();
    first.Double();
    EXPECT_EQ(first.Value(), 40);
    EXPECT_FALSE(later.VideoLeft()) << "a later scene has no second free video";
    EXPECT_FALSE(videoLeft);

    eng::Text label;
    first.ShowOn(&label, nullptr, nullptr, nullptr);
    EXPECT_EQ(label.text, "40");
}

}  // namespace
}  // namespace ambrel::test
