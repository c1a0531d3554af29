/*
 * Turns taps in the coin shop into store purchases or a rewarded video, and reports them to
 * analytics. The five pack buttons share BuyPack, which hands over to the purchaser and does not
 * wait for a result; the coins arrive through Purchaser's own grant. The video tile is settled
 * here, in the video's callback.
 */
#include "economy/shop.h"

#include "board/scene_names.h"
#include "economy/purchaser.h"
#include "engine/debug_log.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "session/game_manager.h"

namespace ambrel {

void Shop::Awake() {
    if (auto* c = world().Find(names::kCanvas)) purchaser = c->GetComponent<Purchaser>();
    eng::DebugLog("Orv coins Shop " + std::to_string(coinManager ? coinManager->Coin() : 0));
}

void Shop::OnEnable() {
    // Whoever opened the shop told the panel manager where from.
    if (PanelManager* p = GameManager::PanelsIn(world())) {
        // Copied on each showing, since both the analytics and the purchase take the source from
        // these fields.
        shopSource = p->shopSource;
        shopSourceType = p->shopSourceType;
    }
    analytics::ShopEntered(shopSource, shopSourceType);
    analytics::RvImpression(DDNAConstants::PopupCoinShop, DDNAConstants::RvTypeShopCoins);
}

void Shop::ClosePanel() {
    if (PanelManager* p = GameManager::PanelsIn(world())) p->CloseShopPanel();
}

void Shop::OnClickCloseButton() { ClosePanel(); }

void Shop::Update() {
    PanelManager* p = GameManager::PanelsIn(world());
    if (world().input().backDown && p && p->IsLastOpenedPopup(&gameObject())) p->CloseShopPanel();
}

void Shop::ShopClicked(const std::string& itemID, float itemPrice) {
    analytics::ShopClicked(itemID, itemPrice, shopSource, shopSourceType);
}

// index serves the log line only; productId picks the item. An id missing from the catalogue is
// reported at price 0 and still sent to the purchaser.
void Shop::BuyPack(int index, const char* productId) {
    const IAPItem* item = Purchaser::Item(productId);
    ShopClicked(productId, item ? item->price : 0);
    std::string n = std::to_string(index);
    eng::DebugLog("Orv OnClickCoinPack" + n + " + Purchaser.productIDCoinPack" + n + " " + productId);
    if (purchaser) purchaser->BuyCoinPack(productId, shopSource, shopSourceType);
}

void Shop::OnClickCoinPack1() { BuyPack(1, Purchaser::productIDCoinPack1); }
void Shop::OnClickCoinPack2() { BuyPack(2, Purchaser::productIDCoinPack2); }
void Shop::OnClickCoinPack3() { BuyPack(3, Purchaser::productIDCoinPack3); }
void Shop::OnClickCoinPack4() { BuyPack(4, Purchaser::productIDCoinPack4); }
void Shop::OnClickCoinPack5() { BuyPack(5, Purchaser::productIDCoinPack5); }

void Shop::OnClickCoinPack0() {
    // Held off until the video answers, so one tap cannot become two videos.
    if (coinPack0Button) coinPack0Button->interactable = false;
    ShopClicked("25coins", 0);
    PublishingService* ps = PublishingService::Instance;
    if (!ps || !ps->IsRewardedVideoAvailable()) {
        if (coinPack0Button) coinPack0Button->interactable = true;
        return;
    }
    analytics::RvClicked(DDNAConstants::PopupCoinShop, DDNAConstants::RvTypeShopCoins);
    eng::Ref<Shop> self(this);
    ps->ShowRewardedVideo([self](bool success) {
        // A shop destroyed during the video makes self false, and the callback then leaves its
        // members alone.
        if (!self) return;
        if (self->coinPack0Button) self->coinPack0Button->interactable = true;
        // Coins are paid only on success, while the panel closes after either outcome.
        if (success && self->coinManager) self->coinManager->Add(VideoCoins);
        analytics::RvWatched(DDNAConstants::PopupCoinShop, DDNAConstants::RvTypeShopCoins);
        self->ClosePanel();
    });
}

}  // namespace ambrel
