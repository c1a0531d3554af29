// The screens and popups of the canvas: HUD, home screen, game over, and the seven popups
// with their shared frame (dimmed backdrop, card, opening and closing animations).
//
// A popup that another part of the game owns (settings, shop, starter pack, daily bonus)
// is built by its own Build...Panel function, in its owner's scene file.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace eng {
class World;
}

namespace ambrel {

struct Palette;
class PanelManager;
class GameManager;
class CoinManager;
class ScoreManager;

struct PanelContext {
    eng::World& world;
    eng::GameObject* canvas;
    const Palette& skin;
    PanelManager* panels;
    GameManager* game;
    ScoreManager* score;
    CoinManager* coins = nullptr;  // made by BuildPanels, before the popups
};

// Builds every screen and popup under the canvas and wires them to the panel manager.
// Returns the coin counter ("Coin"), which the board and the power-ups use.
CoinManager* BuildPanels(PanelContext& ctx);

// ---- shared pieces, for the popups' own scene files
namespace ui {
eng::GameObject* Rect(eng::World& w, const std::string& name, eng::GameObject* parent, eng::Vec2 anchor, eng::Vec2 pos,
                      eng::Vec2 size);
// An object filling its parent: a screen, a popup's root, a page of a popup.
eng::GameObject* Stretched(eng::World& w, const std::string& name, eng::GameObject* parent);
eng::Text* Label(eng::GameObject* parent, const std::string& name, const std::string& text, float size,
                 eng::Color color, eng::Vec2 pos = {}, eng::Vec2 box = {900, 120});
eng::Image* Icon(eng::GameObject* parent, const std::string& icon, eng::Vec2 pos, float size, eng::Color color);
// A rounded panel on the object; it catches the pointer unless told otherwise.
eng::Image* Panel(eng::GameObject* o, eng::Color color, float corner);
// A plain shape on the object that lets the pointer through: glows, badges, tiles.
eng::Image* Picture(eng::GameObject* o, eng::Shape shape, eng::Color color);
// A rounded button with an optional icon and label.
eng::Button* MakeButton(eng::World& w, const std::string& name, eng::GameObject* parent, eng::Vec2 anchor,
                        eng::Vec2 pos, eng::Vec2 size, eng::Color fill, const std::string& icon,
                        const std::string& label, eng::Color ink, std::function<void()> onClick);
// The popups' card: a rounded panel with the title on a band at its top, centred in
// `parent`. Every popup has this one look.
eng::GameObject* PopupCard(eng::World& w, const Palette& skin, eng::GameObject* parent, eng::Vec2 cardSize,
                           const std::string& title);
// A popup: full-screen dimmed backdrop that blocks the pointer, a card in the middle, and
// the animator with "Open" and the "Close" trigger. Returns the card; the popup's root is
// the card's parent. The popup starts hidden.
eng::GameObject* PopupFrame(PanelContext& ctx, const std::string& name, eng::Vec2 cardSize, const std::string& title);
// A close control at the card's top right corner.
eng::Button* CloseCorner(PanelContext& ctx, eng::GameObject* card, std::function<void()> onClick);
}  // namespace ui

// The popups other parts own; each returns the popup's root.
eng::GameObject* BuildSettingsPanel(PanelContext& ctx);
eng::GameObject* BuildConsentPanel(PanelContext& ctx);
eng::GameObject* BuildShopPanel(PanelContext& ctx);
eng::GameObject* BuildStarterPackPanel(PanelContext& ctx);
eng::GameObject* BuildDailyBonusPanel(PanelContext& ctx);
class DailyChallenge;
eng::GameObject* BuildDailyPanel(PanelContext& ctx, DailyChallenge* daily);
eng::GameObject* BuildStatisticsPanel(PanelContext& ctx);

}  // namespace ambrel
