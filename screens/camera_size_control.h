// Fits the main camera to the screen (any shape, adverts on or off) and offers the screen
// tests the layouts use: a long screen and the iPhone X family of sizes.
#pragma once

#include "engine/object.h"
#include "engine/world.h"

namespace ambrel {

class CameraSizeControl : public eng::Component {
public:
    // Height over width, in pixels, above 1.8.
    static bool IsLongScreen(const eng::World& w) {
        const auto& c = const_cast<eng::World&>(w).camera();
        return static_cast<float>(c.screenHeight) / static_cast<float>(c.screenWidth) > 1.8f;
    }
    static bool IsIPhoneX(const eng::World& w) {
        const auto& c = const_cast<eng::World&>(w).camera();
        int sw = c.screenWidth, sh = c.screenHeight;
        return (sw == 1125 && sh == 2436) || (sw == 828 && sh == 1792) || (sw == 1242 && sh == 2688);
    }

    void Awake() override;
    // A desktop window can be resized at any time: the fit follows at once.
    void Update() override;

    // Adverts on (the banner's strip is kept), as the fit sees it.
    static bool AdsShown();

private:
    void Fit();
    int fittedW_ = 0, fittedH_ = 0, fittedBanner_ = -1;
    bool fittedAds_ = true;
};

}  // namespace ambrel
