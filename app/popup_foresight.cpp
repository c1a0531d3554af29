#include "app/popup_foresight.h"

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
    GameManager* gm = GameManager::Instance;
    PanelManager* pm = gm ? gm->PanelMngr() : nullptr;
    if (!pm || pm->popups.empty()) return;
    // The popups, and the screens a press opens whole (the game's, home, game over).
    const size_t count = pm->popups.size() + 3;
    if (next_ >= count) {
        next_ = 0;
        roundDone_ = true;
    }
    const size_t at = next_++;
    eng::GameObject* popup = at < pm->popups.size() ? pm->popups[at]
                             : at == pm->popups.size()     ? pm->hudPanel
                             : at == pm->popups.size() + 1 ? pm->homePanel
                                                           : pm->gameOverPanel;
    // The first round goes a popup a frame; then one every so often keeps what a skin
    // change or a new window size asks, and what the caches let go.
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
    renderer.Foresee(list_);
}

}  // namespace ambrel::app
