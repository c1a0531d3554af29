// The two skins as data: one table each. Everything a skin changes is read from here.
//
// The tile colours were chosen so that every pair (1 to 9 and the bomb) stays far apart
// in normal vision and under simulated protanopia, deuteranopia and tritanopia, and so
// that the number drawn on each keeps strong contrast; tests/screens/skin_colour_test.cpp
// checks both, so a new colour that breaks either fails the build.
#include "scene/art.h"

namespace ambrel {

namespace {
using eng::Color;

constexpr unsigned kDarkText = 0x2A2116;
constexpr unsigned kLightText = 0xFFFFFF;

const Palette kClassic{
    .name = "Classic",
    .background = Color::Hex(0x1B2130),
    .cell = Color::Hex(0x2C3548),
    .hud = Color::Hex(0xF4F1EA),
    .accent = Color::Hex(0xFFC94A),
    .panel = Color::Hex(0x283042),
    .gameOver = Color::Hex(0x141925, 0.94f),
    .button = Color::Hex(0x323B50),
    .buttonText = Color::Hex(0xF4F1EA),
    .badge = Color::Hex(0xF25F5C),
    .badgeText = Color::Hex(0xFFFFFF),
    .tile = {Color::Hex(0xFFFF8D), Color::Hex(0xEE9907), Color::Hex(0xD03F31), Color::Hex(0x976681),
             Color::Hex(0x7A49DD), Color::Hex(0x8B9DD1), Color::Hex(0x47D6A9), Color::Hex(0x2A4A44),
             Color::Hex(0xDEFFFF), Color::Hex(0x00102C)},
    .tileText = {Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kLightText), Color::Hex(kLightText),
                 Color::Hex(kLightText), Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kLightText),
                 Color::Hex(kDarkText), Color::Hex(kLightText)},
};

const Palette kCandy{
    .name = "Candy",
    .background = Color::Hex(0xF6EFE6),
    .cell = Color::Hex(0xE6DCCF),
    .hud = Color::Hex(0x4A3B2C),
    .accent = Color::Hex(0xE07A2E),
    .panel = Color::Hex(0xFFF9F2),
    .gameOver = Color::Hex(0xF6EFE6, 0.95f),
    .button = Color::Hex(0xE0D5C6),
    .buttonText = Color::Hex(0x4A3B2C),
    .badge = Color::Hex(0xE07A2E),
    .badgeText = Color::Hex(0xFFFFFF),
    .tile = {Color::Hex(0xE3EDFF), Color::Hex(0x4DFFC8), Color::Hex(0xEDE507), Color::Hex(0xC08D5B),
             Color::Hex(0xC51D69), Color::Hex(0xA58FFF), Color::Hex(0x2C5CBC), Color::Hex(0x12512D),
             Color::Hex(0x1E0D00), Color::Hex(0x161730)},
    .tileText = {Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kDarkText), Color::Hex(kDarkText),
                 Color::Hex(kLightText), Color::Hex(kDarkText), Color::Hex(kLightText), Color::Hex(kLightText),
                 Color::Hex(kLightText), Color::Hex(kLightText)},
};

}  // namespace

const Palette& PaletteOf(int index) { return index == 1 ? kCandy : kClassic; }

int SkinCount() { return 2; }

}  // namespace ambrel
