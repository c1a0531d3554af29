// The coin shop popup: five coin packs from the store and 25 coins for a rewarded video.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class CoinManager;
class Purchaser;

class Shop : public eng::Component {
public:
    static constexpr int VideoCoins = 25;

    CoinManager* coinManager = nullptr;      // set in the scene
    eng::Button* coinPack0Button = nullptr;  // set in the scene: the video button
    // Written by whoever opens the shop, before it is shown.
    std::string shopSource;
    std::string shopSourceType;

    void OnClickCloseButton();
    void OnClickCoinPack0();
    void OnClickCoinPack1();
    void OnClickCoinPack2();
    void OnClickCoinPack3();
    void OnClickCoinPack4();
    void OnClickCoinPack5();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void ShopClicked(const std::string& itemID, float itemPrice);
    void BuyPack(int index, const char* productId);
    void ClosePanel();
    Purchaser* purchaser = nullptr;
};

}  // namespace ambrel
