// Every tile colour of every skin stays distinguishable from every other, for normal
// vision and the three dichromacies, every number stands out on its tile, and every tile
// stands out from an empty cell; each skin against its own bars, High contrast's higher.
//
// Vision: Machado, Oliveira and Fernandes (2009) at full severity, applied in linear
// sRGB; distance: CIEDE2000 in CIELAB (D65). The bar is 12: about five times what a
// trained eye tells apart side by side, so two tiles read as different at a glance on a
// phone in daylight, not only under close study. Contrast: WCAG 2 relative luminance,
// at least 4.5:1, the bar for normal-sized text (our numbers are larger, so this is
// strict on purpose); a tile face against an empty cell, and the bomb's picture on its
// face, at least 3:1, the bar for shapes and icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render.h"
#include "scene/art.h"

namespace ambrel {
namespace {

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double ToGamma(double c) {
    c = std::clamp(c, 0.0, 1.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

struct Vision {
    const char* name;
    bool simulate;
    Matrix m;
};

const Vision kVisions[] = {
    {"normal", false, {}},
    {"protanopia",
     true,
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     true,
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     true,
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

Rgb Seen(const eng::Color& c, const Vision& v) {
    Rgb lin{ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
    if (!v.simulate) return {c.r, c.g, c.b};
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = ToGamma(v.m[i][0] * lin[0] + v.m[i][1] * lin[1] + v.m[i][2] * lin[2]);
    return out;
}

Rgb Lab(const Rgb& srgb) {
    Rgb l{ToLinear(srgb[0]), ToLinear(srgb[1]), ToLinear(srgb[2])};
    double x = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047;
    double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
    double z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Deg(double r) { return r * 180 / M_PI; }
double Rad(double d) { return d * M_PI / 180; }

double Ciede2000(const Rgb& p, const Rgb& q) {
    double c1 = std::hypot(p[1], p[2]), c2 = std::hypot(q[1], q[2]), cb = (c1 + c2) / 2;
    double g = 0.5 * (1 - std::sqrt(std::pow(cb, 7) / (std::pow(cb, 7) + std::pow(25.0, 7))));
    double a1 = (1 + g) * p[1], a2 = (1 + g) * q[1];
    double c1p = std::hypot(a1, p[2]), c2p = std::hypot(a2, q[2]);
    auto hue = [](double b, double a) {
        double h = Deg(std::atan2(b, a));
        return h < 0 ? h + 360 : h;
    };
    double h1 = hue(p[2], a1), h2 = hue(q[2], a2);
    double dl = q[0] - p[0], dc = c2p - c1p, dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Rad(dh / 2));
    double lb = (p[0] + q[0]) / 2, cbp = (c1p + c2p) / 2, hb = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180)
            hb = (h1 + h2) / 2;
        else
            hb = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    double t = 1 - 0.17 * std::cos(Rad(hb - 30)) + 0.24 * std::cos(Rad(2 * hb)) + 0.32 * std::cos(Rad(3 * hb + 6)) -
               0.20 * std::cos(Rad(4 * hb - 63));
    double dTheta = 30 * std::exp(-std::pow((hb - 275) / 25, 2));
    double rc = 2 * std::sqrt(std::pow(cbp, 7) / (std::pow(cbp, 7) + std::pow(25.0, 7)));
    double sl = 1 + 0.015 * std::pow(lb - 50, 2) / std::sqrt(20 + std::pow(lb - 50, 2));
    double sc = 1 + 0.045 * cbp, sh = 1 + 0.015 * cbp * t;
    double rt = -std::sin(Rad(2 * dTheta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dH / sh, 2) + rt * (dc / sc) * (dH / sh));
}

double Luminance(const eng::Color& c) {
    return 0.2126 * ToLinear(c.r) + 0.7152 * ToLinear(c.g) + 0.0722 * ToLinear(c.b);
}
double Contrast(const eng::Color& a, const eng::Color& b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A skin's bars. High contrast is for low vision: its tiles stay further apart and stand
// out from the cell as strongly as text must. Ten faces all 4.5:1 off a black cell leave
// only the lighter half of the colours, and a search of it found no ten that keep 20 apart
// in all four visions (its best kept 17); 16.5 is that, with a little room.
struct Bars {
    double distance = 12;   // between two tiles, in every vision
    double number = 4.5;    // a number on its tile
    double tileOnCell = 3;  // a tile face on an empty cell, and the bomb's picture on its face
};

Bars BarsOf(const Palette& p) {
    if (p.name == "High contrast") return {.distance = 16.5, .number = 4.5, .tileOnCell = 4.5};
    return {};
}

TEST(SkinColours, TheTableHoldsEverySkinOnceAndKeepsTheStoredPlaces) {
    ASSERT_EQ(SkinCount(), 3);
    EXPECT_EQ(PaletteOf(0).name, "Classic");
    EXPECT_EQ(PaletteOf(1).name, "Candy");
    EXPECT_EQ(PaletteOf(2).name, "High contrast");
    EXPECT_EQ(&PaletteOf(-1), &PaletteOf(0));
    EXPECT_EQ(&PaletteOf(SkinCount()), &PaletteOf(0));
}

std::string TileName(size_t i) { return i == 9 ? "bomb" : std::to_string(i + 1); }

TEST(SkinColours, EveryPairOfTilesStaysApartInEveryVision) {
    for (int skin = 0; skin < SkinCount(); ++skin) {
        const Palette& p = PaletteOf(skin);
        for (const Vision& v : kVisions)
            for (size_t i = 0; i < p.tile.size(); ++i)
                for (size_t j = i + 1; j < p.tile.size(); ++j) {
                    double d = Ciede2000(Lab(Seen(p.tile[i], v)), Lab(Seen(p.tile[j], v)));
                    EXPECT_GE(d, BarsOf(p).distance)
                        << p.name << ", " << v.name << ": tiles " << TileName(i) << " and " << TileName(j);
                }
    }
}

TEST(SkinColours, EveryNumberHasStrongContrastOnItsTile) {
    for (int skin = 0; skin < SkinCount(); ++skin) {
        const Palette& p = PaletteOf(skin);
        for (size_t i = 0; i < 9; ++i)
            EXPECT_GE(Contrast(p.tile[i], p.tileText[i]), BarsOf(p).number) << p.name << ": tile " << TileName(i);
    }
}

TEST(SkinColours, EveryTileStandsOutFromAnEmptyCell) {
    for (int skin = 0; skin < SkinCount(); ++skin) {
        const Palette& p = PaletteOf(skin);
        for (size_t i = 0; i < p.tile.size(); ++i)
            EXPECT_GE(Contrast(p.tile[i], p.cell), BarsOf(p).tileOnCell) << p.name << ": tile " << TileName(i);
        EXPECT_GE(Contrast(p.tile[9], p.tileText[9]), BarsOf(p).tileOnCell) << p.name << ": the bomb's picture";
    }
}

// A skin that marks its tiles gives 5 to 9 each a different mark, drawn in the number's
// ink, so two tiles are told apart by shape as well as colour; the others draw none.
TEST(SkinColours, MarkedTilesCarryADifferentMarkEachFromFiveToNine) {
    for (int skin = 0; skin < SkinCount(); ++skin) {
        const Palette& p = PaletteOf(skin);
        const size_t plain = FaceSprite(p, 1)->layers.size();
        std::vector<size_t> marks;
        for (int n = 1; n <= 9; ++n) {
            auto face = FaceSprite(p, n);
            marks.push_back(face->layers.size() - plain);
            for (size_t l = plain; l < face->layers.size(); ++l)
                EXPECT_EQ(face->layers[l].color, p.tileText[static_cast<size_t>(n - 1)]) << p.name << ": tile " << n;
        }
        for (int n = 1; n <= 9; ++n) {
            const size_t got = marks[static_cast<size_t>(n - 1)];
            if (!p.tileMarks || n < 5)
                EXPECT_EQ(got, 0u) << p.name << ": tile " << n;
            else
                EXPECT_EQ(got, static_cast<size_t>(n - 4)) << p.name << ": tile " << n;
        }
    }
    bool anyMarked = false;
    for (int skin = 0; skin < SkinCount(); ++skin) anyMarked = anyMarked || PaletteOf(skin).tileMarks;
    EXPECT_TRUE(anyMarked);
}

// The measure itself, against published pairs (Sharma, Wu and Dalal 2005), so a slip in
// the formula cannot make every palette pass.
TEST(SkinColours, DistanceMatchesPublishedPairs) {
    struct Case {
        Rgb a, b;
        double expected;
    } cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : cases) EXPECT_NEAR(Ciede2000(c.a, c.b), c.expected, 1e-3);
}

}  // namespace
}  // namespace ambrel
