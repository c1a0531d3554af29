// The starter pack: a one-time offer of 1000 coins and 10 undo that runs for two days
// from the first evaluation after the first game was started.
#pragma once

#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class CoinManager;
class HomeManager;
class Purchaser;

class StarterPackManager : public eng::Component {
public:
    static constexpr const char* PrefsStarterPackCloseCounter = "starterPackCloseCounter";
    static constexpr const char* PrefsStarterPackPurchased = "purchasedStarterPack";
    // `StarterPackShowed`, closed with its close button in this run, is the launch's
    // (LaunchState); not stored.

    CoinManager* coinManager = nullptr;  // set in the scene
    HomeManager* homeManager = nullptr;  // set in the scene

    void OnClickCloseButton();
    void OnClickPurchaseButton();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Close();
    Purchaser* purchaser = nullptr;
};

// The time left of the offer, and its text on the starter-pack button and popup.
class Countdown : public eng::Component {
public:
    static constexpr const char* PrefsStarterPackEndTime = "starterPackEndTime";
    // One fixed, locale-free form (UTC), so the end time reads back on any device.
    static constexpr const char* EndTimePattern = "yyyy-MM-ddTHH:mm:ssZ";
    static constexpr int64_t kOfferSeconds = 2 * 24 * 3600;

    eng::Text* timer = nullptr;  // set in the scene

    // True when the offer has run out (or has not started: no game yet).
    bool CheckZeroTime();
    // Seconds left; zero or less when over.
    int64_t TimeRemaining();
    // "1d 05h 09m"; an offer that is over reads "0d 00h 00m".
    static std::string FormatTimeLeft(int64_t seconds);

    void Awake() override;
    void Update() override;

private:
    void Begin();
    int64_t startTime = 0;  // Unix seconds, UTC: when the countdown first ran or was asked
    int64_t endTime = 0;
    bool begun = false;
};

// Marks the home screen's starter-pack button.
class StarterPackButton : public eng::Component {};

}  // namespace ambrel
