// A power-up's price: it doubles after every use, carries over a quit mid-game once, and
// the label shows it in coins or, while one free video is left and the coins fall short,
// as a video.
#pragma once

#include "engine/object.h"
#include "engine/services.h"
#include "engine/ui.h"

namespace eng {
class World;
}

namespace ambrel {

class CoinManager;

class PowerUpPrice {
public:
    static constexpr int kStart = 20;

    // videoLeft is the power-up's one free video, which the launch keeps across scenes
    // (LaunchState); a controller binds it as it awakes.
    explicit PowerUpPrice(const char* key) : key_(key) {}
    PowerUpPrice(const char* key, bool& videoLeft) : key_(key), videoLeft_(&videoLeft) {}
    void BindVideo(bool& videoLeft) { videoLeft_ = &videoLeft; }

    int Value() const { return price_; }
    const char* Key() const { return key_; }

    // A price saved at quit carries over into the resumed game once; later scenes start fresh.
    void Restore(eng::Settings& s);
    // A use that is not yet in the stored game stores the price from before it.
    void Store(eng::Settings& s, bool useUnderWay) const;
    // The price the use now starting would be stored at.
    void MarkBeforeUse() { before_ = price_; }
    // Free video uses double it too: it stops at the ceiling rather than wrap.
    void Double();

    bool Short(CoinManager* coins) const;
    bool VideoLeft() const { return videoLeft_ && *videoLeft_; }
    void UseVideo() {
        if (videoLeft_) *videoLeft_ = false;
    }
    // The coins fall short and a video can pay instead.
    bool OffersVideo(CoinManager* coins) const { return Short(coins) && VideoLeft(); }
    // Whether the free video can be shown now (without internet the player is told why);
    // when it can, the press on it is reported under the power-up's analytics name.
    bool VideoCanPlay(eng::World& w, const char* analytics) const;

    void ShowOn(eng::Text* priceText, eng::GameObject* coinPrice, eng::GameObject* rvPrice, CoinManager* coins) const;

private:
    const char* key_;
    bool* videoLeft_ = nullptr;
    int price_ = kStart;
    int before_ = kStart;
};

}  // namespace ambrel
