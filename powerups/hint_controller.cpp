/*
 * Draws faint tiles where the waiting group could go, paid for in coins or with a video. HintClick
 * makes sure there is a placement before anything is charged, and Show works it out again and
 * draws it. Show also records the group's position and turn, which Update compares each frame to
 * decide when to Hide. While `shown` is set, further requests are turned away.
 */
#include "powerups/hint_controller.h"

#include <cmath>

#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "resolution/coin_manager.h"

namespace ambrel {

namespace {
// Above the board's tiles and shadows, below a group in flight.
constexpr int kGhostOrder = 40;

HexGroup* Waiting(HexGridManager* grid) {
    eng::GameObject* g = grid ? grid->nextHexGroup.get() : nullptr;
    return g ? g->GetComponent<HexGroup>() : nullptr;
}

PowerUpUse HintUse() {
    PowerUpUse use;
    use.powerup = "hint";
    return use;
}

bool Same(eng::Vec3 a, eng::Vec3 b) { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f; }
// For unit quaternions q and -q are the same turn, hence the absolute value of the dot product.
// The limit lets turns up to about 1.6 degrees apart pass as equal.
bool Same(eng::Quat a, eng::Quat b) { return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 0.9999f; }
}  // namespace

void HintController::HintClick() {
    powerups::ReportButton(world(), "HintButton");
    HexGroup* g = Waiting(hexGridManager);
    if (!hexGridManager || !g || shown || !powerups::IsPlay(world()) || !powerups::BetweenMoves(*hexGridManager))
        return;
    if (auto* control = g->gameObject().GetComponent<HexGroupControl>(); control && control->IsGrabed()) return;
    // Leaves before any payment when the group has no placement to show.
    if (ChoosePlacement(*hexGridManager, *g).cells.empty()) return;
    // Exactly 30 coins are enough and leave 0. The listener hears of the use before they are
    // taken.
    if (coinManager && coinManager->Coin() >= Price) {
        if (onUsed) onUsed(HintUse());
        coinManager->Coin(coinManager->Coin() - Price);
        Show();
        return;
    }
    if (!powerups::HasInternet(world())) {
        powerups::WarnNoInternet(world());
        return;
    }
    if (!powerups::RewardedVideoReady()) {
        powerups::OpenShopForCoins(world());
        return;
    }
    powerups::ReportRvClicked(world(), "Hint");
    eng::Ref<HintController> self(this);
    // The result arrives later, so Show looks up the waiting group afresh instead of using the one
    // checked above.
    powerups::ShowRewardedVideo([self](bool success) {
        if (!success || !self) return;
        if (self->onUsed) self->onUsed(HintUse());
        self->Show();
        powerups::ReportRvWatched(self->world(), "Hint");
    });
}

void HintController::Show() {
    // Clears an earlier ghost first, so its tiles are not left among the new ones.
    Hide();
    HexGroup* g = Waiting(hexGridManager);
    if (!g) return;
    Placement p = ChoosePlacement(*hexGridManager, *g);
    if (p.cells.empty()) return;
    for (const auto& [column, row, number] : p.cells) {
        eng::GameObject* t = world().CreateObject("HintGhost");
        t->SetPosition({column * HexGridManager::xStep, row * HexGridManager::yStepHalf, 0});
        auto* sr = t->AddComponent<eng::SpriteRenderer>();
        sr->sprite = face ? face(number) : nullptr;
        sr->color = eng::Color(1, 1, 1, GhostAlpha);
        sr->sortingOrder = kGhostOrder;
        tiles.emplace_back(t);
    }
    // Kept with the group's pose as the reference for Update; any difference from it ends the
    // ghost.
    shown = p;
    group = &g->gameObject();
    groupAt = g->gameObject().position();
    groupTurn = g->gameObject().rotation();
}

void HintController::Hide() {
    // A tile may already be gone, so each reference is tested before it is destroyed.
    for (auto& t : tiles)
        if (t) world().Destroy(t.get());
    tiles.clear();
    shown.reset();
    group.reset();
}

void HintController::Update() {
    if (world().input().KeyDown(eng::Key::H)) HintClick();
    if (!shown) return;
    eng::GameObject* g = group.get();
    // The group taken, turned, launched or replaced: the ghost has said what it had to.
    if (!g || g != (hexGridManager ? hexGridManager->nextHexGroup.get() : nullptr) || !Same(g->position(), groupAt) ||
        !Same(g->rotation(), groupTurn))
        Hide();
}

}  // namespace ambrel
