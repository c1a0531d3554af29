/*
 * Arms a blow on a press, waits for a tap on a tile, then takes that tile out and lets the board
 * resolve. ClickHammer settles whether coins or a video cover the blow, Click holds the waiting
 * group and marks the tiles, and Update turns the next tap into a hit or a put-down.
 * MoveTargetPosition then plays the blow out over time. `clicked` spans the armed stretch and
 * `striking` the one from the hit to the end of the chain. Coins are charged at the hit, so
 * putting the hammer down costs none.
 */
#include "powerups/hammer_controller.h"

#include <algorithm>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"

namespace ambrel {

void HammerController::Awake() {
    hammerButton = gameObject().GetComponent<eng::Button>();
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
    if (auto* c = world().Find(names::kConnectionManager)) connectionManager = c->GetComponent<ConnectionManager>();
    price.BindVideo(Launch(world()).HammerForRV);
    price.Restore(world().settings());
}

void HammerController::Start() {
    // The hit moves the hammer over a tile; MoveTargetPosition brings it back to this place.
    if (hammerPositionAnim) defaultPosition = hammerPositionAnim->position();
    clicked = false;
    Refresh();
}

// Until its chain has come to rest a blow is not in the stored game, which resumes from
// before it: so is its price.
void HammerController::OnApplicationQuit() {
    // Outside a running or paused game nothing is written, so the starting price that Restore left
    // in the settings stands.
    if (powerups::IsPlayOrPause(world())) price.Store(world().settings(), striking);
}

void HammerController::Refresh() {
    price.ShowOn(priceText, coinPrice, rvPrice, coinManager);
    if (!gameObject().activeInHierarchy() || !hammerButton) return;
    bool usable = hexGridManager && !hexGridManager->IsHexGridEmpty() && powerups::IsTip2Completed(world());
    hammerButton->interactable = usable;
    powerups::ShowUsable(gameObject(), usable);
}

void HammerController::ClickHammer() {
    powerups::ReportButton(world(), powerups::kHammer.button);
    // While armed, a press is left to Update, where a tap that meets no tile puts the hammer down.
    if (clicked || !hexGridManager) return;
    if (!powerups::BetweenMoves(*hexGridManager)) return;
    armedFree = false;
    // With 15 coins and a price of 20, the first press plays the video, which leaves a balance of
    // one blow; the next press finds no video left, spends that balance and arms free. With
    // neither video nor balance the shop opens.
    if (price.Short(coinManager)) {
        if (price.VideoLeft()) {
            if (!price.VideoCanPlay(world(), powerups::kHammer.analytics)) return;
            // The video may end after this controller is gone, so the callback holds a Ref and
            // tests it before touching a member.
            eng::Ref<HammerController> self(this);
            powerups::ShowRewardedVideo([self](bool success) {
                if (!success || !self) return;
                self->price.UseVideo();
                self->hammerBalance = 1;
                self->usedWithRV = true;
                powerups::ReportRvWatched(self->world(), powerups::kHammer.analytics);
                self->Refresh();
            });
            return;
        }
        if (hammerBalance < 1) {
            powerups::OpenShopForCoins(world());
            return;
        }
        hammerBalance = 0;
        armedFree = true;
    }
    Click();
}

// Holding remembers the group only if its control was enabled, so one that was disabled for
// another reason is not switched on at release. Release enables it only while it is still the
// board's waiting group and no spawn is due.
void HammerController::HoldNextGroup(bool hold) {
    if (hold) {
        eng::GameObject* g = hexGridManager ? hexGridManager->nextHexGroup.get() : nullptr;
        auto* control = g ? g->GetComponent<HexGroupControl>() : nullptr;
        if (control && control->enabled()) {
            control->SetEnabled(false);
            heldGroup = g;
        }
        return;
    }
    eng::GameObject* g = heldGroup.get();
    // Dropped before the checks, so a second release finds nothing to enable.
    heldGroup.reset();
    if (g && !g->destroyed() && hexGridManager && hexGridManager->nextHexGroup == g && !hexGridManager->Spawnable())
        if (auto* control = g->GetComponent<HexGroupControl>()) control->SetEnabled(true);
}

void HammerController::Click() {
    // Closes the shared flag that BetweenMoves reads, which keeps the other power-ups out until a
    // hit or Unclick opens it again.
    powerups::IsPowerUpAble(world(), false);
    HoldNextGroup(true);
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) {
            eng::GameObject* tile = hexGridManager->TileAt(x, y);
            if (!tile || !circleRotating) continue;
            xList.push_back(world().Instantiate(*circleRotating, tile->position(), circleRotating->rotation));
        }
    clicked = true;
    ShowCancel(true);
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) anim->SetTrigger("HammerEnable");
}

void HammerController::Unclick() {
    if (!clicked) return;  // a hit came first
    powerups::IsPowerUpAble(world(), true);
    clicked = false;
    ClearX();
    HoldNextGroup(false);
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) anim->SetTrigger("HammerNormal");
}

void HammerController::ClearX() {
    for (auto& x : xList)
        if (x) world().Destroy(x.get());
    xList.clear();
    ShowCancel(false);
}

void HammerController::ShowCancel(bool shown) {
    if (cancelMark) cancelMark->SetActive(shown);
}

void HammerController::Update() {
    if (!clicked || !world().input().pointerDown || !hexGridManager) return;
    // A popup over the board takes the tap; the hammer stays armed for after it.
    if (!powerups::BoardTakesTaps(world())) return;
    const auto& in = world().input();
    eng::Vec2 p = world().camera().ScreenToWorldPoint({in.pointer.x, in.pointer.y, 0}).xy();
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y) {
            eng::GameObject* tile = hexGridManager->TileAt(x, y);
            // A tap 0.26 from a tile's centre hits it and one at 0.27 misses. The first match ends
            // the search.
            if (!tile || eng::Vec2::Distance(tile->position().xy(), p) >= HitRadius) continue;
            // The listener is told before the coins and the tile go, so it can still read the
            // state from before the use.
            if (onUsed) onUsed(PowerUpUse{powerups::kHammer.record, x, y, "", 0});
            int paid = 0;
            if (!armedFree && coinManager && !price.Short(coinManager)) {
                paid = price.Value();
                powerups::PayBeforeRest(*coinManager, paid);
            }
            if (hammerHitAnin) hammerHitAnin->SetTrigger("Hit");
            // Cleared at once, so an Unclick still pending from an earlier miss does nothing. The
            // waiting group stays held until the coroutine ends.
            clicked = false;
            ClearX();
            if (hammerPositionAnim) {
                eng::Vec3 t = tile->position();
                eng::Vec3 s = world().camera().WorldToScreenPoint({t.x + 0.5f, t.y + 0.4f, 0});
                hammerPositionAnim->SetPosition(s);
                hammerPositionAnim->SetActive(true);
            }
            // Set before the shared flag opens again below: from there on Striking() alone keeps
            // BetweenMoves false for this blow.
            striking = true;
            StartCoroutine(MoveTargetPosition(x, y));
            powerups::IsPowerUpAble(world(), true);
            powerups::ReportPowerUpUsed(world(), std::string(powerups::kHammer.analytics) + "PowerUp");
            if (!usedWithRV) powerups::ReportTransaction(world(), powerups::kHammer.record, paid);
            usedWithRV = false;
            armedFree = false;
            // The order matters: a first use marks 20 and then doubles to 40, so a quit during the
            // chain stores 20 and one after it 40.
            price.MarkBeforeUse();
            price.Double();
            Refresh();
            return;
        }
    // No tile was hit. `clicked` stays true for the delay, so a ClickHammer call in that time
    // returns early instead of arming again.
    Invoke([this] { Unclick(); }, 0.1);
}

eng::Routine HammerController::MoveTargetPosition(int column, int row) {
    co_await eng::Seconds(0.5);
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->PlayOneShot(hitSound);
    // Looked up again after the wait, as the cell may have emptied meanwhile; the chain is started
    // either way.
    if (eng::GameObject* tile = hexGridManager->TileAt(column, row)) {
        if (connectionManager) connectionManager->RemoveConnection(tile->GetInstanceID());
        tile->GetComponent<Hex>()->StartDisappear(tile->position());
        // The cell is emptied before DeleteHexs starts, so the chain works on a board without this
        // tile.
        hexGridManager->ClearTile(column, row);
    }
    // The chain belongs to the board, so the board's own bookkeeping sees it run.
    hexGridManager->StartCoroutine(hexGridManager->DeleteHexs());
    clicked = false;
    ClearX();
    co_await eng::Seconds(0.5);
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) anim->SetTrigger("HammerNormal");
    if (hammerPositionAnim) hammerPositionAnim->SetPosition(defaultPosition);
    // `striking` must outlast the chain: it decides which price a quit stores and keeps other
    // power-ups waiting.
    co_await eng::Until([this] { return !hexGridManager->IsChainRunning(); });
    striking = false;
    HoldNextGroup(false);
    Refresh();
}

// ------------------------------------------------------------------ markers

void HammerXController::Start() {
    // Update scales the opacity from this kept colour; scaling the current one would compound the
    // dimming every frame.
    if (auto* sr = gameObject().GetComponent<eng::SpriteRenderer>()) color = sr->color;
}

void HammerXController::Update() {
    // Reduced motion: the markers stand still instead of blinking.
    if (eng::MotionPreference::Reduced(world()))
        alpha = kBrightAlpha;
    else
        alpha += isUp ? 0.04f : -0.04f;
    // The direction flips only past an end: rising from -0.6 by 0.04 a frame, the alpha passes 0.7
    // after 33 frames and turns down.
    if (alpha > kBrightAlpha || alpha < -1.5f) isUp = alpha < -1.5f;
    // The swing's lower part, where the alpha is below zero, holds the marker at its dimmest.
    float k = std::clamp(alpha / kBrightAlpha, 0.0f, 1.0f);
    // An alpha of 0.35 gives k = 0.5 and so 0.45 + 0.55 * 0.5 = 0.725 of the marker's own opacity.
    if (auto* sr = gameObject().GetComponent<eng::SpriteRenderer>())
        sr->color = color.WithAlpha(color.a * (kDimmest + (1 - kDimmest) * k));
}

}  // namespace ambrel
