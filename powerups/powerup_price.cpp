/*
 * Keeps a price in memory, moves it to and from the settings, and tells whether coins or a video
 * can cover it.
 */
#include "powerups/powerup_price.h"

#include <string>

#include "engine/counter.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"

namespace ambrel {

void PowerUpPrice::Restore(eng::Settings& s) {
    price_ = s.GetIntWithin(key_, kStart, kStart, eng::kCounterCeiling);
    // Reset as soon as it is read: a stored 80 is used once, and the next Restore finds 20 unless
    // Store ran in between.
    s.SetInt(key_, kStart);
}

void PowerUpPrice::Store(eng::Settings& s, bool useUnderWay) const { s.SetInt(key_, useUnderWay ? before_ : price_); }

// Adding the price to itself gives 20, 40, 80 and so on.
void PowerUpPrice::Double() { price_ = eng::AddToCounter(price_, price_); }

bool PowerUpPrice::VideoCanPlay(eng::World& w, const char* analytics) const {
    if (!powerups::HasInternet(w)) {
        powerups::WarnNoInternet(w);
        return false;
    }
    if (!powerups::RewardedVideoReady()) return false;
    powerups::ReportRvClicked(w, analytics);
    return true;
}

// Without a coin manager the price never falls short.
bool PowerUpPrice::Short(CoinManager* coins) const { return coins && coins->Coin() < price_; }

void PowerUpPrice::ShowOn(eng::Text* priceText, eng::GameObject* coinPrice, eng::GameObject* rvPrice,
                          CoinManager* coins) const {
    if (priceText) priceText->text = std::to_string(price_);
    bool video = OffersVideo(coins);
    if (coinPrice) coinPrice->SetActive(!video);
    if (rvPrice) rvPrice->SetActive(video);
}

}  // namespace ambrel
