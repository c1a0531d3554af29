// What a kill, the background or a quit keep of a game: the best score however the game
// is left, a revive from the moment it is granted, and stored numbers the game cannot
// count on read back as numbers it can.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/counter.h"
#include "powerups/powerups.h"
#include "powerups/undo_controller.h"
#include "resolution/score_manager.h"
#include "session/game_manager.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;
using S = GameManager::States;

// A launch on the store as it stood at a kill.
std::unique_ptr<Harness> Relaunch(const plat::MemorySettings& store) {
    auto next = std::make_unique<Harness>(5, false);
    next->settings = store;
    next->LoadScene(Harness::Begin::AsLaunched);
    return next;
}

size_t Sent(Harness& h, const std::string& name) {
    size_t n = 0;
    for (const auto& e : h.fakeSdk.events) n += e.name == name;
    return n;
}

// A game begun with the best at 100, at rest at 98 points on a board with two 1s that the
// group's 1 joins.
std::unique_ptr<Harness> ReadyToBeatTheBest() {
    auto h = std::make_unique<Harness>(3, false);
    h->settings.SetInt(ScoreManager::PrefsBestScore, 100);
    h->LoadScene();
    h->SetBoard(Harness::Board({"1.1...."}));
    h->score().Score(98);
    h->SetNextGroup(0, {1, 3, 3});
    h->Step(2);
    return h;
}

struct LeaveCase {
    const char* how;
    std::function<void(Harness&)> leave;
};

TEST(Saves, ANewBestIsKeptHoweverTheGameIsLeftInTheMiddleOfItsChain) {
    const LeaveCase cases[] = {
        {"background", [](Harness& h) { h.world->SendApplicationPause(true); }},
        {"quit", [](Harness& h) { h.world->SendApplicationQuit(); }},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.how);
        auto game = ReadyToBeatTheBest();
        Harness& h = *game;
        const std::string atRest = h.BoardText();
        h.DragAndRelease({HexGridManager::xStep, 6.0f});
        ASSERT_TRUE(h.RunUntil([&] { return h.score().Score() > 100; }, 600, "the chain to pass the best"));
        ASSERT_TRUE(h.grid().IsChainRunning());
        const int reached = h.score().Score();
        c.leave(h);
        EXPECT_EQ(h.GetInt(ScoreManager::PrefsBestScore), reached);
        EXPECT_EQ(h.GetInt(ScoreManager::PrefsLastScore), 98) << "the score stays with the board at rest";
        EXPECT_NE(h.GetString("HexGridString"), atRest) << "the move is kept from the moment it was let go";
        EXPECT_TRUE(h.settings.HasKey(HexGridManager::PrefsChainPending));

        // Killed now; the next launch's welcome back, then a new game.
        auto next = Relaunch(h.settings);
        ASSERT_TRUE(next->ClickButton("WelcomeBack", "ReplayButton"));
        next->Step(30);
        EXPECT_EQ(next->GetInt(ScoreManager::PrefsBestScore), reached);
    }
}

// A launch whose chain merges twice (the group's 1 joins two 1s, the 2 they make joins two
// 2s) and passes a coin threshold on the way. What a game leaves once every coin has landed.
struct Finished {
    std::string board;
    int score = 0, coins = 0;
    bool operator==(const Finished&) const = default;
};

void PrintTo(const Finished& f, std::ostream* os) { *os << f.board << " score " << f.score << " coins " << f.coins; }

Finished Now(Harness& h) { return {h.BoardText(), h.score().Score(), h.coins().Coin()}; }

// countedMerges: merges a hammer's chain left counted towards the next combo.
std::unique_ptr<Harness> ReadyForAChain(int countedMerges = 0) {
    auto h = std::make_unique<Harness>(3, false);
    h->settings.SetInt(UndoController::PrefsUndoQty, 1);
    h->LoadScene();
    h->SetBoard(Harness::Board({"2.3....", ".2.....", "1.1...."}));
    h->score().Score(95);
    h->combo().MergeCount(countedMerges);
    h->SetNextGroup(0, {1, 3, 3});
    h->Step(2);
    return h;
}

void LaunchTheChain(Harness& h) { h.DragAndRelease({HexGridManager::xStep, 6.0f}); }

struct KillCase {
    const char* when;
    std::function<bool(Harness&)> reached;
};

TEST(Saves, AKillDuringALaunchResumesWithItsChainRunAsItWouldHaveRun) {
    for (int counted : {0, 2}) {
        SCOPED_TRACE("merges counted towards a combo: " + std::to_string(counted));
        Finished unkilled, undone;
        {
            auto game = ReadyForAChain(counted);
            Harness& h = *game;
            LaunchTheChain(h);
            ASSERT_TRUE(h.RunUntilIdle());
            unkilled = Now(h);
            ASSERT_TRUE(h.ClickButton("UndoButton"));
            ASSERT_TRUE(h.RunUntilIdle());
            undone = Now(h);
        }
        if (counted == 0) {
            ASSERT_EQ(unkilled.score, 95 + 3 * 1 + 3 * 2);
            ASSERT_EQ(unkilled.coins, CoinManager::DefaultCoin + 1) << "the chain passes the threshold at 100";
        } else {
            ASSERT_EQ(unkilled.score, 95 + 3 * 1 + 3 * 2 + 2 * ComboMananger::ComboScore) << "both merges make combos";
        }

        const KillCase cases[] = {
            {"as the group flies", [](Harness& h) { return !h.grid().IsChainRunning(); }},
            {"in the first merge", [](Harness& h) { return h.score().Score() > 95; }},
            {"with the threshold coin in flight", [](Harness& h) { return h.coins().CoinsInFlight() > 0; }},
            {"with the threshold coin credited, the chain still running",
             [](Harness& h) { return h.coins().Coin() > CoinManager::DefaultCoin && h.grid().IsChainRunning(); }},
        };
        for (const KillCase& c : cases) {
            SCOPED_TRACE(c.when);
            auto game = ReadyForAChain(counted);
            Harness& h = *game;
            const std::string beforeLaunch = h.BoardText();
            LaunchTheChain(h);
            ASSERT_TRUE(h.RunUntil([&] { return c.reached(h); }, 600, c.when));
            ASSERT_TRUE(h.grid().Spawnable()) << "killed before the chain's end";
            const plat::MemorySettings killed = h.settings;

            auto next = Relaunch(killed);
            EXPECT_EQ(next->game().GameState(), S::Pause);
            EXPECT_TRUE(next->Shown("WelcomeBack"));
            EXPECT_NE(next->BoardText(), beforeLaunch) << "the move is not taken back";
            ASSERT_TRUE(next->RunUntilIdle());
            EXPECT_EQ(Now(*next), unkilled);
            EXPECT_NE(next->grid().GroupText(), "") << "the chain's end offers the next group";
            next->Step(2);
            EXPECT_EQ(next->GetString("HexGridString"), unkilled.board) << "and the game is stored at that rest";
            EXPECT_EQ(next->GetInt(ScoreManager::PrefsLastScore), unkilled.score);
            EXPECT_FALSE(next->settings.HasKey(HexGridManager::PrefsChainPending));

            // The move can still be undone, as it could have been without the kill.
            ASSERT_TRUE(next->ClickButton("WelcomeBack", "ResumeButton"));
            next->Step(10);
            ASSERT_TRUE(next->ClickButton("UndoButton"));
            ASSERT_TRUE(next->RunUntilIdle());
            EXPECT_EQ(Now(*next), undone);
            EXPECT_EQ(next->BoardText(), beforeLaunch);
        }
    }
}

// A launch mark the game cannot read still runs the chain, with its coin threshold and
// combo started afresh, and says so.
TEST(Saves, AnUnreadableLaunchMarkStillRunsTheChain) {
    auto game = ReadyForAChain();
    LaunchTheChain(*game);
    plat::MemorySettings killed = game->settings;
    killed.SetString(HexGridManager::PrefsChainPending, "x");
    testing::internal::CaptureStderr();
    auto next = Relaunch(killed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ChainPending"), std::string::npos) << said;
    ASSERT_TRUE(next->RunUntilIdle());
    EXPECT_EQ(next->score().Score(), 95 + 3 * 1 + 3 * 2);
    EXPECT_NE(next->grid().GroupText(), "");
}

// Killed twice in the same chain: the coins of the first run of it are taken back once, and
// those of the second once more.
TEST(Saves, AChainKilledAgainOnItsResumePaysItsCoinsOnce) {
    Finished unkilled;
    {
        auto game = ReadyForAChain();
        LaunchTheChain(*game);
        ASSERT_TRUE(game->RunUntilIdle());
        unkilled = Now(*game);
    }
    auto game = ReadyForAChain();
    LaunchTheChain(*game);
    const auto coinCredited = [](Harness& h) {
        return h.coins().Coin() > CoinManager::DefaultCoin && h.grid().IsChainRunning();
    };
    ASSERT_TRUE(game->RunUntil([&] { return coinCredited(*game); }, 600, "the coin credited"));
    auto second = Relaunch(game->settings);
    ASSERT_TRUE(second->RunUntil([&] { return coinCredited(*second); }, 600, "the coin credited again"));
    auto third = Relaunch(second->settings);
    ASSERT_TRUE(third->RunUntilIdle());
    EXPECT_EQ(Now(*third), unkilled);
}

TEST(Saves, EveryRestRaisesTheBestAndTheEndStillCountsItAsANewBest) {
    auto game = ReadyToBeatTheBest();
    Harness& h = *game;
    std::vector<int> reported;
    h.score().reportScore = [&](const LeaderboardId&, int score) { reported.push_back(score); };
    h.DragAndRelease({HexGridManager::xStep, 6.0f});
    ASSERT_TRUE(h.RunUntilIdle());
    h.Step(2);
    const int score = h.score().Score();
    ASSERT_GT(score, 100);
    const plat::MemorySettings killedAtRest = h.settings;
    EXPECT_TRUE(reported.empty()) << "a rest tells the leaderboard nothing";

    h.fakeSdk.events.clear();
    h.EndGame(score);
    h.Step(2);
    EXPECT_EQ(Sent(h, "levelUp"), 1u) << "the game beat the best it began with";
    EXPECT_EQ(reported, std::vector<int>{score});
    // Killed at that rest instead: the best is the game's.
    EXPECT_EQ(Relaunch(killedAtRest)->GetInt(ScoreManager::PrefsBestScore), score);
}

TEST(Saves, ARevivedGameIsStoredTheMomentTheReviveIsGranted) {
    Harness h(3);
    h.EndGame(60);
    h.Step(30);
    ASSERT_TRUE(h.ClickButton("ReviveButton"));
    ASSERT_TRUE(h.RunUntil([&] { return h.game().IsPlay() && !h.Shown("GameOverPanel"); }, 600, "the revive"));
    h.Step(3);  // the sweep is on its way
    const plat::MemorySettings killed = h.settings;
    ASSERT_TRUE(h.RunUntilIdle());
    const std::string swept = h.BoardText();

    auto next = Relaunch(killed);
    EXPECT_EQ(next->game().GameState(), S::Pause);
    EXPECT_EQ(next->BoardText(), swept);
    EXPECT_EQ(next->score().Score(), 60);
    EXPECT_EQ(next->GetInt(GameManager::PrefsReviveRequested), 1);
    ASSERT_TRUE(next->ClickButton("WelcomeBack", "ResumeButton"));
    next->Step(30);
    EXPECT_FALSE(next->Shown("GameOverPanel")) << "the revived game plays on";
    EXPECT_NE(next->grid().GroupText(), "");
}

struct StoredNumber {
    const char* key;
    int stored;
    int expected;  // what the game goes on with
    std::function<int(Harness&)> read;
};

TEST(Saves, StoredNumbersOutOfRangeAreSaidAndReadAsNumbersTheGameCanCountOn) {
    const std::string board = Harness::Board({"1.2.3..", ".4....."});
    const auto score = [](Harness& h) { return h.score().Score(); };
    const auto hammer = [](Harness& h) { return h.world->FindObjectOfType<HammerController>(true)->Price(); };
    const auto trash = [](Harness& h) { return h.world->FindObjectOfType<TrashController>(true)->Price(); };
    const StoredNumber cases[] = {
        {"LastScore", INT_MAX, eng::kCounterCeiling, score},
        {"LastScore", -5, 0, score},
        {"HammerPrice", INT_MIN, HammerController::DefaultPrice, hammer},
        {"HammerPrice", 0, HammerController::DefaultPrice, hammer},
        {"TrashPrice", INT_MAX, eng::kCounterCeiling, trash},
    };
    for (const StoredNumber& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        plat::MemorySettings store;
        store.SetInt("GameState", 1);
        store.SetInt("LastScore", 120);
        store.SetString("HexGridString", board);
        store.SetString("HexGroupString", "4,4,1");
        store.SetInt(c.key, c.stored);
        ::testing::internal::CaptureStderr();
        auto h = Relaunch(store);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.read(*h), c.expected);
        EXPECT_NE(err.find(std::string("\"") + c.key + "\""), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Nothing else is lost: the game resumes as stored.
        EXPECT_EQ(h->BoardText(), board);
        EXPECT_EQ(h->grid().GroupText(), "4,4,1");
        ASSERT_TRUE(h->ClickButton("WelcomeBack", "ResumeButton"));
        h->Step(10);
        h->score().Score(eng::AddToCounter(h->score().Score(), 1000));  // more points come
        EXPECT_TRUE(h->RunUntilIdle());
    }
}

}  // namespace
}  // namespace ambrel
