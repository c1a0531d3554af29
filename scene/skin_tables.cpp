// The two skins as data: one table each. Everything a skin changes is read from here.
//
// The tile colours were chosen so that every pair (1 to 9 and the bomb) stays far apart
// in normal vision and under simulated protanopia, deuteranopia and tritanopia, that the
// number drawn on each keeps strong contrast, and that every tile stands out from an
// empty cell: so all of a skin's tiles sit on one side of its cell, lighter than
// Classic's dark cells, darker than Candy's white ones. tests/screens/skin_colour_test.cpp
// checks all three, so a new colour that breaks one fails the build.
#include "scene/art.h"

namespace ambrel {

namespace {
using eng::Color;

constexpr unsigned kDarkText = 0x2A2116;
constexpr unsigned kLightText = 0xFFFFFF;

const Palette kClassic{
    .name = "Classic",
    .background = Color::Hex(0x11151F),
    .cell = Color::Hex(0x1F2637),
    .hud = Color::Hex(0xF4F1EA),
    .accent = Color::Hex(0xFFC94A),
    .panel = Color::Hex(0x283042),
    .gameOver = Color::Hex(0x141925, 0.94f),
    .button = Color::Hex(0x323B50),
    .buttonText = Color::Hex(0xF4F1EA),
    .badge = Color::Hex(0xC8373A),
    .badgeText = Color::Hex(0xFFFFFF),
    .tile = {Color::Hex(0xF2FF00), Color::Hex(0xFF9B00), Color::Hex(0xE11D00), Color::Hex(0xA98995),
             Color::Hex(0xEE4BFF), Color::Hex(0xB0B7DA), Color::Hex(0x00E990), Color::Hex(0xC021D4),
             Color::Hex(0xD4FFFF), Color::Hex(0x6F708C)},
    .tileText = {Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kLightText), Color::Hex(kDarkText),
                 Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kLightText),
                 Color::Hex(kDarkText), Color::Hex(kLightText)},
};

const Palette kCandy{
    .name = "Candy",
    .background = Color::Hex(0xF6EFE6),
    .cell = Color::Hex(0xFFFDF9),
    .hud = Color::Hex(0x4A3B2C),
    .accent = Color::Hex(0xA34506),
    .panel = Color::Hex(0xFFF9F2),
    .gameOver = Color::Hex(0xF6EFE6, 0.95f),
    .button = Color::Hex(0xE8DFD2),
    .buttonText = Color::Hex(0x4A3B2C),
    .badge = Color::Hex(0xA34506),
    .badgeText = Color::Hex(0xFFFFFF),
    .tile = {Color::Hex(0x0C6D9B), Color::Hex(0x08A08F), Color::Hex(0xC08306), Color::Hex(0x876800),
             Color::Hex(0xB61D61), Color::Hex(0xE336FF), Color::Hex(0x0705E9), Color::Hex(0x024E00),
             Color::Hex(0x390E09), Color::Hex(0x161730)},
    .tileText = {Color::Hex(kLightText), Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kLightText),
                 Color::Hex(kLightText), Color::Hex(kDarkText), Color::Hex(kLightText), Color::Hex(kLightText),
                 Color::Hex(kLightText), Color::Hex(kLightText)},
};

}  // namespace

const Palette& PaletteOf(int index) { return index == 1 ? kCandy : kClassic; }

int SkinCount() { return 2; }

}  // namespace ambrel
