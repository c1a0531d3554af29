// Prices double after every use, free video uses too: a long game reaches the ceiling and
// stays there, never wrapping round to a price any balance passes.
#include "tests/powerups/fixture.h"

#include <functional>

#include "engine/counter.h"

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
        HammerController::HammerForRV = TrashController::TrashForRV = false;
        c.use(h);
        h.Step(60);
        EXPECT_EQ(h.coins().Coin(), eng::kCounterCeiling - 600'000'000);
        EXPECT_EQ(c.price(h), eng::kCounterCeiling);
        HammerController::HammerForRV = TrashController::TrashForRV = true;
    }
}

}  // namespace
}  // namespace ambrel::test
