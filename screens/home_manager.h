// The home screen (best score, coins, play, the coin shop, the 25-coin video, remove ads,
// the starter-pack button), the in-game HUD's buttons, and the three layouts that move
// screen elements by adverts and the screen's shape.
#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class CoinManager;
class ScoreManager;

class HomeManager : public eng::Component {
public:
    static constexpr const char* PrefsBouncedAnimation = "bouncedAnimation";
    static constexpr int kVideoCoins = 25;

    eng::Text* bestScoreText = nullptr;            // set in the scene
    eng::Text* coin = nullptr;                     // set in the scene
    CoinManager* coinManager = nullptr;            // set in the scene
    eng::Button* coinRVButton = nullptr;           // set in the scene
    eng::GameObject* starterPackButton = nullptr;  // set in the scene

    // What the offers' own parts answer; until they exist the offer never runs and no
    // bonus is due. Set by the economy's scene part.
    std::function<bool()> starterPackTimeOver;                   // Countdown::CheckZeroTime
    std::function<bool()> starterPackShowed;                     // the launch's StarterPackShowed
    std::function<bool()> dailyBonusDue;                         // DailyDate::CheckRangeOfDates
    std::function<void(const char*, const char*)> buyRemoveAds;  // Purchaser::BuyRemoveAds

    void CheckStarterPackButton();
    void OnClickPlayButton();
    void OnClickCoinButton();
    void OnClickGetCoinRVButton();
    void OnClickStarterPack();
    void OnClickRemoveAds();
    void OnRewardedVideoAvailabilityChanged(bool available);

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void Update() override;

private:
    bool OfferTimeOver() const { return starterPackTimeOver ? starterPackTimeOver() : true; }
    // What the home screen does each time it is shown, run in its first frame up.
    void Shown();
    bool shownPending = false;
    bool firstShowDone = false;
    void LogRvImpressionEvent();
    void UpdateRvButton();
    void Report(const char* button);
    eng::Routine LogMainScreenEvent();

    eng::Ref<ScoreManager> scoreManager;
};

class HUD : public eng::Component {
public:
    void OnClickCoinButton();
    void OnClickChangeSkinButton();
    void OnClickPauseButton();
};

class HUDLayout : public eng::Component {
public:
    eng::RectTransform* header = nullptr;  // set in the scene
    eng::RectTransform* footer = nullptr;  // set in the scene
    // Height over width above 1.8, in single precision.
    static bool IsTall(int width, int height);
    void OnEnable() override;
    // A window can be resized, and adverts removed, at any time.
    void Update() override;

private:
    void Fit();
    int fittedW_ = 0, fittedH_ = 0, fittedBanner_ = -1;
    bool fittedAds_ = true;
};

class HomeLayoutGroup : public eng::Component {
public:
    void Awake() override;
    void OnEnable() override;

private:
    eng::VerticalLayout* vlg = nullptr;
};

// Moves its own object (the launch pad) to its height; the camera fits the screen around it.
class RotatorLayout : public eng::Component {
public:
    void OnEnable() override;
};

}  // namespace ambrel
