// A paid purchase is never lost: the game is killed between the store's answer and the
// grant (or between the grant and telling the store), and the next launch grants it once.
// Every launch is a process of its own over one data folder, with the real settings store
// and our stand-in store.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "economy/daily_bonus.h"
#include "economy/purchaser.h"
#include "engine/world.h"
#include "platform/headless/headless.h"
#include "platform/sdk/analytics_log.h"
#include "platform/sdk/stand_in_sdk.h"
#include "platform/sqlite/sqlite_settings.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "scene/scene.h"
#include "tests/game/fake_sdk.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

// Passes everything to the real store, and kills the process right after the transaction
// that writes a purchase's reward.
class KillAfterGrant final : public eng::SettingsBackend {
public:
    explicit KillAfterGrant(eng::SettingsBackend* inner) : inner_(inner) {}
    bool GetInt(const std::string& k, int* out) override { return inner_->GetInt(k, out); }
    bool GetString(const std::string& k, std::string* out) override { return inner_->GetString(k, out); }
    void SetInt(const std::string& k, int v) override { inner_->SetInt(k, v); }
    void SetString(const std::string& k, const std::string& v) override { inner_->SetString(k, v); }
    bool HasKey(const std::string& k) override { return inner_->HasKey(k); }
    void DeleteKey(const std::string& k) override { inner_->DeleteKey(k); }
    void WriteBatch(const std::vector<eng::SettingsWrite>& writes) override {
        inner_->WriteBatch(writes);
        for (const auto& w : writes)
            if (w.key.rfind(Purchaser::PrefsGrantedPurchase, 0) == 0) raise(SIGKILL);
    }

private:
    eng::SettingsBackend* inner_;
};

// One launch of the game over the folder: the scene on the home screen, run a few frames.
struct Launch {
    explicit Launch(const std::string& dir, bool killAfterGrant = false) {
        std::string err;
        store = plat::SqliteSettings::Open(dir, &err);
        if (!store) std::_Exit(10);
        if (killAfterGrant) killer = std::make_unique<KillAfterGrant>(store.get());
        eng::SettingsBackend* settings = killer ? static_cast<eng::SettingsBackend*>(killer.get()) : store.get();
        log = std::make_unique<plat::sdk::AnalyticsLog>(dir, false);
        sdk = std::make_unique<plat::sdk::StandInSdk>(plat::sdk::AdsMode::Instant, plat::sdk::StoreMode::Succeed,
                                                      settings, &device, log.get());
        eng::WorldServices ws;
        ws.settings = settings;
        ws.sound = &sound;
        ws.sdk = sdk.get();
        ws.device = &device;
        ws.analytics = sdk.get();
        world = std::make_unique<eng::World>(ws);
        world->SetScreenSize(720, 1280);
        world->SetSceneBuilder(BuildScene);
        // Today's bonus taken, so nothing but the home screen shows.
        world->settings().SetString(DailyDate::PrefsLastDailyBonusDate,
                                    eng::Dates::Format(world->dates().NowUtc(), DailyDate::DatePattern));
        world->LoadScene();
        Frames(10);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->input().BeginFrame();
            world->Frame(1.0 / 60);
        }
    }
    plat::NullSound sound;
    FakeDevice device;
    std::unique_ptr<plat::SqliteSettings> store;
    std::unique_ptr<KillAfterGrant> killer;
    std::unique_ptr<plat::sdk::AnalyticsLog> log;
    std::unique_ptr<plat::sdk::StandInSdk> sdk;
    std::unique_ptr<eng::World> world;
};

// Runs body in a child process; returns how it ended ("exit N" or "killed").
std::string InChild(const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal";
    return "exit " + std::to_string(WEXITSTATUS(status));
}

struct Stored {
    int coins = -1, undo = -1, purchased = -1;
    std::string pending;
    int recovered = 0;  // "purchaseRecovered" lines in analytics.jsonl
};

// What the folder holds, read after the launches have ended.
Stored Read(const std::string& dir) {
    Stored s;
    auto store = plat::SqliteSettings::Open(dir, nullptr);
    if (!store) return s;
    store->GetInt(CoinManager::CoinKey, &s.coins);
    store->GetInt("undo", &s.undo);
    store->GetInt(Purchaser::PrefsStarterPackPurchased, &s.purchased);
    store->GetString(plat::sdk::StandInSdk::kKeyPending, &s.pending);
    std::ifstream in(fs::path(dir) / "analytics.jsonl");
    for (std::string line; std::getline(in, line);)
        if (line.find("\"purchaseRecovered\"") != std::string::npos) ++s.recovered;
    return s;
}

class KilledPurchase : public ::testing::Test {
protected:
    void SetUp() override {
        dir = (fs::path(::testing::TempDir()) / ("ambrel_kill_" + std::to_string(getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(KilledPurchase, KilledBeforeTheGrantTheNextLaunchGrantsItOnce) {
    // The store answers "bought" and the process dies where the game's grant would run.
    EXPECT_EQ(InChild([&] {
                  Launch game(dir);
                  game.sdk->Purchase(Purchaser::productIDCoinPack5, [](const eng::PurchaseResult&) { raise(SIGKILL); });
                  game.Frames(10);
              }),
              "killed");
    Stored charged = Read(dir);
    EXPECT_EQ(charged.coins, CoinManager::DefaultCoin);
    EXPECT_NE(charged.pending, "");

    EXPECT_EQ(InChild([&] { Launch game(dir); }), "exit 0");
    Stored granted = Read(dir);
    EXPECT_EQ(granted.coins, CoinManager::DefaultCoin + 10000);
    EXPECT_EQ(granted.pending, "");
    EXPECT_EQ(granted.recovered, 1);

    EXPECT_EQ(InChild([&] { Launch game(dir); }), "exit 0");
    Stored again = Read(dir);
    EXPECT_EQ(again.coins, CoinManager::DefaultCoin + 10000);
    EXPECT_EQ(again.recovered, 1);
}

TEST_F(KilledPurchase, KilledAfterTheGrantTheNextLaunchOnlyTellsTheStore) {
    // The reward is written, and the process dies before the store hears of it.
    EXPECT_EQ(InChild([&] {
                  Launch game(dir, true);
                  Purchaser::InstanceIn(*game.world)
                      ->BuyCoinPack(Purchaser::productIDCoinPack5, "HomeScreen", "AddCoinButton");
                  game.Frames(10);
              }),
              "killed");
    Stored charged = Read(dir);
    EXPECT_EQ(charged.coins, CoinManager::DefaultCoin + 10000);
    EXPECT_NE(charged.pending, "");

    EXPECT_EQ(InChild([&] { Launch game(dir); }), "exit 0");
    Stored settled = Read(dir);
    EXPECT_EQ(settled.coins, CoinManager::DefaultCoin + 10000);
    EXPECT_EQ(settled.pending, "");
    EXPECT_EQ(settled.recovered, 1);
}

TEST_F(KilledPurchase, AStarterPackTheStoreOwnsIsGrantedOnceWithItsUndo) {
    // The store keeps the pack as owned, not pending.
    EXPECT_EQ(InChild([&] {
                  Launch game(dir);
                  game.sdk->Purchase(Purchaser::productIDStarterPack,
                                     [](const eng::PurchaseResult&) { raise(SIGKILL); });
                  game.Frames(10);
              }),
              "killed");
    EXPECT_EQ(Read(dir).purchased, -1);
    for (int launch = 0; launch < 2; ++launch) {
        EXPECT_EQ(InChild([&] { Launch game(dir); }), "exit 0");
        Stored s = Read(dir);
        EXPECT_EQ(s.coins, CoinManager::DefaultCoin + 1000);
        EXPECT_EQ(s.undo, 10);
        EXPECT_EQ(s.purchased, 1);
        EXPECT_EQ(s.recovered, 1);
    }
}

}  // namespace
}  // namespace ambrel::test
