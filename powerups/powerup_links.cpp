#include "powerups/powerup_links.h"

#include "board/hex_grid_manager.h"
#include "engine/ui.h"
#include "resolution/coin_manager.h"
#include "engine/world.h"
#include "powerups/hammer_controller.h"
#include "powerups/trash_controller.h"
#include "powerups/undo_controller.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "services/social.h"
#include "session/game_manager.h"
#include "session/statistics.h"
#include "session/tip_controller.h"

namespace ambrel::powerups {

bool IsPowerUpAble() { return GameManager::Instance && GameManager::Instance->IsPowerUpAble(); }

void IsPowerUpAble(bool able) {
    if (GameManager::Instance) GameManager::Instance->IsPowerUpAble(able);
}

bool BetweenMoves(const HexGridManager& grid) {
    if (!IsPowerUpAble() || grid.Spawnable() || grid.IsChainRunning()) return false;
    const eng::World& w = grid.world();
    if (auto* hammer = w.FindObjectOfType<HammerController>(true); hammer && hammer->Striking()) return false;
    if (auto* trash = w.FindObjectOfType<TrashController>(true); trash && trash->Discarding()) return false;
    if (auto* undo = w.FindObjectOfType<UndoController>(true); undo && undo->Undoing()) return false;
    return true;
}

void PauseGame() {
    if (GameManager::Instance) GameManager::Instance->Pause(false);
}

void UnpauseGame() {
    if (GameManager::Instance) GameManager::Instance->Unpause();
}

bool IsPlayOrPause() {
    if (!GameManager::Instance) return false;
    auto s = GameManager::Instance->State();
    return s == GameManager::States::Play || s == GameManager::States::Pause;
}

bool IsPlay() { return GameManager::Instance && GameManager::Instance->State() == GameManager::States::Play; }

bool BoardTakesTaps(eng::World& w) {
    GameManager* gm = GameManager::Instance;
    if (!gm || gm->State() != GameManager::States::Play || w.sdk().OverlayShown()) return false;
    PanelManager* panels = gm->PanelMngr();
    return !panels || !panels->CoversGame();
}

void PayBeforeRest(CoinManager& coins, int price) {
    if (GameManager::Instance)
        GameManager::Instance->PayBeforeRest(coins, price);
    else
        coins.Add(-price);
}

void StoreUndoneMoment(const Board& board, const std::string& group, eng::Settings::Batch with) {
    GameManager* gm = GameManager::Instance;
    if (gm && IsPlayOrPause())
        gm->StoreMoment(board, group, gm->State(), std::move(with));
    else if (eng::World* w = eng::World::Current())
        w->settings().Write(with);
}

void StoreLaunchedMoment(const Board& landed, eng::Settings::Batch with) {
    GameManager* gm = GameManager::Instance;
    if (gm && IsPlayOrPause())
        gm->StoreLaunch(landed, std::move(with));
    else if (eng::World* w = eng::World::Current())
        w->settings().Write(with);
}

void ShowUsable(eng::GameObject& control, bool usable) {
    if (auto* cg = control.GetComponent<eng::CanvasGroup>()) cg->alpha = usable ? 1.0f : DisabledAlpha;
}

bool IsTip2Completed(eng::World& w) { return TipController::IsTip2Completed(w); }

bool HasInternet(eng::World&) { return InternetChecker::Status(); }

bool RewardedVideoReady() { return PublishingService::Instance && PublishingService::Instance->IsRewardedVideoAvailable(); }

void ShowRewardedVideo(std::function<void(bool)> done) {
    if (PublishingService::Instance)
        PublishingService::Instance->ShowRewardedVideo(std::move(done));
    else if (done)
        done(false);
}

void OpenShopForCoins(eng::World&) {
    if (GameManager::Instance && GameManager::Instance->PanelMngr())
        GameManager::Instance->PanelMngr()->ShowShopPanel(DDNAConstants::ScreenMainScreen,
                                                          DDNAConstants::ShopSourceTypeNotEnoughCoins);
}

void WarnNoInternet(eng::World&) {
    if (GameManager::Instance && GameManager::Instance->PanelMngr())
        GameManager::Instance->PanelMngr()->ShowWarningPanel(WarningTypes::NoInternet);
}

void ReportButton(eng::World&, const std::string& button) {
    analytics::ButtonClick(DDNAConstants::ScreenMainScreen, button);
}
void ReportSurpriseBoxButton(eng::World&, float fillPercent) { analytics::SurpriseBoxClick(fillPercent); }
void ReportRvClicked(eng::World&, const std::string& rvType) {
    analytics::RvClicked(DDNAConstants::ScreenMainScreen, rvType);
}
void ReportRvWatched(eng::World&, const std::string& rvType) {
    analytics::RvWatched(DDNAConstants::ScreenMainScreen, rvType);
}
void ReportPowerUpUsed(eng::World&, const std::string& name) {
    analytics::PowerUpUsed(name);
    if (Statistics::Instance) Statistics::Instance->PowerUpUsed();
}
void ReportTransaction(eng::World&, const std::string& productId, int pricePaid) {
    analytics::Transaction(productId, pricePaid);
}

}  // namespace ambrel::powerups
