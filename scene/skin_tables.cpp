// The skins as data: one table each, in the order the skin button steps through them.
// Everything a skin changes is read from here. A skin's place is what a save stores, so a
// new skin goes at the end.
//
// The tile colours were chosen so that every pair (1 to 9 and the bomb) stays far apart
// in normal vision and under simulated protanopia, deuteranopia and tritanopia, that the
// number drawn on each keeps strong contrast, and that every tile stands out from an
// empty cell: so all of a skin's tiles sit on one side of its cell, lighter than
// Classic's dark cells, darker than Candy's white ones. High contrast, for low vision, asks
// more of each: its tiles are light faces on black cells with black numbers, as far apart
// as light colours go, and 5 to 9 carry dots so that none is told by colour alone.
// tests/screens/skin_colour_test.cpp checks all three, each skin against its own bars, so
// a new colour that breaks one fails the build.
#include "scene/art.h"

#include <iterator>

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

// Near black, not black: the dimmers behind popups are black, and a scene switched to
// another skin tells their colour from these by value.
constexpr unsigned kNearBlack = 0x080808;

const Palette kHighContrast{
    .name = "High contrast",
    .background = Color::Hex(0x262626),
    .cell = Color::Hex(0x050505),
    .hud = Color::Hex(0xFAFAFA),
    .accent = Color::Hex(0xFFD60A),
    .panel = Color::Hex(0x141414),
    .gameOver = Color::Hex(0x0A0A0A, 0.95f),
    .button = Color::Hex(0x3D3D3D),
    .buttonText = Color::Hex(0xFAFAFA),
    .badge = Color::Hex(0xC4001D),
    .badgeText = Color::Hex(0xFFFFFF),
    .tile = {Color::Hex(0xBEACFF), Color::Hex(0xA1FEFF), Color::Hex(0xCA6700), Color::Hex(0xCABA78),
             Color::Hex(0x7C839D), Color::Hex(0xCEFF04), Color::Hex(0x8AB7AB), Color::Hex(0xFFFBDB),
             Color::Hex(0x9B5FFF), Color::Hex(0x927E6A)},
    .tileText = {Color::Hex(kNearBlack), Color::Hex(kNearBlack), Color::Hex(kNearBlack), Color::Hex(kNearBlack),
                 Color::Hex(kNearBlack), Color::Hex(kNearBlack), Color::Hex(kNearBlack), Color::Hex(kNearBlack),
                 Color::Hex(kNearBlack), Color::Hex(kNearBlack)},
    .tileMarks = true,
};

const Palette* const kSkins[] = {&kClassic, &kCandy, &kHighContrast};
constexpr int kSkinCount = static_cast<int>(std::size(kSkins));

}  // namespace

const Palette& PaletteOf(int index) { return *kSkins[index >= 0 && index < kSkinCount ? index : 0]; }

int SkinCount() { return kSkinCount; }

}  // namespace ambrel
