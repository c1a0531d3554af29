/*
 * Builds the sprites of the board from flat layers, each pushed on top of the ones before, so
 * larger shapes come first and smaller ones leave them showing as rims. Tile numbers pick their
 * colours from the palette through one clamped index. Each call makes a new sprite and keeps
 * nothing.
 */
#include "scene/art.h"

#include <memory>

namespace ambrel {

namespace {
using eng::Color;

Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
// Moves each channel the share k of the way to 1: 0.5 with k = 0.12 becomes 0.56. Alpha stays as
// it is.
Color Lighter(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

constexpr float kFaceScale = 0.5f;
// 2 * 0.41 / 0.5 = 1.64, which the face scale brings back to 0.82 in the world.
constexpr float kW = 2 * kTileRadius / kFaceScale;  // face sprite width
// A flat-topped hexagon is sqrt(3)/2 as high as it is wide, here about 1.42.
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

// Clamps to the palette's entries 0 to 9, so a number out of range still gets a colour: 0 gives 0,
// 7 gives 6, 12 gives 9.
int Index(int number) { return number < 1 ? 0 : (number > 10 ? 9 : number - 1); }
}  // namespace

eng::SpritePtr FaceSprite(const Palette& s, int number) {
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
        icon.color = s.tileText[9];
        sp->layers.push_back(icon);
    } else {
        sp->label = std::to_string(number);
        sp->labelColor = s.tileText[static_cast<size_t>(Index(number))];
        sp->labelSize = kH * 0.5f;
        // One dot for 5 up to five for 9, in a row under the number, in the number's ink.
        if (s.tileMarks && number >= 5) {
            // The row is centred on the middle dot or gap: 7 has three dots at -step, 0 and +step,
            // 6 has two at half a step either side. Five dots span about 0.84, well inside the
            // 1.64 of the face.
            const int dots = number - 4;
            const float d = kW * 0.075f, step = d * 1.45f;
            for (int i = 0; i < dots; ++i) {
                eng::SpriteLayer dot;
                dot.shape = eng::Shape::Circle;
                dot.width = dot.height = d;
                dot.color = sp->labelColor;
                dot.offset = {(static_cast<float>(i) - static_cast<float>(dots - 1) * 0.5f) * step, -kH * 0.33f};
                sp->layers.push_back(dot);
            }
        }
    }
    return sp;
}

eng::SpritePtr ColorFaceSprite() {
    auto sp = std::make_shared<eng::Sprite>();
    sp->layers.push_back(Hexagon(kW, Color(1, 1, 1, 1)));
    return sp;
}

Color ColorFaceColor(const Palette& s, int number) {
    return Lighter(s.tile[static_cast<size_t>(Index(number))], 0.25f);
}

eng::SpritePtr ShadowSprite(const Palette& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    sp->layers.push_back(Hexagon(kW, c.WithAlpha(0.55f)));
    // The cell colour covers the middle, so the tile's colour stays strong only in the outer ring
    // and the preview can't be taken for a landed tile.
    sp->layers.push_back(Hexagon(kW * 0.8f, s.cell.WithAlpha(0.6f)));
    sp->label = number >= 10 ? "" : std::to_string(number);
    sp->labelColor = c.WithAlpha(0.9f);
    sp->labelSize = kH * 0.38f;
    return sp;
}

eng::SpritePtr ConnectorSprite(const Palette& s, int number) {
    auto sp = std::make_shared<eng::Sprite>();
    Color c = s.tile[static_cast<size_t>(Index(number))];
    eng::SpriteLayer bar;
    bar.shape = eng::Shape::RoundRect;
    bar.width = 0.17f;
    bar.height = 0.36f;
    bar.corner = 0.08f;
    bar.color = Darker(c, 0.8f);
    // The layer is stored as a copy, so the same bar can be resized and recoloured for the inner
    // one, which leaves a rim of 0.04 at the sides and 0.05 at the ends.
    sp->layers.push_back(bar);
    bar.width = 0.09f;
    bar.height = 0.26f;
    bar.corner = 0.045f;
    bar.color = Lighter(c, 0.45f);
    sp->layers.push_back(bar);
    return sp;
}

eng::SpritePtr CellSprite() {
    auto sp = std::make_shared<eng::Sprite>();
    // Sized from the radius rather than kW, because a cell isn't drawn at the face scale: 0.82
    // wide, the same as a tile on the board.
    sp->layers.push_back(Hexagon(2 * kTileRadius, Color(0.86f, 0.86f, 0.86f, 1)));
    sp->layers.push_back(Hexagon(2 * kTileRadius * 0.9f, Color(1, 1, 1, 1)));
    return sp;
}

eng::SpritePtr PadSprite() {
    auto sp = std::make_shared<eng::Sprite>();
    eng::SpriteLayer ring;
    ring.shape = eng::Shape::Circle;
    ring.width = ring.height = 2.1f;
    ring.color = Color(1, 1, 1, 1);
    sp->layers.push_back(ring);
    ring.width = ring.height = 1.9f;
    ring.color = Color(0.9f, 0.9f, 0.9f, 1);
    sp->layers.push_back(ring);
    return sp;
}

// The palette goes unused: a blast has the same fixed colours in every skin.
eng::SpritePtr BlastSprite(const Palette&) {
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
