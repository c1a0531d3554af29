// The daily bonus: once per UTC calendar day the home screen offers 25 coins or 2 undo,
// doubled by a rewarded video.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/platform.h"
#include "engine/ui.h"

namespace ambrel {

class CoinManager;
class PanelManager;
class Purchaser;

// The date bookkeeping of the offer, in the settings store.
class DailyDate : public eng::Component {
public:
    static constexpr const char* PrefsLastDailyBonusDate = "lastDailyBonusDate";
    static constexpr const char* PrefsBonusIndex = "BonusIndex";
    // Month without a leading zero, two-digit day, "/" whatever the device's locale.
    static constexpr const char* DatePattern = "M/dd/yyyy";

    // Whether to offer the bonus now; when it does, today is claimed and the kind drawn.
    bool CheckRangeOfDates();
    void SetDate();

private:
    std::optional<eng::DateTime> GetLastPlayedDate() const;
    int64_t DateRanges() const;
};

class DailyBonusManager : public eng::Component {
public:
    static constexpr int DefaultCoinBonus = 25;
    static constexpr int DefaultUndoBonus = 2;

    CoinManager* coinManager = nullptr;     // set in the scene
    eng::Button* doubleRVButton = nullptr;  // set in the scene
    eng::GameObject* coinBonus = nullptr;   // set in the scene
    eng::GameObject* undoBonus = nullptr;   // set in the scene

    void OnClickCloseButton();
    void OnClickCollectButton();
    void OnClickDoubleButton();

    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void Close();
    void CollectCoin(int coin);
    void CollectUndo(int undo);
    std::string GetRvType() const;
    void LogRvImpressionEvent();
    void FindManagers();

    Purchaser* purchaser = nullptr;
    PanelManager* panelManager = nullptr;
    DailyDate* dailyDate = nullptr;
};

}  // namespace ambrel
