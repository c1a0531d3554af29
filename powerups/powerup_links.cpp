/*
 * Passes the power-ups' questions and orders on to the session, the panels, the video service and
 * analytics. It keeps no state: the game manager is looked up on every call that needs it. Without
 * one, questions about the game answer false and orders to it do nothing, except that payments and
 * stored writes still go straight to the coins or the settings.
 */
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

bool IsPowerUpAble(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    return gm && gm->IsPowerUpAble();
}

void IsPowerUpAble(eng::World& w, bool able) {
    if (GameManager* gm = GameManager::InstanceIn(w)) gm->IsPowerUpAble(able);
}

// The shared flag alone is not enough: the hammer opens it again as soon as its blow lands, while
// its chain is still to run. So each power-up is also asked whether it is at work, and one missing
// from the scene does not block.
bool BetweenMoves(const HexGridManager& grid) {
    eng::World& w = grid.world();
    if (!IsPowerUpAble(w) || grid.Spawnable() || grid.IsChainRunning()) return false;
    if (auto* hammer = w.FindObjectOfType<HammerController>(true); hammer && hammer->Striking()) return false;
    if (auto* trash = w.FindObjectOfType<TrashController>(true); trash && trash->Discarding()) return false;
    if (auto* undo = w.FindObjectOfType<UndoController>(true); undo && undo->Undoing()) return false;
    return true;
}

void PauseGame(eng::World& w) {
    if (GameManager* gm = GameManager::InstanceIn(w)) gm->Pause(false);
}

void UnpauseGame(eng::World& w) {
    if (GameManager* gm = GameManager::InstanceIn(w)) gm->Unpause();
}

// A paused game counts as one under way, so quitting from a pause still stores the hammer's price.
bool IsPlayOrPause(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (!gm) return false;
    auto s = gm->State();
    return s == GameManager::States::Play || s == GameManager::States::Pause;
}

bool IsPlay(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    return gm && gm->State() == GameManager::States::Play;
}

// Stricter than IsPlay: an advert overlay or a covering panel also blocks the tap. Without a panel
// manager only the state and the overlay decide.
bool BoardTakesTaps(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (!gm || gm->State() != GameManager::States::Play || w.sdk().OverlayShown()) return false;
    PanelManager* panels = gm->PanelMngr();
    return !panels || !panels->CoversGame();
}

// With no game manager to tie the payment to a stored moment, the coins are taken at once.
void PayBeforeRest(CoinManager& coins, int price) {
    if (GameManager* gm = GameManager::InstanceIn(coins.world()))
        gm->PayBeforeRest(coins, price);
    else
        coins.Add(-price);
}

// The batch is handed over whole to one branch or the other, so its writes are made once. `gm` is
// tested first because the call goes through it.
void StoreUndoneMoment(eng::World& w, const Board& board, const std::string& group, eng::Settings::Batch with) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (gm && IsPlayOrPause(w))
        gm->StoreMoment(board, group, gm->State(), std::move(with));
    else
        w.settings().Write(with);
}

// Branches as StoreUndoneMoment does, but passes neither a waiting group nor the game's state.
void StoreLaunchedMoment(eng::World& w, const Board& landed, eng::Settings::Batch with) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (gm && IsPlayOrPause(w))
        gm->StoreLaunch(landed, std::move(with));
    else
        w.settings().Write(with);
}

// Changes the look only; whether the button reacts is up to the caller, as in
// HammerController::Refresh. A control without a CanvasGroup keeps its look.
void ShowUsable(eng::GameObject& control, bool usable) {
    if (auto* cg = control.GetComponent<eng::CanvasGroup>()) cg->alpha = usable ? 1.0f : DisabledAlpha;
}

bool IsTip2Completed(eng::World& w) { return TipController::IsTip2Completed(w); }

bool HasInternet(eng::World&) { return InternetChecker::Status(); }

// No publishing service counts as no video ready, which sends HintClick to the shop.
bool RewardedVideoReady() {
    return PublishingService::Instance && PublishingService::Instance->IsRewardedVideoAvailable();
}

// Without a service the callback runs with false inside this very call, before it returns. A
// caller must therefore have its state in order beforehand; the hammer and the hint both return
// straight after.
void ShowRewardedVideo(std::function<void(bool)> done) {
    if (PublishingService::Instance)
        PublishingService::Instance->ShowRewardedVideo(std::move(done));
    else if (done)
        done(false);
}

// Without a game manager or its panels the press has no effect.
void OpenShopForCoins(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (gm && gm->PanelMngr())
        gm->PanelMngr()->ShowShopPanel(DDNAConstants::ScreenMainScreen, DDNAConstants::ShopSourceTypeNotEnoughCoins);
}

void WarnNoInternet(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    if (gm && gm->PanelMngr()) gm->PanelMngr()->ShowWarningPanel(WarningTypes::NoInternet);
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
// Feeds two records: the analytics event is sent in any case, the statistics count only where the
// world has statistics.
void ReportPowerUpUsed(eng::World& w, const std::string& name) {
    analytics::PowerUpUsed(name);
    if (Statistics* stats = Statistics::InstanceIn(w)) stats->PowerUpUsed();
}
void ReportTransaction(eng::World&, const std::string& productId, int pricePaid) {
    analytics::Transaction(productId, pricePaid);
}

}  // namespace ambrel::powerups
