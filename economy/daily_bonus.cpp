/*
 * Decides whether a new UTC day has earned an offer, draws which of two rewards it is, and pays
 * that reward out. DailyDate keeps the last claimed day and the drawn kind in the settings.
 * DailyBonusManager, the popup, reads the kind back from there whenever it needs it, so the draw
 * has to be stored before the popup is enabled. Collecting, plain or doubled, credits first and
 * then runs the close button's handler, which stamps the day and closes the panel.
 */
#include "economy/daily_bonus.h"

#include "board/scene_names.h"
#include "economy/purchaser.h"
#include "engine/counter.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"

namespace ambrel {

// ---------------------------------------------------------------- DailyDate

void DailyDate::SetDate() {
    world().settings().SetString(PrefsLastDailyBonusDate, eng::Dates::Format(world().dates().NowUtc(), DatePattern));
}

std::optional<eng::DateTime> DailyDate::GetLastPlayedDate() const {
    return eng::Dates::Parse(world().settings().GetString(PrefsLastDailyBonusDate), DatePattern);
}

// Whole days from the stored date to today: with 3/09/2024 stored, 3/10/2024 gives 86400 / 86400 =
// 1. If either date fails to parse the answer is 1, which reads as a new day.
int64_t DailyDate::DateRanges() const {
    // Written and read back with the pattern, today loses its time of day.
    auto today = eng::Dates::Parse(eng::Dates::Format(world().dates().NowUtc(), DatePattern), DatePattern);
    auto last = GetLastPlayedDate();
    if (!today || !last) return 1;
    return (eng::Dates::ToSeconds(*today) - eng::Dates::ToSeconds(*last)) / 86400;
}

// A stored day later than today gives a negative range, so after the clock is set back there is no
// offer until the stored day has passed.
bool DailyDate::CheckRangeOfDates() {
    eng::Settings& s = world().settings();
    // A date that does not parse (another build's, a hand edit) counts as another day:
    // the bonus is offered and today's date replaces it.
    if (s.HasKey(PrefsLastDailyBonusDate) && GetLastPlayedDate() && DateRanges() <= 0) return false;
    std::string today = eng::Dates::Format(world().dates().NowUtc(), DatePattern);
    // Readers take 0 as coins and other values as undo. The kind goes into the same write as the
    // date, so a claimed day has its kind with it.
    int kind = world().random().Range(0, 2);
    s.Write(eng::Settings::Batch().SetString(PrefsLastDailyBonusDate, today).SetInt(PrefsBonusIndex, kind));
    return true;
}

// ---------------------------------------------------------------- DailyBonusManager

void DailyBonusManager::FindManagers() {
    // A null panelManager makes Update repeat all three lookups each frame; once it is found they
    // stop.
    if (panelManager) return;
    if (auto* c = world().Find(names::kCanvas)) {
        purchaser = c->GetComponent<Purchaser>();
        panelManager = c->GetComponent<PanelManager>();
        dailyDate = c->GetComponent<DailyDate>();
    }
}

void DailyBonusManager::Start() { FindManagers(); }

std::string DailyBonusManager::GetRvType() const {
    return world().settings().GetInt(DailyDate::PrefsBonusIndex, 0) != 0 ? "2UndoDailyBonus" : "25CoinsDailyBonus";
}

void DailyBonusManager::OnEnable() {
    if (world().settings().GetInt(DailyDate::PrefsBonusIndex, 0) != 0) {
        if (undoBonus) undoBonus->SetActive(true);
    } else if (coinBonus) {
        coinBonus->SetActive(true);
    }
    LogRvImpressionEvent();
}

void DailyBonusManager::LogRvImpressionEvent() { analytics::RvImpression(DDNAConstants::ScreenHome, GetRvType()); }

void DailyBonusManager::Update() {
    FindManagers();
    if (world().input().backDown && panelManager && panelManager->IsLastOpenedPopup(&gameObject())) Close();
}

void DailyBonusManager::Close() {
    FindManagers();
    if (dailyDate) dailyDate->SetDate();
    if (panelManager) panelManager->CloseDailyBonusPanel();
}

void DailyBonusManager::OnClickCloseButton() {
    analytics::DailyBonusClick(DDNAConstants::ButtonClose);
    Close();
}

void DailyBonusManager::CollectCoin(int coin) {
    if (coinManager) coinManager->Add(coin);
    OnClickCloseButton();
}

void DailyBonusManager::CollectUndo(int undo) {
    eng::Settings& s = world().settings();
    s.SetInt("undo", eng::AddToCounter(s.GetInt("undo", 0), undo));
    OnClickCloseButton();
}

void DailyBonusManager::OnClickCollectButton() {
    // The event names the kind before the bonus is credited and is sent after it, so the
    // close event that collecting sends comes first and the balance includes the bonus.
    if (world().settings().GetInt(DailyDate::PrefsBonusIndex, 0) != 0)
        CollectUndo(DefaultUndoBonus);
    else
        CollectCoin(DefaultCoinBonus);
    analytics::DailyBonusClick(DDNAConstants::ButtonCollect);
}

void DailyBonusManager::OnClickDoubleButton() {
    // Disabled first so that a second tap can't start another video; the ways out that leave the
    // popup open enable it again.
    if (doubleRVButton) doubleRVButton->interactable = false;
    analytics::DailyBonusClick(DDNAConstants::ButtonDouble);
    PublishingService* ps = PublishingService::Instance;
    if (!ps || !ps->IsRewardedVideoAvailable()) {
        if (doubleRVButton) doubleRVButton->interactable = true;
        return;
    }
    analytics::RvClicked(DDNAConstants::ScreenHome, GetRvType());
    analytics::RvWatched(DDNAConstants::ScreenHome, GetRvType());
    // The popup may be destroyed while the video plays; self then tests false and nothing is
    // touched.
    eng::Ref<DailyBonusManager> self(this);
    ps->ShowRewardedVideo([self](bool success) {
        if (!self) return;
        if (self->doubleRVButton) self->doubleRVButton->interactable = true;
        // An unfinished video leaves the popup open, with the plain bonus still to collect. A
        // finished one pays double, 2 * 25 = 50 coins or 2 * 2 = 4 undo, and closes it.
        if (!success) return;
        if (self->world().settings().GetInt(DailyDate::PrefsBonusIndex, 0) != 0)
            self->CollectUndo(2 * DefaultUndoBonus);
        else
            self->CollectCoin(2 * DefaultCoinBonus);
    });
}

}  // namespace ambrel
