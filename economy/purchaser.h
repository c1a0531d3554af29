// The store products and their purchases: coin packs, the starter pack and the removal of
// adverts. A consumable purchase is granted exactly once, even across a kill.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/publishing_sdk.h"

namespace ambrel {

class CoinManager;
class HomeManager;

struct IAPItem {
    std::string id;
    std::string name;
    std::string type;  // "NoAds", "StarterPack" or "Coin"
    int amount = 0;    // coins granted (1 for the no-ads item)
    float price = 0;   // nominal, for analytics only
};

class Purchaser : public eng::Component {
public:
    static constexpr const char* productIDRemoveAds = "com.tovrin.ambrel.noads";
    static constexpr const char* productIDStarterPack = "com.tovrin.ambrel.starter";
    static constexpr const char* productIDCoinPack1 = "com.tovrin.ambrel.100coins";
    static constexpr const char* productIDCoinPack2 = "com.tovrin.ambrel.300coins";
    static constexpr const char* productIDCoinPack3 = "com.tovrin.ambrel.1000coins";
    static constexpr const char* productIDCoinPack4 = "com.tovrin.ambrel.3000coins";
    static constexpr const char* productIDCoinPack5 = "com.tovrin.ambrel.10kcoins";
    static constexpr int StarterPackUndo = 10;
    static constexpr const char* PrefsUndo = "undo";
    static constexpr const char* PrefsStarterPackPurchased = "purchasedStarterPack";
    // Set, in the same transaction as the reward, for a purchase granted and not yet
    // confirmed to the store; followed by the purchase's token.
    static constexpr const char* PrefsGrantedPurchase = "grantedPurchase.";

    // The catalogue in its order; Item() finds one entry by product id.
    static const std::vector<IAPItem>& Items();
    static const IAPItem* Item(const std::string& productId);

    // The world's purchaser (its slot); null when there is none.
    static Purchaser* InstanceIn(eng::World& w);

    std::vector<eng::GameObject*> removeAdsButtons;  // set in the scene
    eng::GameObject* loadingPanel = nullptr;         // set in the scene; nothing uses it
    CoinManager* coinManager = nullptr;              // set in the scene
    // The thanks for coins granted (the amount); set in the scene.
    std::function<void(int)> onCoinsGranted;
    HomeManager* homeManager = nullptr;  // set in the scene
    std::string shopSource;
    std::string shopSourceType;

    bool IsAdsRemoved() const;
    void BuyCoinPack(const std::string& productId, const std::string& source, const std::string& sourceType);
    void BuyStarterPack(const std::string& source, const std::string& sourceType);
    void BuyRemoveAds(const std::string& source, const std::string& sourceType);
    void RestorePurchases();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // No internet: the warning, and false.
    bool StartPurchase(const std::string& source, const std::string& sourceType);
    void CheckRemoveAds();
    // The reward of one consumable purchase, written once; then the store is told.
    void Grant(const eng::PurchaseResult& result);
    void OnStarterPackGranted();
    // Purchases the store charged for that a kill kept from being granted.
    void GrantPendingPurchases();

public:
    // Registered with the facade's event of that name.
    void OnPurchaseOrRestoreSucceeded(const std::string& itemId, bool isRestore);
};

}  // namespace ambrel
