/*
 * Carries a store purchase from the tap to a stored reward, and picks up purchases that an earlier
 * run left half done. The coin packs and the starter pack are bought through the SDK, whose answer
 * goes to Grant; the removal of adverts goes through the publishing service, whose event only
 * refreshes buttons. At start, GrantPendingPurchases passes what the store still holds through the
 * same Grant. A settings key made from the purchase's token tells Grant whether the reward has
 * already been written.
 */
#include "economy/purchaser.h"

#include "engine/counter.h"
#include "engine/debug_log.h"

#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "screens/home_manager.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "session/game_manager.h"

namespace ambrel {

// Built once and kept for the program's life, so the pointers Item() hands out stay valid.
const std::vector<IAPItem>& Purchaser::Items() {
    static const std::vector<IAPItem> items = {
        {productIDRemoveAds, "NoAds", "NoAds", 1, 1.99f},
        {productIDStarterPack, "StarterPack", "StarterPack", 1000, 4.99f},
        {productIDCoinPack1, "CoinPack1", "Coin", 100, 0.99f},
        {productIDCoinPack2, "CoinPack2", "Coin", 300, 1.99f},
        {productIDCoinPack3, "CoinPack3", "Coin", 1000, 4.99f},
        {productIDCoinPack4, "CoinPack4", "Coin", 3000, 9.99f},
        {productIDCoinPack5, "CoinPack5", "Coin", 10000, 24.99f},
    };
    return items;
}

const IAPItem* Purchaser::Item(const std::string& productId) {
    for (const auto& i : Items())
        if (i.id == productId) return &i;
    return nullptr;
}

Purchaser* Purchaser::InstanceIn(eng::World& w) { return w.Slot<Purchaser>().get(); }

// One purchaser per world: a latecomer destroys its whole object before subscribing. Start and
// OnDestroy compare with the slot too, so a duplicate neither grants purchases nor clears the slot
// of the real one.
void Purchaser::Awake() {
    auto& slot = world().Slot<Purchaser>();
    if (slot && slot.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    slot = this;
    if (PublishingService::Instance)
        PublishingService::Instance->AddOnPurchaseOrRestoreSucceeded(
            IPublishingService::ItemRestoreAction::Of(this, &Purchaser::OnPurchaseOrRestoreSucceeded));
    if (homeManager) homeManager = homeManager->gameObject().GetComponent<HomeManager>();
}

void Purchaser::OnDestroy() {
    auto& slot = world().Slot<Purchaser>();
    if (slot.get() != this) return;
    // The handler is bound to this object, so it must be taken off the event before the object
    // goes.
    if (PublishingService::Instance)
        PublishingService::Instance->RemoveOnPurchaseOrRestoreSucceeded(
            IPublishingService::ItemRestoreAction::Of(this, &Purchaser::OnPurchaseOrRestoreSucceeded));
    slot.reset();
}

void Purchaser::Start() {
    if (InstanceIn(world()) != this) return;
    CheckRemoveAds();
    GrantPendingPurchases();
}

// Without a publishing service the adverts count as not removed, and the buttons stay on offer.
bool Purchaser::IsAdsRemoved() const {
    return PublishingService::Instance && !PublishingService::Instance->AreAdsEnabled();
}

void Purchaser::CheckRemoveAds() {
    bool show = !IsAdsRemoved();
    for (auto* b : removeAdsButtons)
        if (b) b->SetActive(show);
}

bool Purchaser::StartPurchase(const std::string& source, const std::string& sourceType) {
    if (!world().device().InternetReachable()) {
        if (PanelManager* panels = GameManager::PanelsIn(world())) panels->ShowWarningPanel(WarningTypes::NoInternet);
        return false;
    }
    // Recorded only once the connection is known, so a refused attempt leaves the previous source
    // in place.
    shopSource = source;
    shopSourceType = sourceType;
    return true;
}

void Purchaser::BuyCoinPack(const std::string& productId, const std::string& source, const std::string& sourceType) {
    if (!StartPurchase(source, sourceType)) return;
    eng::DebugLog("Orv BuyCoinPack + productId " + productId);
    eng::Ref<Purchaser> self(this);
    // productId is copied because the answer can arrive after this call has returned. If neither
    // this purchaser nor another exists by then, nothing is granted here; GrantPendingPurchases
    // finds the purchase at a later start, while the store still holds it.
    world().sdk().Purchase(productId, [self, w = &world(), productId](const eng::PurchaseResult& r) {
        if (r.resultCode != eng::PurchaseCode::Bought || r.item.mainId != productId) return;
        // A scene reload during the store sheet leaves the grant to the next purchaser.
        if (Purchaser* p = self ? self.get() : InstanceIn(*w)) p->Grant(r);
    });
}

void Purchaser::BuyStarterPack(const std::string& source, const std::string& sourceType) {
    if (!StartPurchase(source, sourceType)) return;
    eng::Ref<Purchaser> self(this);
    // The world's SDK answers inside the world's frame, so the world is there to ask.
    world().sdk().Purchase(productIDStarterPack, [self, w = &world()](const eng::PurchaseResult& r) {
        if (r.resultCode != eng::PurchaseCode::Bought || r.item.mainId != productIDStarterPack) return;
        if (Purchaser* p = self ? self.get() : InstanceIn(*w)) {
            p->Grant(r);
            // Runs even when Grant turned the purchase down, so the popup closes in both cases.
            p->OnStarterPackGranted();
        }
    });
}

void Purchaser::BuyRemoveAds(const std::string& source, const std::string& sourceType) {
    if (!StartPurchase(source, sourceType)) return;
    if (PublishingService::Instance) PublishingService::Instance->PurchaseItem(productIDRemoveAds);
}

void Purchaser::RestorePurchases() {
    if (!world().device().InternetReachable()) {
        if (PanelManager* panels = GameManager::PanelsIn(world())) panels->ShowWarningPanel(WarningTypes::NoInternet);
        return;
    }
    if (PublishingService::Instance) PublishingService::Instance->RestorePurchases("");
}

// The order is check, write, confirm, forget. Say 250 coins are held and the 1000 pack is bought:
// 1250 and the mark are stored together. If the game is killed there, the next start finds the
// purchase pending and the mark set, skips the reward, confirms, and the balance stays 1250.
void Purchaser::Grant(const eng::PurchaseResult& r) {
    const IAPItem* item = Item(r.item.mainId);
    if (!item || item->type == "NoAds") return;
    eng::Settings& s = world().settings();
    eng::PublishingSdk& sdk = world().sdk();
    if (r.consumable) {
        // Granted once: only while the store still holds it unconfirmed.
        bool pending = false;
        for (const auto& p : sdk.PendingPurchases()) pending = pending || p.token == r.token;
        // A token that has been confirmed is no longer pending, so a late repeat of the same
        // answer stops here.
        if (!pending) return;
    } else if (item->type == "StarterPack" && s.GetInt(PrefsStarterPackPurchased, 0) == 1) {
        return;  // the pack is sold once
    }
    // The mark goes in with the reward, so a kill before the store hears of it cannot
    // lead to a second grant at the next launch.
    std::string mark = PrefsGrantedPurchase + r.token;
    if (!s.HasKey(mark)) {
        int coins = coinManager ? coinManager->Coin() : s.GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin);
        eng::Settings::Batch grant;
        const int balance = eng::AddToCounter(coins, item->amount, CoinManager::MaxCoin);
        grant.SetInt(CoinManager::CoinKey, balance);
        if (item->type == "StarterPack")
            grant.SetInt(PrefsUndo, eng::AddToCounter(s.GetInt(PrefsUndo, 0), StarterPackUndo))
                .SetInt(PrefsStarterPackPurchased, 1);
        grant.SetInt(mark, 1);
        s.Write(grant);
        // Already stored; this shows the balance and refreshes what depends on it.
        if (coinManager) coinManager->Coin(balance);
        if (onCoinsGranted && item->amount > 0) onCoinsGranted(item->amount);
    }
    // Confirming comes before deleting the mark: the other way round, a kill between the two would
    // leave a pending purchase without its mark, and the next start would pay it again.
    if (r.consumable) sdk.ConfirmPurchase(r.token);
    s.DeleteKey(mark);
}

void Purchaser::OnStarterPackGranted() {
    if (homeManager) homeManager->CheckStarterPackButton();
    if (PanelManager* panels = GameManager::PanelsIn(world())) panels->CloseStarterPackPanel();
}

void Purchaser::GrantPendingPurchases() {
    auto report = [this](const std::string& productId, const std::string& token, bool alreadyGranted, int amount) {
        eng::ParamMap params{
            {"productID", productId}, {"transactionID", token}, {"alreadyGranted", alreadyGranted}, {"amount", amount}};
        analytics::AddCommonFive(params, analytics::ReadUser(world()));
        analytics::Send("purchaseRecovered", params);
    };
    eng::PublishingSdk& sdk = world().sdk();
    for (const auto& r : sdk.PendingPurchases()) {
        const IAPItem* item = Item(r.item.mainId);
        if (!item) continue;
        // Read before Grant, which deletes the mark. True means the reward was written earlier and
        // only the confirmation was left.
        bool alreadyGranted = world().settings().HasKey(PrefsGrantedPurchase + r.token);
        Grant(r);
        report(r.item.mainId, r.token, alreadyGranted, item->amount);
        if (item->type == "StarterPack" && homeManager) homeManager->CheckStarterPackButton();
    }
    // A store that keeps the starter pack as owned rather than pending: owned and never
    // granted means a kill came between the two.
    if (sdk.IsOwned(productIDStarterPack) && world().settings().GetInt(PrefsStarterPackPurchased, 0) == 0) {
        eng::PurchaseResult r;
        r.item.mainId = r.item.id = productIDStarterPack;
        r.resultCode = eng::PurchaseCode::Bought;
        r.token = "owned";
        Grant(r);
        // Item() can't return null here, as the starter pack is in Items().
        report(productIDStarterPack, "", false, Item(productIDStarterPack)->amount);
        if (homeManager) homeManager->CheckStarterPackButton();
    }
}

// CheckRemoveAds asks the service afresh, so the buttons go only if it already reports adverts off
// when it raises this event.
void Purchaser::OnPurchaseOrRestoreSucceeded(const std::string& itemId, bool) {
    // Rewards come only from the purchase's own answer (or its recovery at launch), so a
    // second report of the same purchase can never grant it twice.
    if (itemId == productIDRemoveAds) CheckRemoveAds();
    if (itemId == productIDStarterPack && homeManager) homeManager->CheckStarterPackButton();
}

}  // namespace ambrel
