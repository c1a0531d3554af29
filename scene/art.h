// The look of the game: the two skins' colours and the drawn shapes of tiles, cells,
// shadows, connectors and the pad.
#pragma once

#include <array>
#include <string>

#include "engine/math.h"
#include "engine/render.h"

namespace ambrel {

struct SkinData {
    std::string name;
    eng::Color background;      // camera clear colour
    eng::Color cell;            // an empty board cell
    eng::Color cellRim;
    eng::Color pad;             // the launch pad
    eng::Color hud;             // HUD text
    eng::Color accent;          // HUD highlights
    std::array<eng::Color, 10> tile;       // numbers 1..9, then the bomb
    std::array<eng::Color, 10> tileText;   // the number drawn on it
};

const SkinData& Skin(int index);  // 0 or 1; anything else falls back to 0
int SkinCount();

// Sprites, in the units of the object that draws them. A face is drawn at the tile's
// face scale (0.5), so its sprite is twice the world size.
eng::SpritePtr FaceSprite(const SkinData& s, int number);        // numbered face, 10 = bomb
eng::SpritePtr ColorFaceSprite(const SkinData& s, int number);   // plain colour
eng::SpritePtr ShadowSprite(const SkinData& s, int number);      // landing preview
eng::SpritePtr ConnectorSprite(const SkinData& s, int number);
eng::SpritePtr CellSprite(const SkinData& s);
eng::SpritePtr PadSprite(const SkinData& s);
eng::SpritePtr BlastSprite(const SkinData& s);      // one cell's explosion flash

// World size of a tile: circumradius of the flat-topped hexagon.
constexpr float kTileRadius = 0.41f;

}  // namespace ambrel
