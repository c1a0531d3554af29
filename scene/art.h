// The look of the game: the two skins' colours and the drawn shapes of tiles, cells,
// shadows, connectors and the pad.
#pragma once

#include <array>
#include <string>

#include "engine/math.h"
#include "engine/render.h"

namespace ambrel {

// One skin's colours, as its table in scene/skin_tables.cpp writes them.
struct Palette {
    std::string name;
    eng::Color background;      // camera clear colour, the home screen
    eng::Color cell;            // an empty board cell and the launch pad
    eng::Color hud;             // HUD text
    eng::Color accent;          // HUD highlights, the combo banner
    eng::Color panel;           // popups and pills
    eng::Color gameOver;        // the game-over screen
    eng::Color button;          // in-game buttons
    eng::Color buttonText;      // text and icons on them
    eng::Color badge;           // quantity badges
    eng::Color badgeText;
    std::array<eng::Color, 10> tile;       // numbers 1..9, then the bomb
    std::array<eng::Color, 10> tileText;   // the number drawn on it
};

const Palette& PaletteOf(int index);  // 0 or 1; anything else falls back to 0
int SkinCount();

// Sprites, in the units of the object that draws them. A face is drawn at the tile's
// face scale (0.5), so its sprite is twice the world size.
eng::SpritePtr FaceSprite(const Palette& s, int number);        // numbered face, 10 = bomb
// Drawn in white: the renderer's colour gives them the skin's colour, so a skin change
// recolours them without new sprites.
eng::SpritePtr ColorFaceSprite();   // a tile's plain colour
eng::SpritePtr CellSprite();        // an empty board cell
eng::SpritePtr PadSprite();         // the launch pad
eng::Color ColorFaceColor(const Palette& s, int number);
eng::SpritePtr ShadowSprite(const Palette& s, int number);      // landing preview
eng::SpritePtr ConnectorSprite(const Palette& s, int number);
eng::SpritePtr BlastSprite(const Palette& s);      // one cell's explosion flash

// World size of a tile: circumradius of the flat-topped hexagon.
constexpr float kTileRadius = 0.41f;

}  // namespace ambrel
