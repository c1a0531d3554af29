// The look of the game: the two skins' colours and the drawn shapes of tiles, cells,
// shadows, connectors and the pad.
#pragma once

#include <array>
#include <string>

#include "engine/math.h"
#include "engine/render.h"
#include "screens/skins.h"

namespace ambrel {

const Palette& PaletteOf(int index);  // 0 to SkinCount() - 1; anything else falls back to 0
int SkinCount();

// Sprites, in the units of the object that draws them. A face is drawn at the tile's
// face scale (0.5), so its sprite is twice the world size.
eng::SpritePtr FaceSprite(const Palette& s, int number);  // numbered face, 10 = bomb
// Drawn in white: the renderer's colour gives them the skin's colour, so a skin change
// recolours them without new sprites.
eng::SpritePtr ColorFaceSprite();  // a tile's plain colour
eng::SpritePtr CellSprite();       // an empty board cell
eng::SpritePtr PadSprite();        // the launch pad
eng::Color ColorFaceColor(const Palette& s, int number);
eng::SpritePtr ShadowSprite(const Palette& s, int number);  // landing preview
eng::SpritePtr ConnectorSprite(const Palette& s, int number);
eng::SpritePtr BlastSprite(const Palette& s);  // one cell's explosion flash

// World size of a tile: circumradius of the flat-topped hexagon.
constexpr float kTileRadius = 0.41f;

}  // namespace ambrel
