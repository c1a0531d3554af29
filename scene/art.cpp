#include "scene/art.h"

#include <memory>

namespace ambrel {

namespace {
using eng::Color;

// Colours step through lightness as well as hue, so neighbours in the number order stay
// apart for players who cannot tell some hues apart; the number is always drawn too.
SkinData MakeClassic() {
    SkinData s;
    s.name = "Classic";
    s.background = Color::Hex(0x1B2130);
    s.cell = Color::Hex(0x283042);
    s.cellRim = Color::Hex(0x323B50);
    s.pad = Color::Hex(0x2F3850);
    s.hud = Color::Hex(0xF4F1EA);
    s.accent = Color::Hex(0xFFC94A);
    s.tile = {Color::Hex(0xFFE680), Color::Hex(0xFFA94D), Color::Hex(0xF25F5C), Color::Hex(0xB83B7D),
              Color::Hex(0x8C6CF0), Color::Hex(0x3D8BE0), Color::Hex(0x1FB58F), Color::Hex(0x1C5A66),
              Color::Hex(0xFFFFFF), Color::Hex(0x30343F)};
    Color dark = Color::Hex(0x3A2E1E), light = Color::Hex(0xFFFFFF);
    s.tileText = {dark, dark, light, light, light, light, light, light, Color::Hex(0xC8931E), light};
    return s;
}

SkinData MakeCandy() {
    SkinData s;
    s.name = "Candy";
    s.background = Color::Hex(0xF6EFE6);
    s.cell = Color::Hex(0xE6DCCF);
    s.cellRim = Color::Hex(0xD9CDBE);
    s.pad = Color::Hex(0xE0D3C2);
    s.hud = Color::Hex(0x4A3B2C);
    s.accent = Color::Hex(0xE07A2E);
    s.tile = {Color::Hex(0xBDE7FF), Color::Hex(0x8FD694), Color::Hex(0xFFD166), Color::Hex(0xF79D65),
              Color::Hex(0xEF476F), Color::Hex(0xA05CD5), Color::Hex(0x3A6EA5), Color::Hex(0x2D6A4F),
              Color::Hex(0x4A3B2C), Color::Hex(0x1F1A17)};
    Color dark = Color::Hex(0x2E2419), light = Color::Hex(0xFFFFFF);
    s.tileText = {dark, dark, dark, dark, light, light, light, light, Color::Hex(0xFFD166), light};
    return s;
}

Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color Lighter(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

constexpr float kFaceScale = 0.5f;
constexpr float kW = 2 * kTileRadius / kFaceScale;  // face sprite width
constexpr float kH = kW * 0.8660254f;

eng::SpriteLayer Hexagon(float w, Color c, eng::Vec2 off = {}) {
    eng::SpriteLayer l;
    l.shape = eng::Shape::Hexagon;
    l.width = w;
    l.height = w * 0.8660254f;
    l.color = c;
    l.offset = off;
    return l;
}

int Index(int number) { return number < 1 ? 0 : (number > 10 ? 9 : number - 1); }
}  // namespace

const SkinData& Skin(int index) {
    static const SkinData skins[2] = {MakeClassic(), MakeCandy()};
    return skins[index == 1 ? 1 : 0];
}

int SkinCount() { return 2; }

eng::SpritePtr FaceSprite(const SkinData& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    // A darker rim below, the face, and a soft highlight toward the top.
    sp->layers.push_back(Hexagon(kW, Darker(c, 0.72f), {0, -0.05f}));
    sp->layers.push_back(Hexagon(kW * 0.97f, c));
    sp->layers.push_back(Hexagon(kW * 0.78f, Lighter(c, 0.12f), {0, 0.04f}));
    if (number >= 10) {
        eng::SpriteLayer icon;
        icon.shape = eng::Shape::Icon;
        icon.icon = "bomb";
        icon.width = icon.height = kW * 0.62f;
        icon.color = Color(1, 1, 1, 1);
        sp->layers.push_back(icon);
    } else {
        sp->label = std::to_string(number);
        sp->labelColor = s.tileText[static_cast<size_t>(Index(number))];
        sp->labelSize = kH * 0.5f;
    }
    return sp;
}

eng::SpritePtr ColorFaceSprite(const SkinData& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    sp->layers.push_back(Hexagon(kW, Lighter(c, 0.25f)));
    return sp;
}

eng::SpritePtr ShadowSprite(const SkinData& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    sp->layers.push_back(Hexagon(kW, c.WithAlpha(0.55f)));
    sp->layers.push_back(Hexagon(kW * 0.8f, s.cell.WithAlpha(0.6f)));
    sp->label = number >= 10 ? "" : std::to_string(number);
    sp->labelColor = c.WithAlpha(0.9f);
    sp->labelSize = kH * 0.38f;
    return sp;
}

eng::SpritePtr ConnectorSprite(const SkinData& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    eng::SpriteLayer bar;
    bar.shape = eng::Shape::RoundRect;
    bar.width = 0.17f;
    bar.height = 0.36f;
    bar.corner = 0.08f;
    bar.color = Darker(c, 0.8f);
    sp->layers.push_back(bar);
    bar.width = 0.09f;
    bar.height = 0.26f;
    bar.corner = 0.045f;
    bar.color = Lighter(c, 0.45f);
    sp->layers.push_back(bar);
    return sp;
}

eng::SpritePtr CellSprite(const SkinData& s) {
    auto sp = std::make_shared<eng::Sprite>();
    sp->layers.push_back(Hexagon(2 * kTileRadius, s.cellRim));
    sp->layers.push_back(Hexagon(2 * kTileRadius * 0.9f, s.cell));
    return sp;
}

eng::SpritePtr PadSprite(const SkinData& s) {
    auto sp = std::make_shared<eng::Sprite>();
    eng::SpriteLayer ring;
    ring.shape = eng::Shape::Circle;
    ring.width = ring.height = 2.1f;
    ring.color = Lighter(s.pad, 0.08f);
    sp->layers.push_back(ring);
    ring.width = ring.height = 1.9f;
    ring.color = s.pad;
    sp->layers.push_back(ring);
    return sp;
}

eng::SpritePtr BlastSprite(const SkinData&) {
    auto sp = std::make_shared<eng::Sprite>();
    sp->layers.push_back(Hexagon(kW * 1.05f, Color::Hex(0xFF7A2F, 0.85f)));
    sp->layers.push_back(Hexagon(kW * 0.8f, Color::Hex(0xFFC44D)));
    eng::SpriteLayer core;
    core.shape = eng::Shape::Circle;
    core.width = core.height = kW * 0.45f;
    core.color = Color::Hex(0xFFF6D5);
    sp->layers.push_back(core);
    return sp;
}

}  // namespace ambrel
