// The store products and their purchases, the coin shop, and a purchase that a kill
// interrupted.
#include <algorithm>

#include "board/scene_names.h"
#include "economy/purchase_toast.h"
#include "services/publishing_service.h"
#include "tests/economy/fixture.h"

namespace ambrel::test {
namespace {

// Drives purchases through a headless game with a fake store, and judges them by the stored coin
// balance, the log of store calls and the analytics events. The shop tests call Load, set the fake
// store's or device's switches, open the shop, click a button by name and step frames until the
// answer has been handled. Load builds a new Harness, so a switch set before it would be lost. The
// interrupted purchase is made in one Harness and carried as plain state into a second, whose
// scene load has to settle it.
TEST(Catalogue, TheSevenProductsInTheirOrder) {
    struct Row {
        const char *id, *name, *type;
        int amount;
        float price;
    };
    const Row rows[] = {
        {"com.tovrin.ambrel.noads", "NoAds", "NoAds", 1, 1.99f},
        {"com.tovrin.ambrel.starter", "StarterPack", "StarterPack", 1000, 4.99f},
        {"com.tovrin.ambrel.100coins", "CoinPack1", "Coin", 100, 0.99f},
        {"com.tovrin.ambrel.300coins", "CoinPack2", "Coin", 300, 1.99f},
        {"com.tovrin.ambrel.1000coins", "CoinPack3", "Coin", 1000, 4.99f},
        {"com.tovrin.ambrel.3000coins", "CoinPack4", "Coin", 3000, 9.99f},
        {"com.tovrin.ambrel.10kcoins", "CoinPack5", "Coin", 10000, 24.99f},
    };
    const auto& items = Purchaser::Items();
    // An assert rather than an expect, because the loop indexes rows by the catalogue's size and a
    // longer catalogue would read past the table's end.
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(items[i].id, rows[i].id);
        EXPECT_EQ(items[i].name, rows[i].name);
        EXPECT_EQ(items[i].type, rows[i].type);
        EXPECT_EQ(items[i].amount, rows[i].amount);
        EXPECT_FLOAT_EQ(items[i].price, rows[i].price);
        // Compares addresses: Item has to return the very entry of the shared list, not a copy of
        // it. An unknown id gives null, as the last check shows.
        EXPECT_EQ(Purchaser::Item(rows[i].id), &items[i]);
    }
    EXPECT_EQ(Purchaser::Item("com.tovrin.ambrel.other"), nullptr);
}

class Shopping : public Economy {
protected:
    // The source given here is what the shop later repeats as shopSource in its own events, so
    // tests that read that field depend on the default. Needs Load first, as it reaches the panels
    // through the loaded scene.
    void OpenShop(const char* source = "HomeScreen") {
        panels().ShowShopPanel(source, "AddCoinButton");
        h->Step(2);
    }
};

TEST_F(Shopping, EachPackAddsExactlyItsCoinsAndTheShopStaysOpen) {
    struct Case {
        const char* button;
        const char* id;
        int coins;
        // The whole number expected in the event's itemPrice, next to the catalogue's fractional
        // price: 0.99 is sent as 1, 4.99 as 5 and 24.99 as 25.
        int priceSent;
    };
    const Case cases[] = {
        {"CoinPack1Button", "com.tovrin.ambrel.100coins", 100, 1},
        {"CoinPack2Button", "com.tovrin.ambrel.300coins", 300, 2},
        {"CoinPack3Button", "com.tovrin.ambrel.1000coins", 1000, 5},
        {"CoinPack4Button", "com.tovrin.ambrel.3000coins", 3000, 10},
        {"CoinPack5Button", "com.tovrin.ambrel.10kcoins", 10000, 25},
    };
    // One load serves all five packs, so the balance keeps growing, by 14,400 in the end. That is
    // why each turn measures against its own starting balance.
    Load();
    OpenShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Cleared on each turn so that the event read below comes from this click and not from an
        // earlier pack.
        h->fakeSdk.ClearLog();
        int before = Coins();
        ASSERT_TRUE(h->ClickButton(c.button));
        h->Step(3);
        EXPECT_EQ(Coins() - before, c.coins);
        EXPECT_TRUE(Open("ShopPanel"));
        EXPECT_EQ(h->fakeSdk.Count(std::string("Purchase(") + c.id + ")"), 1u);
        EXPECT_TRUE(h->fakeSdk.pending.empty());  // granted and confirmed
        const eng::ParamMap& clicked = Last("shopClicked");
        EXPECT_EQ(Text(clicked, "itemID"), c.id);
        EXPECT_EQ(clicked.Find("itemPrice")->AsInt(), c.priceSent);
        EXPECT_EQ(Text(clicked, "shopSource"), "HomeScreen");
        // Find returns null for a parameter that was not sent; the event must leave the balance
        // out altogether, not send it as zero.
        EXPECT_EQ(clicked.Find("softCurrencyBalance"), nullptr);
    }
    // The balance on screen follows.
    EXPECT_EQ(h->world->Find(names::kCoin)->GetComponent<CoinManager>()->Coin(), Coins());
}

// The cases sit on the edges of the rule: the singular for exactly 1, no comma at 100, the first
// comma at 1,000, and two commas at 999,999,999.
TEST(PurchaseToast, SaysTheAmountWithItsThousandsGrouped) {
    const std::pair<int, const char*> cases[] = {{1, "+1 coin"},
                                                 {100, "+100 coins"},
                                                 {1000, "+1,000 coins"},
                                                 {10000, "+10,000 coins"},
                                                 {999999999, "+999,999,999 coins"}};
    for (const auto& [coins, caption] : cases) EXPECT_EQ(PurchaseToast::Caption(coins), caption);
}

// The reward is stored when the purchase is granted and the flying coins are only a picture of it.
// The balance is therefore compared once more after the toast has gone, when a second payment by
// the animation would show as 20,000.
TEST_F(Shopping, ABoughtPackIsThankedAndItsCoinsFlyToTheCounterWithoutPayingTwice) {
    Load();
    OpenShop();
    const int before = Coins();
    ASSERT_TRUE(h->ClickButton("CoinPack5Button"));
    h->Step(3);
    ASSERT_TRUE(Open("PurchaseToast"));
    eng::GameObject* toast = h->world->Find(names::kPurchaseToast);
    EXPECT_EQ(toast->FindChild("Text")->GetComponent<eng::Text>()->text, "+10,000 coins");
    int flying = 0;
    // Adds one for each child whose name matches, the comparison counting as 0 or 1. The "(Clone)"
    // suffix is what the engine appends to the name of an object instantiated from a template.
    for (auto* c : toast->children()) flying += c->name() == "FlyingCoin(Clone)";
    EXPECT_EQ(flying, PurchaseToast::kCoins);
    EXPECT_TRUE(Open("ShopPanel")) << "over the shop, which stays open";
    // The toast's life turned into frames at 60 a second, cut to a whole number, with five more
    // frames so that its removal has happened as well.
    h->Step(static_cast<int>(PurchaseToast::kSeconds * 60) + 5);
    EXPECT_FALSE(Open("PurchaseToast"));
    EXPECT_EQ(Coins() - before, 10000) << "the coins shown flying are the ones already granted";
    // Once the toast is gone, the label must show the final stored balance in the game's own
    // format, not a value from partway through the count.
    EXPECT_EQ(h->world->Find(names::kCoin)->GetComponent<CoinManager>()->coinTexts[1]->text,
              CoinManager::BalanceText(Coins()));
}

TEST_F(Shopping, ACancelledOrFailedPurchaseAddsNothing) {
    // Load runs again for each code, so the second code starts with a new store log and the
    // default balance. Otherwise the count of two at the end would mix both passes.
    for (int code : {eng::PurchaseCode::Cancelled, eng::PurchaseCode::Failed}) {
        SCOPED_TRACE(code);
        Load();
        h->fakeSdk.purchaseCode = code;
        OpenShop();
        int before = Coins();
        ASSERT_TRUE(h->ClickButton("CoinPack5Button"));
        h->Step(3);
        EXPECT_EQ(Coins(), before);
        // The button has to be usable again after the answer, or a player who cancelled could not
        // try a second time without reopening the shop.
        EXPECT_TRUE(h->world->Find(names::CoinPackButton(5))->GetComponent<eng::Button>()->interactable);
        // A second try goes to the store again.
        ASSERT_TRUE(h->ClickButton("CoinPack5Button"));
        h->Step(3);
        // The log is not cleared between the two clicks, so two calls mean that each click reached
        // the store.
        EXPECT_EQ(h->fakeSdk.Count("Purchase(com.tovrin.ambrel.10kcoins)"), 2u);
    }
}

TEST_F(Shopping, WithoutInternetNoBuyReachesTheStore) {
    Load();
    // Set after Load, on the new Harness, and before the shop opens, so the whole visit to the
    // shop happens offline.
    h->device.online = false;
    OpenShop();
    for (const char* button :
         {"CoinPack1Button", "CoinPack2Button", "CoinPack3Button", "CoinPack4Button", "CoinPack5Button"}) {
        SCOPED_TRACE(button);
        h->fakeSdk.ClearLog();
        ASSERT_TRUE(h->ClickButton(button));
        h->Step(2);
        EXPECT_TRUE(Open("WarningPanel"));
        // The whole list is compared: the click is still reported while offline, but nothing else
        // may follow it.
        EXPECT_EQ(Events(), std::vector<std::string>{"shopClicked"});
        panels().CloseWarningPanel();
        // Gives the warning time to go before the next button. If it stayed, the next turn's check
        // would pass on this turn's panel.
        h->Step(10);
    }
    // The starter pack and the removal of adverts alike.
    Purchaser& buyer = *Purchaser::InstanceIn(*h->world);
    // These three go straight to the purchaser without a button, so the check for a connection has
    // to be made there and not only in the shop's click handler.
    buyer.BuyStarterPack("HomeScreen", "PurchaseStarterPackButton");
    buyer.BuyRemoveAds("HomeScreen", "NoAdsButton");
    buyer.RestorePurchases();
    h->Step(3);
    for (const auto& call : h->fakeSdk.calls) {
        // The search matches anywhere in the call's text, so it rules out "ConfirmPurchase(" as
        // well. "RestorePurchases" does not contain the pattern, having an "s" before any bracket,
        // and needs the check of its own.
        EXPECT_EQ(call.find("Purchase("), std::string::npos) << call;
        EXPECT_NE(call, "RestorePurchases");
    }
    EXPECT_EQ(Coins(), CoinManager::DefaultCoin);
}

TEST_F(Shopping, TheVideoPaysTwentyFiveOnlyWhenWatchedAndClosesTheShopEitherWay) {
    struct Case {
        bool ready, succeeds;
        int coins;
        std::vector<std::string> events;
        bool shopOpen;
    };
    // The first two rows differ only in the outcome: "rvWatched" is sent in both, so that event
    // alone does not mean coins were paid. In the third no video is ready, so the click is
    // reported, nothing is paid and the shop stays open.
    const Case cases[] = {
        {true, true, 25, {"shopClicked", "rvClicked", "rvWatched"}, false},
        {true, false, 0, {"shopClicked", "rvClicked", "rvWatched"}, false},
        {false, true, 0, {"shopClicked"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ready << c.succeeds);
        Load();
        // Both switches are set before the shop opens, so it never sees a video in another state
        // than the one under test.
        h->fakeSdk.rewardedReady = c.ready;
        h->fakeSdk.rewardedSucceeds = c.succeeds;
        OpenShop();
        // Drops what opening the shop itself reported, "shopEntered" and "rvImpression", which
        // would otherwise break the exact comparison of events below.
        h->fakeSdk.ClearLog();
        int before = Coins();
        ASSERT_TRUE(h->ClickButton("CoinPack0Button"));
        h->Step(20);
        EXPECT_EQ(Coins() - before, c.coins);
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(Open("ShopPanel"), c.shopOpen);
        EXPECT_EQ(Text(Last("shopClicked"), "itemID"), "25coins");
        EXPECT_EQ(Last("shopClicked").Find("itemPrice")->AsInt(), 0);
        // The null test comes first so that a closed shop ends the expression before its button is
        // looked up. Where the shop is still open, the video button must be usable again.
        EXPECT_TRUE(h->world->Find(names::kShopPanel) == nullptr ||
                    h->world->Find(names::CoinPackButton(0))->GetComponent<eng::Button>()->interactable);
    }
}

TEST_F(Shopping, OpeningTellsWhereFromAndBackClosesIt) {
    Load();
    h->fakeSdk.ClearLog();
    // A source other than the helper's default, so a name fixed in the shop's code would not pass.
    OpenShop("MainScreen");
    EXPECT_EQ(Events(), (std::vector<std::string>{"shopEntered", "rvImpression"}));
    EXPECT_EQ(Text(Last("shopEntered"), "shopSource"), "MainScreen");
    EXPECT_EQ(Text(Last("shopEntered"), "shopSourceType"), "AddCoinButton");
    EXPECT_EQ(Text(Last("rvImpression"), "rvOrigin"), "CoinShopPopup");
    EXPECT_EQ(Text(Last("rvImpression"), "rvType"), "ShopCoins");
    Back();
    h->Step(10);
    EXPECT_FALSE(Open("ShopPanel"));
}

TEST_F(Shopping, TheStarterPackGrantsCoinsUndoAndTheMarkAndClosesItsPopup) {
    // The count of games is set before the scene loads because the offer does not start until a
    // game has been played.
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    panels().ShowStarterPackPanel();
    h->Step(2);
    int before = Coins();
    ASSERT_TRUE(h->ClickButton("PurchaseButton"));
    h->Step(15);
    EXPECT_EQ(Coins() - before, 1000);
    EXPECT_EQ(h->GetInt("undo"), 10);
    EXPECT_EQ(h->GetInt("purchasedStarterPack"), 1);
    EXPECT_FALSE(Open("StarterPackPanel"));
    EXPECT_EQ(h->GetInt(StarterPackManager::PrefsStarterPackCloseCounter), 0);  // bought, not closed
    EXPECT_TRUE(h->fakeSdk.pending.empty());
}

TEST_F(Shopping, RemoveAdsButtonsLeaveAtTheLoadAfterAdvertsAreRemoved) {
    Load();
    ASSERT_EQ(Purchaser::InstanceIn(*h->world)->removeAdsButtons.size(), 2u);  // home screen and game over
    EXPECT_TRUE(Purchaser::InstanceIn(*h->world)->removeAdsButtons[0]->activeSelf());
    PublishingService::Instance->DisableAdsPermanently();
    h->Step(3);
    // Removing adverts does not touch buttons already on screen; they are hidden when a scene
    // loads with adverts removed. The three frames before this check would reveal an earlier
    // change.
    EXPECT_TRUE(Purchaser::InstanceIn(*h->world)->removeAdsButtons[0]->activeSelf());
    h->world->ReloadScene();
    h->Step(3);
    // The purchaser is looked up again after the reload instead of being kept in a variable, since
    // a pointer from the old scene need not outlive it.
    for (auto* b : Purchaser::InstanceIn(*h->world)->removeAdsButtons) EXPECT_FALSE(b->activeSelf()) << b->name();
}

// ---- a purchase a kill interrupted

// The store has charged for a pack and holds it unconfirmed; the game may or may not have
// written the reward before it was killed.
struct Relaunch {
    // Held by value, because the Harness it is taken from is destroyed when the function below
    // returns.
    plat::MemorySettings settings;
    std::vector<eng::PurchaseResult> pending;
};

// Plays the first launch up to the kill and returns what would outlast it: the settings and the
// store's list of unconfirmed purchases. It works on a local Harness, not the fixture's, so the
// test can start its own launch afterwards.
Relaunch KilledAfterTheStoreAnswered(bool grantWritten) {
    Harness h(3, false);
    h.clock.now = kNoon;
    h.settings.SetString(DailyDate::PrefsLastDailyBonusDate, "1/01/2026");
    h.world->LoadScene();
    h.Step(3);
    // Set before the buy so that the game has not granted it by itself. The settings copied out
    // must still hold 50 coins when grantWritten is false, or the next launch would end at 20,050.
    h.fakeSdk.manual = true;
    Purchaser::InstanceIn(*h.world)->BuyCoinPack(Purchaser::productIDCoinPack5, "HomeScreen", "AddCoinButton");
    h.Step();
    // The store's side of the answer, as it is recorded before any callback runs.
    eng::PurchaseResult r = FakeSdk::Result(Purchaser::productIDCoinPack5, eng::PurchaseCode::Bought);
    // The token identifies this one purchase. The mark of a written grant is stored under the
    // prefix plus this token, so the two must agree for the next launch to see that the coins were
    // already paid.
    r.token = "token-killed";
    r.consumable = true;
    Relaunch out;
    out.pending = {r};
    if (grantWritten)  // the reward and its mark, in their one transaction
        h.world->settings().Write(eng::Settings::Batch()
                                      .SetInt(CoinManager::CoinKey, 50 + 10000)
                                      .SetInt(std::string(Purchaser::PrefsGrantedPurchase) + r.token, 1));
    out.settings = h.settings;
    return out;
}

TEST_F(Economy, APurchaseInterruptedByAKillIsGrantedOnceAtTheNextLaunch) {
    for (bool grantWritten : {false, true}) {
        SCOPED_TRACE(grantWritten ? "killed before the store was told" : "killed before the grant");
        Relaunch state = KilledAfterTheStoreAnswered(grantWritten);
        // Runs before the scene loads, which is when the pending purchase is settled. Replacing
        // the settings also discards the daily-bonus entry Load has just made, which is why the
        // first launch stores the same one itself.
        Load([&](Harness& hh) {
            hh.settings = state.settings;
            hh.fakeSdk.pending = state.pending;
        });
        // Both passes must end at 10,050. Without the mark the launch adds 10,000 to the stored
        // 50; with it the stored balance is already 10,050 and nothing is added.
        EXPECT_EQ(Coins(), 50 + 10000);
        EXPECT_TRUE(h->fakeSdk.pending.empty());
        EXPECT_EQ(h->fakeSdk.Count("ConfirmPurchase(token-killed)"), 1u);
        // The mark is of use only until the store has been told. Once the purchase is confirmed it
        // is removed, so marks do not pile up in the settings.
        EXPECT_FALSE(h->world->settings().HasKey(std::string(Purchaser::PrefsGrantedPurchase) + "token-killed"));
        const eng::ParamMap& recovered = Last("purchaseRecovered");
        EXPECT_EQ(Text(recovered, "productID"), Purchaser::productIDCoinPack5);
        EXPECT_EQ(recovered.Find("alreadyGranted")->AsBool(), grantWritten);
        // Later loads grant nothing more.
        h->world->ReloadScene();
        h->Step(3);
        // A second grant on a later load would show here as 20,050.
        EXPECT_EQ(Coins(), 50 + 10000);
    }
}

}  // namespace
}  // namespace ambrel::test
