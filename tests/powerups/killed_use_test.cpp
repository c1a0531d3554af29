// A power-up paid for and then killed before its result came to rest: the next launch
// resumes coins, stock, board and group of one moment, never the payment without what it
// bought.
#include "tests/powerups/fixture.h"

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>

namespace ambrel::test {
namespace {

// What the store keeps of a game, as the next launch finds it.
struct Moment {
    int coins = 0, undos = 0;
    std::string board, group;
    bool operator==(const Moment&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Moment& m) {
    return os << "coins " << m.coins << " undos " << m.undos << " group " << m.group << "\n board " << m.board;
}

// A launch on the store as it stood at a kill.
std::unique_ptr<Harness> Relaunch(const plat::MemorySettings& store) {
    auto next = std::make_unique<Harness>(5, false);
    next->settings = store;
    next->LoadScene(Harness::Begin::AsLaunched);
    return next;
}

Moment Resumed(Harness& h) {
    return {h.coins().Coin(), UndoController::UndoQty(*h.world), h.BoardText(), h.grid().GroupText()};
}

struct KillCase {
    const char* what;
    // Uses the power-up and returns once it has been paid for, its result still to come.
    std::function<void(Harness&)> use;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.what; }

class KilledUse : public PowerUpTest, public ::testing::WithParamInterface<KillCase> {
protected:
    Moment Now() { return {Coins(), UndoController::UndoQty(*h.world), h.BoardText(), h.grid().GroupText()}; }
};

TEST_P(KilledUse, ResumesTheMomentBeforeOrAfterNeverThePaymentWithoutTheBoard) {
    // Three tiles in column 2 that merge with nothing, a group that fits anywhere.
    h.SetBoard(Harness::Board({"..1....", "", "..2....", "", "..3...."}));
    h.SetNextGroup(0, {4, 5, 6});
    SetCoins(100);
    h.world->settings().SetInt(UndoController::PrefsUndoQty, 1);
    Launch(5);  // a move to undo
    h.Step(2);
    const Moment before = Now();
    GetParam().use(h);
    const Moment paid = Now();
    ASSERT_NE(paid.coins + paid.undos, before.coins + before.undos) << "the use was paid for";
    const plat::MemorySettings killed = h.settings;
    ASSERT_TRUE(RunUntilSettled());
    h.Step(2);
    const Moment done = Now();
    ASSERT_EQ(done.coins + done.undos, paid.coins + paid.undos);
    const plat::MemorySettings killedAtRest = h.settings;

    // From here on only the launches after the kills play.
    {
        SCOPED_TRACE("killed while its result was on its way");
        auto next = Relaunch(killed);
        ASSERT_EQ(next->game().GameState(), GameManager::States::Pause);
        const Moment resumed = Resumed(*next);
        EXPECT_TRUE(resumed == before || resumed == done)
            << "resumed: " << resumed << "\nbefore: " << before << "\nafter: " << done;
    }
    {
        SCOPED_TRACE("killed once it had come to rest");
        auto next = Relaunch(killedAtRest);
        EXPECT_EQ(Resumed(*next), done);
    }
}

INSTANTIATE_TEST_SUITE_P(Uses, KilledUse,
                         ::testing::Values(KillCase{"hammer",
                                                    [](Harness& h) {
                                                        ASSERT_TRUE(h.ClickButton("HammerButton"));
                                                        h.Tap(CellAt(2, 15));  // the tiles below settle into its place
                                                        h.Step(40);            // the blow has landed, its chain runs
                                                    }},
                                           KillCase{"hammer before the blow lands",
                                                    [](Harness& h) {
                                                        ASSERT_TRUE(h.ClickButton("HammerButton"));
                                                        h.Tap(CellAt(2, 11));
                                                        h.Step(5);
                                                    }},
                                           KillCase{"replace",
                                                    [](Harness& h) {
                                                        const int coins = h.coins().Coin();
                                                        ASSERT_TRUE(h.ClickButton("ReplaceButton"));
                                                        ASSERT_TRUE(
                                                            h.RunUntil([&] { return h.coins().Coin() != coins; }, 600,
                                                                       "the payment"));
                                                        h.Step(2);  // the new group comes 0.2 s after
                                                    }},
                                           KillCase{"undo",
                                                    [](Harness& h) {
                                                        ASSERT_TRUE(h.ClickButton("UndoButton"));
                                                        h.Step(3);  // the group still drops onto the pad
                                                    }}),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                             std::string name;
                             for (const char* c = param.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace ambrel::test

namespace ambrel::test {
namespace {

// Quitting keeps the prices for the resumed game; one quit before a use has come to rest
// resumes from before it, coins given back, and so at the price from before it.
TEST(QuitBeforeRest, ResumesAUseNotYetAtRestAtThePriceFromBeforeIt) {
    struct Case {
        const char* what;
        const char* key;
        std::function<void(Harness&)> use;
    };
    const Case cases[] = {
        {"hammer", HammerController::PrefsHammerPrice,
         [](Harness& h) {
             ASSERT_TRUE(h.ClickButton("HammerButton"));
             h.Tap(CellAt(2, 15));
             h.Step(40);
         }},
        {"replace", TrashController::PrefsTrashPrice,
         [](Harness& h) {
             ASSERT_TRUE(h.ClickButton("ReplaceButton"));
             ASSERT_TRUE(h.RunUntil([&] { return h.coins().Coin() != 100; }, 600, "the payment"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::MemorySettings quit;
        {
            Harness h(5);
            ASSERT_TRUE(h.WaitForGroup());
            h.SetBoard(Harness::Board({"..1....", "", "..2....", "", "..3...."}));
            h.coins().Coin(100);
            h.Step(2);
            c.use(h);
            h.world->SendApplicationQuit();
            quit = h.settings;
        }
        auto next = Relaunch(quit);
        EXPECT_EQ(next->coins().Coin(), 100);
        EXPECT_EQ(next->GetInt(c.key), HammerController::DefaultPrice);
        const int price = std::string(c.key) == HammerController::PrefsHammerPrice
                              ? next->world->FindObjectOfType<HammerController>(true)->Price()
                              : next->world->FindObjectOfType<TrashController>(true)->Price();
        EXPECT_EQ(price, HammerController::DefaultPrice);
    }
}

}  // namespace
}  // namespace ambrel::test
