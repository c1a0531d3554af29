// Immediate-mode drawing of the SDK's overlays with the engine's own primitives, so every
// front end that shows the engine's draw list (desktop, browser, headless pictures) shows
// them too. Layout is in canvas units: 1080 x 1920, origin at the top left, fitted into
// the screen like the game's canvas.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"

namespace plat::sdk {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;  // canvas units, top-left corner
    bool Contains(eng::Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

struct Control {
    std::string id;
    Box box;
};

// The dark skin's colours by name: the backdrop's default here. The dialogs' own look
// comes from the game (PublishingSdk::SetOverlayLook), the adverts' from its campaigns.
namespace palette {
constexpr eng::Color kBackdrop{0.03f, 0.04f, 0.07f, 0.82f};
constexpr eng::Color kPanel{0x28 / 255.f, 0x30 / 255.f, 0x42 / 255.f, 1};
constexpr eng::Color kPanelDeep{0x1B / 255.f, 0x21 / 255.f, 0x30 / 255.f, 1};
constexpr eng::Color kRim{0x32 / 255.f, 0x3B / 255.f, 0x50 / 255.f, 1};
constexpr eng::Color kText{0xF4 / 255.f, 0xF1 / 255.f, 0xEA / 255.f, 1};
constexpr eng::Color kMuted{0xA9 / 255.f, 0xB0 / 255.f, 0xC2 / 255.f, 1};
constexpr eng::Color kAccent{0xFF / 255.f, 0xC9 / 255.f, 0x4A / 255.f, 1};
constexpr eng::Color kAccentText{0x3A / 255.f, 0x2E / 255.f, 0x1E / 255.f, 1};
constexpr eng::Color kGood{0x1F / 255.f, 0xB5 / 255.f, 0x8F / 255.f, 1};
constexpr eng::Color kBad{0xF2 / 255.f, 0x5F / 255.f, 0x5C / 255.f, 1};
}  // namespace palette

class OverlayUi {
public:
    static constexpr float kWidth = 1080, kHeight = 1920;

    // list null: layout only (the controls are collected, nothing is drawn).
    OverlayUi(int screenWidth, int screenHeight, eng::DrawList* list);

    void Fill(const Box& b, eng::Color c, float corner = 0);
    // A flat-topped hexagon filling the box's width (a tile of the game).
    void Hex(const Box& b, eng::Color c);
    void Backdrop(eng::Color c = palette::kBackdrop);  // the whole screen, not just the canvas
    void Label(const Box& b, const std::string& text, float size, eng::Color c, eng::HAlign h = eng::HAlign::Center,
               bool bold = true);
    void Icon(const Box& b, const std::string& name, eng::Color c);
    // A rounded button with a label (and an icon left of it when given).
    void Button(const std::string& id, const Box& b, const std::string& label, eng::Color fill, eng::Color text,
                const std::string& icon = "");
    // A control without drawing of its own (drawn by the caller).
    void Hit(const std::string& id, const Box& b) { controls_.push_back({id, b}); }

    const std::vector<Control>& controls() const { return controls_; }
    // Screen pixels (origin bottom left) to canvas units.
    eng::Vec2 ToCanvas(eng::Vec2 screen) const;
    // Canvas units to screen pixels (origin bottom left), the centre of a box.
    eng::Vec2 ToScreen(const Box& b) const;
    float scale() const { return scale_; }
    // A strip of the given height along the screen's bottom edge, the full screen wide (on
    // a screen of another shape than the canvas that reaches past the canvas).
    Box BottomStrip(float height) const;

private:
    eng::RectPx Px(const Box& b) const;

    int sw_, sh_;
    eng::DrawList* list_;
    float scale_, ox_, oy_;
    std::vector<Control> controls_;
    std::vector<eng::Vec2> scratch_, pts_;
};

}  // namespace plat::sdk
