/*
 * Runs the starter pack's popup and the clock that limits its offer. StarterPackManager passes the
 * buy button to the purchaser and counts its own closings in the settings. Countdown stores the
 * end of the offer as a date, so the window runs on across launches. It opens the first time the
 * remaining time is asked for with GameCount above 0; until then the offer reads as over.
 */
#include "economy/starter_pack.h"

#include <algorithm>
#include <cstdio>

#include "board/launch_state.h"
#include "board/scene_names.h"
#include "economy/purchaser.h"
#include "engine/counter.h"
#include "engine/world.h"
#include "screens/home_manager.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "session/game_manager.h"

namespace ambrel {

// ---------------------------------------------------------------- StarterPackManager

void StarterPackManager::Awake() {
    if (auto* c = world().Find(names::kCanvas)) purchaser = c->GetComponent<Purchaser>();
    if (homeManager) homeManager = homeManager->gameObject().GetComponent<HomeManager>();
}

void StarterPackManager::OnEnable() {
    analytics::UiInteraction(DDNAConstants::UIActionPopupImpression, DDNAConstants::ScreenHome,
                             DDNAConstants::PopupStarterPack, DDNAConstants::UITypePopup);
}

void StarterPackManager::OnClickCloseButton() {
    Launch(world()).StarterPackShowed = true;
    analytics::ButtonClick(DDNAConstants::PopupStarterPack, DDNAConstants::ButtonClose);
    Close();
}

void StarterPackManager::Update() {
    PanelManager* panels = GameManager::PanelsIn(world());
    if (world().input().backDown && panels && panels->IsLastOpenedPopup(&gameObject())) Close();
}

// Reached from the close button and the back key; a completed purchase closes the panel through
// Purchaser instead.
void StarterPackManager::Close() {
    eng::Settings& s = world().settings();
    s.SetInt(PrefsStarterPackCloseCounter, eng::AddToCounter(s.GetInt(PrefsStarterPackCloseCounter, 0), 1));
    if (homeManager) homeManager->CheckStarterPackButton();
    if (PanelManager* panels = GameManager::PanelsIn(world())) panels->CloseStarterPackPanel();
}

void StarterPackManager::OnClickPurchaseButton() {
    analytics::ButtonClick(DDNAConstants::PopupStarterPack, DDNAConstants::ButtonPurchase);
    if (purchaser) purchaser->BuyStarterPack("HomeScreen", "PurchaseStarterPackButton");
}

// ---------------------------------------------------------------- Countdown

void Countdown::Awake() { Begin(); }

// Whichever comes first, Awake or a question from outside, fixes startTime; later calls must not
// move it, as a new window is measured from it.
void Countdown::Begin() {
    if (begun) return;
    begun = true;
    startTime = world().dates().UnixNow();
    endTime = startTime;
}

int64_t Countdown::TimeRemaining() {
    // A countdown on a hidden button is asked before it ever runs.
    Begin();
    eng::Settings& s = world().settings();
    if (s.GetInt("GameCount", 0) > 0) {
        if (s.HasKey(PrefsStarterPackEndTime)) {
            // An end time that does not read back (another build's form, a hand edit)
            // ends the offer rather than starting a new window.
            auto end = eng::Dates::Parse(s.GetString(PrefsStarterPackEndTime), EndTimePattern);
            endTime = end ? eng::Dates::ToSeconds(*end) : 0;
        } else {
            // Measured from startTime, not from now: if a game is first counted 600 seconds after
            // Begin, kOfferSeconds - 600 remain.
            endTime = startTime + kOfferSeconds;
            s.SetString(PrefsStarterPackEndTime, eng::Dates::Format(eng::Dates::FromUnix(endTime), EndTimePattern));
        }
    }
    return endTime - world().dates().UnixNow();
}

bool Countdown::CheckZeroTime() { return TimeRemaining() <= 0; }

std::string Countdown::FormatTimeLeft(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // 93784 seconds give 1 day, 2 hours and 3 minutes, shown as "1d 02h 03m"; the odd 4 seconds
    // are dropped.
    long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lldd %02lldh %02lldm", days, hours, minutes);
    return buf;
}

void Countdown::Update() {
    if (!timer || world().settings().GetInt("GameCount", 0) <= 0) {
        WakeIn(kNoWake);
        return;
    }
    int64_t left = TimeRemaining();
    timer->text = FormatTimeLeft(left);
    // The text turns over with the minute, and the offer's end takes its button away: a
    // still screen wakes for whichever second of the clock comes first.
    if (left <= 0) {
        WakeIn(kNoWake);
        return;
    }
    // With 125 left the text changes at 119, which is 125 % 60 + 1 = 6 seconds on. Below a minute
    // the minimum picks left itself, the moment the offer ends. The first of those seconds is the
    // rest of the current one, hence seconds - 1.
    int64_t seconds = std::min<int64_t>(left % 60 + 1, left);
    WakeIn(static_cast<double>(seconds - 1) + world().dates().SecondsToNextSecond());
}

}  // namespace ambrel
