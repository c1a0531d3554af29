// Minimal popups for the parts of the game that bring their own: a titled card that closes.
// Each function moves to its owner's scene file when that popup is built for real.
#include "engine/world.h"
#include "scene/art.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"

namespace ambrel {

namespace {
// Back closes the popup when it is the topmost one.
class PlaceholderPopup : public eng::Component {
public:
    PanelManager* panels = nullptr;
    void (PanelManager::*close)() = nullptr;
    void Update() override {
        if (world().input().backDown && panels && panels->IsLastOpenedPopup(&gameObject())) (panels->*close)();
    }
};

eng::GameObject* Placeholder(PanelContext& ctx, const std::string& name, const std::string& title, const std::string& icon,
                             const std::string& message, void (PanelManager::*close)()) {
    eng::GameObject* card = ui::PopupFrame(ctx, name, {820, 760}, title);
    eng::GameObject* root = card->parent();
    PanelManager* pm = ctx.panels;
    auto* p = root->AddComponent<PlaceholderPopup>();
    p->panels = pm;
    p->close = close;
    ui::Icon(card, icon, {0, 110}, 170, eng::Color(1, 1, 1, 1));
    ui::Label(card, "Message", message, 50, ctx.skin.hud, {0, -70}, {740, 140});
    ui::CloseCorner(ctx, card, [pm, close] { (pm->*close)(); });
    ui::MakeButton(ctx.world, "OkButton", card, {0.5f, 0.5f}, {0, -250}, {460, 150}, ctx.skin.accent, "check", "OK",
                   eng::Color::Hex(0x2A2117), [pm, close] { (pm->*close)(); });
    return root;
}
}  // namespace

eng::GameObject* BuildSettingsPanel(PanelContext& ctx) {
    return Placeholder(ctx, "SettingsPanel", "Settings", "settings", "Sound and music", &PanelManager::CloseSettingsPanel);
}

}  // namespace ambrel
