// The analytics catalogue: every event's name and its keys in insertion order, and the
// values that have a rule of their own.
#include <gtest/gtest.h>

#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

using K = std::vector<std::string>;
using D = DDNAConstants;
namespace an = analytics;

// These five are in alphabetical order, the order in which most rows append them after their own
// keys. mainScreen puts softCurrencyBalance first, so its row spells out the whole list.
const K kCommonFive = {"skinName", "softCurrencyBalance", "userLevel", "userScore", "userXP"};

// Takes the first list by value, so appending works on a copy and the shared kCommonFive stays as
// it is for the next row.
K Plus(K a, const K& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct CatalogueCase {
    // Not unique: uiInteraction has two rows, since a surprise box click adds surpriseBoxStatus to
    // the keys of a plain button click.
    const char* event;
    // A call held back until the loop reaches the row, so that its event lands in a log cleared
    // just before. Calling while the table is built would send all the events at once.
    std::function<void()> send;
    K keys;
};

TEST(AnalyticsCatalogue, EveryEventHasItsNameAndItsKeysInOrder) {
    Harness h;
    const std::vector<CatalogueCase> catalogue = {
        {"clientDevice", [] { an::ClientDevice(); }, {"operatingSystem", "operatingSystemVersion"}},
        {"mainScreen",
         [] { an::MainScreen(); },
         {"softCurrencyBalance", "skinName", "userLevel", "userScore", "userXP"}},
        {"missionStarted",
         [] { an::MissionStarted(false, "new"); },
         {"isTutorial", "missionID", "missionName", "missionStartedType", "skinName", "softCurrencyBalance",
          "undoBalance", "userLevel", "userScore", "userXP"}},
        {"missionAbandoned",
         [] { an::MissionAbandoned(false, 3.5f, "new", 40); },
         {"isTutorial", "missionDuration", "missionID", "missionName", "missionStartedType", "skinName",
          "surpriseBoxStatus", "softCurrencyBalance", "undoBalance", "userLevel", "userScore", "userXP"}},
        {"missionFailed",
         [] { an::MissionFailed(true, false, 3.5f, 40); },
         {"failType", "isTutorial", "missionDuration", "missionID", "missionName", "skinName", "softCurrencyBalance",
          "undoBalance", "surpriseBoxStatus", "userLevel", "userScore", "userXP"}},
        {"levelUp", [] { an::LevelUp(); }, {"levelUpName", "skinName", "userScore"}},
        {"tutorial",
         [] { an::Tutorial("01started", 1, "Intro"); },
         {"step", "tutorialStepiD", "tutorialType", "skinName"}},
        {"uiInteraction", [] { an::ButtonClick(D::ScreenMainScreen, D::ButtonHammer); },
         Plus({"UIAction", "UILocation", "UIName", "UIType"}, kCommonFive)},
        {"uiInteraction", [] { an::SurpriseBoxClick(55); },
         Plus({"UIAction", "UILocation", "UIName", "UIType", "surpriseBoxStatus"}, kCommonFive)},
        {"rvImpression", [] { an::RvImpression(D::PopupCoinShop, D::RvTypeShopCoins); },
         Plus({"rvOrigin", "rvType"}, kCommonFive)},
        {"rvClicked", [] { an::RvClicked(D::ScreenMainScreen, D::RvTypeHammer); },
         Plus({"reviveSecondsLeft", "rvOrigin", "rvType"}, kCommonFive)},
        {"rvWatched", [] { an::RvWatched(D::ScreenMainScreen, D::RvTypeUndo); },
         Plus({"rvOrigin", "rvType", "reviveSecondsLeft"}, kCommonFive)},
        {"powerUpUsed",
         [] { an::PowerUpUsed(D::PowerUpHammer); },
         {"powerUpName", "missionName", "skinName", "softCurrencyBalance", "undoBalance", "userScore"}},
        {"transaction",
         [] { an::Transaction("hammer", 20); },
         {"isInitiator", "missionID", "missionName", "platform", "productID", "productsReceived", "productsSpent",
          "transactionName", "transactionType", "shopSource", "shopSourceType", "skinName", "userLevel", "userScore",
          "userXP"}},
        {"shopEntered", [] { an::ShopEntered(D::ScreenHome, D::ButtonAddCoin); },
         Plus({"hardCurrencyBalance", "shopID", "shopName", "shopSource", "shopSourceType", "shopType"}, kCommonFive)},
        {"shopClicked",
         [] { an::ShopClicked("25coins", 0, D::ScreenHome, D::ButtonAddCoin); },
         {"itemID", "itemPrice", "shopID", "shopName", "shopSource", "shopSourceType", "shopType", "skinName",
          "userLevel", "userScore", "userXP"}},
    };
    for (const auto& c : catalogue) {
        SCOPED_TRACE(c.event);
        // Emptied for each row, so that a size of 1 below proves this one call sent exactly one
        // event.
        h.fakeSdk.ClearLog();
        c.send();
        // Fatal, because the next line indexes the log. A failure here ends the whole test, and
        // the rows after it are not run.
        ASSERT_EQ(h.fakeSdk.events.size(), 1u);
        const auto& e = h.fakeSdk.events[0];
        EXPECT_EQ(e.name, c.event);
        EXPECT_EQ(e.target, 4);
        ASSERT_TRUE(e.params.has_value());
        // Vector equality compares position by position, so the right keys in another order fail
        // too. A new key has to be put in the row at the place where the event inserts it.
        EXPECT_EQ(e.params->Keys(), c.keys);
    }

    // The two that are not a map of keys.
    h.fakeSdk.ClearLog();
    an::GameStarted();
    ASSERT_EQ(h.fakeSdk.events.size(), 1u);
    EXPECT_EQ(h.fakeSdk.events[0].name, "gameStarted");
    EXPECT_FALSE(h.fakeSdk.events[0].params.has_value());  // absent, not empty
    an::GameOver(4321);
    // The log was not cleared after GameStarted, so the one entry is still gameStarted. A game
    // over sent to the SDK as well would make it 2.
    ASSERT_EQ(h.fakeSdk.events.size(), 1u);        // not to the SDK...
    ASSERT_EQ(h.fakeSdk.engineEvents.size(), 1u);  // ...but to the engine's own service
    EXPECT_EQ(h.fakeSdk.engineEvents[0].first, "game_over");
    EXPECT_EQ(h.fakeSdk.engineEvents[0].second, (eng::ParamMap{{"score", 4321}}));
}

// Each test gets a new fixture and so a new harness, and settings stored by one test do not reach
// the next. The helpers look at the newest event, which lets a test send several in turn and check
// each right after sending it.
class CatalogueValues : public ::testing::Test {
protected:
    Harness h;
    // Needs an event with parameters to have been sent, as the optional map is dereferenced
    // directly. After GameStarted, which has no map, it must not be called.
    const eng::ParamMap& Sent() {
        EXPECT_FALSE(h.fakeSdk.events.empty());
        return *h.fakeSdk.events.back().params;
    }
    const eng::ParamValue& Value(const std::string& key) {
        const eng::ParamValue* v = Sent().Find(key);
        EXPECT_NE(v, nullptr) << key;
        // Static, so that the reference returned for an absent key stays valid. The failure is
        // already recorded with the key's name, and the test goes on.
        static const eng::ParamValue none;
        return v ? *v : none;
    }
};

TEST(CatalogueCommonFive, AreReadAtTheMomentOfSending) {
    // With false the harness leaves the scene unloaded, which lets the skin index be stored before
    // the scene starts.
    Harness h(1, false);
    h.settings.SetInt("SelectedSkinIndex", 1);
    h.world->LoadScene();
    h.Step();
    // Stored after the scene is up and has run a frame. The event still reports these numbers, so
    // they cannot be copies taken at loading.
    h.settings.SetInt(CoinManager::CoinKey, 321);
    h.settings.SetInt(ScoreManager::PrefsBestScore, 900);
    h.settings.SetInt(ScoreManager::PrefsLastScore, 450);
    h.settings.SetInt("GameCount", 7);
    an::RvImpression(D::ScreenHome, D::RvType25Coins);
    ASSERT_FALSE(h.fakeSdk.events.empty());
    const eng::ParamMap& m = *h.fakeSdk.events.back().params;
    auto Value = [&](const char* k) { return *m.Find(k); };
    EXPECT_EQ(Value("skinName").AsText(), "Candy");
    EXPECT_EQ(Value("softCurrencyBalance").AsInt(), 321);
    // The names differ from their sources: userLevel is the best score (900), userScore the last
    // score (450) and userXP the number of games (7).
    EXPECT_EQ(Value("userLevel").AsInt(), 900);
    EXPECT_EQ(Value("userScore").AsInt(), 450);
    EXPECT_EQ(Value("userXP").AsInt(), 7);
}

TEST_F(CatalogueValues, MissionValuesComeFromTheGameCountAndTheDurationIsTruncated) {
    h.settings.SetInt("GameCount", 12);
    h.settings.SetInt("undo", 3);
    // 12.9 seconds must come out as 12, where rounding would give 13. The surprise box value keeps
    // its fraction, 37.5, which is why its kind is checked to be Real.
    an::MissionAbandoned(true, 12.9f, "restarted", 37.5f);
    EXPECT_EQ(Value("missionDuration").AsInt(), 12);
    EXPECT_EQ(Value("missionID").AsInt(), 12);
    // The same game count goes out twice, as a number in missionID and as text in missionName.
    EXPECT_EQ(Value("missionName").AsText(), "12");
    EXPECT_TRUE(Value("isTutorial").AsBool());
    EXPECT_EQ(Value("missionStartedType").AsText(), "restarted");
    EXPECT_EQ(Value("undoBalance").AsInt(), 3);
    EXPECT_EQ(Value("surpriseBoxStatus").kind(), eng::ParamValue::Kind::Real);
    EXPECT_FLOAT_EQ(Value("surpriseBoxStatus").AsReal(), 37.5f);
    // The first argument picks failType: false gives noRevive, true gives revive. The duration
    // 0.99 is cut to 0.
    an::MissionFailed(false, 0.99f, false, 0);
    EXPECT_EQ(Value("failType").AsText(), "noRevive");
    EXPECT_EQ(Value("missionDuration").AsInt(), 0);
    an::MissionFailed(true, 1, false, 0);
    EXPECT_EQ(Value("failType").AsText(), "revive");
}

TEST_F(CatalogueValues, ReviveSecondsLeftIsZeroUnlessGiven) {
    // The seconds are left out here, so the default of 0 is sent. The key is still present, as the
    // catalogue's key list for this event requires.
    an::RvClicked(D::ScreenMainScreen, D::RvTypeReplace);
    EXPECT_EQ(Value("reviveSecondsLeft").AsInt(), 0);
    an::RvWatched(D::ScreenGameOver, D::RvTypeRevive, 4);
    EXPECT_EQ(Value("reviveSecondsLeft").AsInt(), 4);
    EXPECT_EQ(Value("rvOrigin").AsText(), "GameOverScreen");
    EXPECT_EQ(Value("rvType").AsText(), "Revive");
}

TEST_F(CatalogueValues, DailyBonusEventsCarryTheKindInUINameAndTheButtonInUIType) {
    for (auto [index, kind] :
         {std::pair{0, "25CoinsDailyBonus"}, std::pair{1, "2UndoDailyBonus"}, std::pair{5, "2UndoDailyBonus"}}) {
        // The kind is worked out from the stored index at the moment of the click, so changing the
        // setting is enough and no scene has to be reloaded between rounds. Indexes 1 and 5 share
        // the same kind.
        h.settings.SetInt("BonusIndex", index);
        an::DailyBonusClick(D::ButtonCollect);
        EXPECT_EQ(Value("UILocation").AsText(), "DailyBonusPopup");
        EXPECT_EQ(Value("UIName").AsText(), kind);
        EXPECT_EQ(Value("UIType").AsText(), "CollectButton");
        EXPECT_EQ(an::DailyBonusKind(), kind);
    }
}

TEST_F(CatalogueValues, TransactionCarriesTheTwoNestedProductLists) {
    an::Transaction("replace", 40);
    EXPECT_TRUE(Value("isInitiator").AsBool());
    EXPECT_EQ(Value("transactionName").AsText(), "Purchasing replace");
    EXPECT_EQ(Value("transactionType").AsText(), "TRADE");
    EXPECT_EQ(Value("shopSource").AsText(), "MainScreen");
    EXPECT_EQ(Value("shopSourceType").AsText(), "ReplaceButton");
    // Comparing the JSON text checks nesting, names and amounts in one go. The amount received is
    // 1 whatever the price; the 40 passed in appears in productsSpent.
    EXPECT_EQ(eng::ToJson(Value("productsReceived").AsMap()),
              R"({"items":[{"item":{"itemAmount":1,"itemName":"NewHexGroup","itemType":"NewHexGroup"}}]})");
    EXPECT_EQ(
        eng::ToJson(Value("productsSpent").AsMap()),
        R"({"virtualCurrencies":[{"virtualCurrency":{"virtualCurrencyAmount":40,"virtualCurrencyName":"Coin","virtualCurrencyType":"COIN"}}]})");
    an::Transaction("hammer", 20);
    EXPECT_EQ(Value("transactionName").AsText(), "Purchasing hammer");
    EXPECT_EQ(Value("shopSourceType").AsText(), "HammerButton");
    // Walks items, first entry, item, itemName. The hammer's product has a name of its own, unlike
    // the NewHexGroup of a replace.
    EXPECT_EQ(
        Value("productsReceived").AsMap().Find("items")->AsList()[0].Find("item")->AsMap().Find("itemName")->AsText(),
        "Hex Removed");
}

TEST_F(CatalogueValues, ShopValues) {
    an::ShopClicked("com.tovrin.ambrel.10kcoins", 24.99f, D::ScreenMainScreen, D::ShopSourceTypeNotEnoughCoins);
    // Prices are rounded to the nearest whole number, unlike mission durations: 24.99 becomes 25
    // and 0.99 becomes 1, where cutting would give 24 and 0.
    EXPECT_EQ(Value("itemPrice").AsInt(), 25);
    // A shop click leaves out the coin balance, although entering the shop reports it with the
    // common five.
    EXPECT_EQ(Sent().Find("softCurrencyBalance"), nullptr);
    an::ShopClicked("com.tovrin.ambrel.100coins", 0.99f, D::ScreenHome, D::ButtonAddCoin);
    EXPECT_EQ(Value("itemPrice").AsInt(), 1);
    an::ShopEntered(D::ScreenMainScreen, D::ShopSourceTypeNotEnoughCoins);
    EXPECT_EQ(Value("hardCurrencyBalance").AsInt(), 0);
    EXPECT_EQ(Value("shopType").AsText(), "CoinShop");
    EXPECT_EQ(Value("shopSourceType").AsText(), "NotEnoughCoins");
}

TEST_F(CatalogueValues, ClientDeviceAndTransactionNameTheRealPlatform) {
    // This build runs on Linux: its figures must not pass for a phone's.
    ASSERT_STREQ(eng::Device::BuildPlatformName(), "LINUX");
    for (const char* device : {"", "ANDROID", "WEB"}) {
        h.device.platform = device;
        // A device that names its platform is reported by that name. An empty name falls back to
        // the build's platform, which the assertion above pins to LINUX.
        const std::string expected = *device ? device : "LINUX";
        an::ClientDevice();
        EXPECT_EQ(Value("operatingSystem").AsText(), expected) << device;
        EXPECT_EQ(Value("operatingSystemVersion").AsText(), "TestOS 1.0");
        an::Transaction("hammer", 20);
        EXPECT_EQ(Value("platform").AsText(), expected) << device;
    }
}

// No scene is loaded, so no facade has been created and Instance is null. The event must still
// arrive once, with target 4 and no parameter map, just as it does through the facade.
TEST(AnalyticsSending, BeforeTheFacadeExistsEventsGoStraightToTheSdkWithTheSameFlags) {
    Harness h(1, false);
    ASSERT_EQ(PublishingService::Instance, nullptr);
    an::GameStarted();
    ASSERT_EQ(h.fakeSdk.events.size(), 1u);
    EXPECT_EQ(h.fakeSdk.events[0].target, 4);
    EXPECT_FALSE(h.fakeSdk.events[0].params.has_value());
}

}  // namespace
}  // namespace ambrel::test
