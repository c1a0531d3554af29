#include "app/popup_foresight.h"

#include <iterator>

#include "engine/ui.h"
#include "engine/world.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"

namespace ambrel::app {

void PopupForesight::Presented(eng::World& world, eng::Renderer& renderer) {
    if (!renderer.ForeseesImages()) return;
    if (wait_ > 0) {
        --wait_;
        return;
    }
    GameManager* gm = GameManager::InstanceIn(world);
    PanelManager* pm = gm ? gm->PanelMngr() : nullptr;
    if (!pm || pm->popups.empty()) return;
    // The screens a press opens whole (the game's first, as play is pressed soonest),
    // then the popups.
    eng::GameObject* const screens[] = {pm->hudPanel, pm->homePanel, pm->gameOverPanel};
    const size_t count = std::size(screens) + pm->popups.size();
    if (next_ >= count) {
        next_ = 0;
        roundDone_ = true;
    }
    const size_t at = next_++;
    eng::GameObject* popup = at < std::size(screens) ? screens[at] : pm->popups[at - std::size(screens)];
    // The first round goes one a frame; then one every so often keeps what the caches let
    // go, and whatever was missing (a skin change, a new window size) brings the next one
    // sooner.
    if (roundDone_) wait_ = kFramesBetween;
    if (!popup || popup->activeSelf()) return;
    // As it rests once open: opaque, its card at full size (the opening animation sets
    // both as the popup shows).
    auto* group = popup->GetComponent<eng::CanvasGroup>();
    float alpha = group ? group->alpha : 1;
    if (group) group->alpha = 1;
    eng::GameObject* card = nullptr;
    for (eng::GameObject* c : popup->children())
        if (c->name() == "Card") card = c;
    eng::Vec3 scale = card ? card->localScale() : eng::Vec3{1, 1, 1};
    if (card) card->SetLocalScale({1, 1, 1});
    list_.Clear();
    list_.width = world.camera().screenWidth;
    list_.height = world.camera().screenHeight;
    world.ui().DrawHidden(*popup, list_);
    if (card) card->SetLocalScale(scale);
    if (group) group->alpha = alpha;
    if (renderer.Foresee(list_) && roundDone_) wait_ = kFramesAfterMissing;
}

}  // namespace ambrel::app
