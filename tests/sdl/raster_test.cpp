// The band rasteriser against the routines it replaced, and against itself across
// thread counts.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/sdl/board_list.h"
#include "platform/raster/band_raster.h"
#include "platform/raster/soft_raster.h"
#include "tests/sdl/reference_raster.h"

namespace plat::sdl {
namespace {

using namespace plat::raster;

// Rounds to the nearest byte, so 0.5 gives 128. Anything not above zero, NaN included, becomes 0,
// and values from 1 up become 255 before the cast could overflow.
uint8_t Byte(float v) { return v > 0 ? v >= 1 ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f) : 0; }

// What a frame is made of, as the renderer hands it over.
struct Scene {
    // Two floats per vertex, kept in step with colors: vertex i sits at xy[2 * i] and xy[2 * i +
    // 1] and has colors[i].
    std::vector<float> xy;
    std::vector<Rgba8> colors;
    std::vector<uint32_t> indices;
    // A range of indices, not of vertices; count is three times the number of triangles.
    struct Tris {
        uint32_t first, count;
    };
    struct Image {
        // Not owned: the pixel vector must stay alive and in place for as long as the scene is
        // drawn.
        const std::vector<uint32_t>* pixels;
        int w, h;
        float x, y, dw, dh;
        Rgba8 mod;
    };
    // In drawing order: a triangle run or an image.
    struct Item {
        // Says which of tris and img counts; the other one is left empty.
        bool image;
        Tris tris;
        Image img;
    };
    std::vector<Item> items;

    // Joins a draw list to the shared arrays. Its indices start from its own first vertex, so each
    // is moved up by the vertices already held: with 4 in place, index 2 becomes 6. Commands of
    // other kinds are dropped, so the scene holds just the list's triangles.
    void AddList(const eng::DrawList& list) {
        // Taken before the loop below adds to colors, or the indices would point past this list's
        // own vertices.
        uint32_t base = static_cast<uint32_t>(colors.size());
        for (const eng::Vertex& v : list.vertices) {
            xy.insert(xy.end(), {v.x, v.y});
            colors.push_back({Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)});
        }
        for (const eng::DrawCmd& c : list.cmds) {
            if (c.kind != eng::DrawCmd::Kind::Triangles) continue;
            uint32_t first = static_cast<uint32_t>(indices.size());
            for (uint32_t i = 0; i < c.count; ++i) indices.push_back(base + list.indices[c.first + i]);
            items.push_back({false, {first, c.count}, {}});
        }
    }
    void AddTriangle(float x0, float y0, float x1, float y1, float x2, float y2, Rgba8 c0, Rgba8 c1, Rgba8 c2) {
        uint32_t base = static_cast<uint32_t>(colors.size());
        xy.insert(xy.end(), {x0, y0, x1, y1, x2, y2});
        colors.insert(colors.end(), {c0, c1, c2});
        uint32_t first = static_cast<uint32_t>(indices.size());
        indices.insert(indices.end(), {base, base + 1, base + 2});
        items.push_back({false, {first, 3}, {}});
    }
    void AddImage(const std::vector<uint32_t>& px, int w, int h, float x, float y, float dw, float dh, Rgba8 mod) {
        items.push_back({true, {}, {&px, w, h, x, y, dw, dh, mod}});
    }
};

// A premultiplied glyph-like image: a soft ring, mostly empty around it.
std::vector<uint32_t> Glyph(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured from the texel's centre as a fraction of each side, so the ring is an
            // ellipse in an image that isn't square.
            float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            float d = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.3f);
            // Alpha falls in a straight line from 255 on the ring to 0 at a distance of 0.12;
            // halfway, at 0.06, it is 127.
            uint32_t a = d < 0.12f ? static_cast<uint32_t>(255 * (1 - d / 0.12f)) : 0;
            px[static_cast<size_t>(y) * w + x] = (a << 24) | 0x00ffffffu;
        }
    Premultiply(px.data(), w, h, w);
    return px;
}

// Rows are 7 pixels longer than the picture, so code that takes the width for the stride lands on
// the wrong pixels.
constexpr int W = 360, H = 640, Stride = W + 7;
constexpr uint32_t kPadding = 0x5a5a5a5au;
// DrawOld and ClipAndPaddingStayUntouched spell this colour out as 0xff1d2733, so a change here
// must be made there too.
constexpr Rgba8 kClear{0x1d, 0x27, 0x33, 255};

// Holds one scene that DrawOld and DrawBands each draw into a buffer of their own, with the same
// item order, clear colour and clip. A difference between two results therefore comes from the
// rasteriser or its thread count. The tests draw through these methods and leave the scene as
// SetUp built it.
class Frames : public testing::Test {
protected:
    void SetUp() override {
        eng::DrawList list;
        bench::BuildBoard(list, W, H);
        scene_.AddList(list);
        scene_.AddImage(glyph_, 37, 23, 40, 95, 37, 23, {255, 255, 255, 255});  // unscaled, across a band edge
        scene_.AddImage(glyph_, 37, 23, 300.4f, 20.7f, 61.3f, 38.1f, {255, 213, 79, 255});  // scaled and tinted
        // Runs from x = 330 to 367, while the clip ends at 355 and the row's visible part at 360,
        // so drawing it unclipped would reach the padding.
        scene_.AddImage(glyph_, 37, 23, 330, 600, 37, 23, {255, 255, 255, 140});            // past the clip, faded
        scene_.AddImage(glyph_, 37, 23, 150, 200, 37, 23, {40, 200, 90, 255});              // tinted, unscaled
    }

    // Target rows with padding past the width, which nothing may touch.
    std::vector<uint32_t> Buffer() const { return std::vector<uint32_t>(static_cast<size_t>(Stride) * H, kPadding); }
    // The clip is inset by a different amount on each side, so mixed-up edges show. Its ends are
    // exclusive: columns 3 to 354 and rows 11 to 630 may be drawn on. The target points into px,
    // which must outlive it.
    PixelTarget Target(std::vector<uint32_t>& px) const { return {px.data(), Stride, W, H, 3, 11, W - 5, H - 9}; }

    std::vector<uint32_t> DrawOld() const {
        std::vector<uint32_t> px = Buffer();
        PixelTarget t = Target(px);
        // Clears the full width whatever the clip, as the band rasteriser is expected to, and
        // leaves the padding alone.
        for (int y = 0; y < H; ++y) std::fill_n(px.data() + static_cast<size_t>(y) * Stride, W, 0xff1d2733u);
        for (const Scene::Item& it : scene_.items) {
            if (it.image) {
                const Scene::Image& m = it.img;
                ref::Blit(t, m.pixels->data(), m.w, m.h, m.w, m.x, m.y, m.dw, m.dh, m.mod);
                continue;
            }
            // Draws one triangle at a time in index order, since blending depends on what is
            // already there.
            for (uint32_t i = it.tris.first; i < it.tris.first + it.tris.count; i += 3) {
                uint32_t a = scene_.indices[i], b = scene_.indices[i + 1], c = scene_.indices[i + 2];
                ref::FillTriangle(t, &scene_.xy[2 * a], &scene_.xy[2 * b], &scene_.xy[2 * c], scene_.colors[a],
                                  scene_.colors[b], scene_.colors[c]);
            }
        }
        return px;
    }
    std::vector<uint32_t> DrawBands(int threads) const {
        std::vector<uint32_t> px = Buffer();
        BandRaster raster(threads);
        raster.Begin(Target(px), kClear);
        for (const Scene::Item& it : scene_.items) {
            if (it.image) {
                const Scene::Image& m = it.img;
                raster.Image(m.pixels->data(), m.w, m.h, m.w, m.x, m.y, m.dw, m.dh, m.mod);
            } else {
                raster.Triangles(scene_.xy.data(), scene_.colors.data(), scene_.indices.data() + it.tris.first,
                                 it.tris.count);
            }
        }
        // The frame is ended before px is handed back. The scene's arrays belong to the fixture
        // and px to this call, so they all last until then.
        raster.Finish();
        return px;
    }

    // Pixels whose colour differs by more than tolerance in a channel (alpha aside: the
    // frame is shown opaque); the first one is described in where.
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance,
                         std::string* where) {
        // Both buffers must have the same size, as a's size bounds the loop. The count is meant to
        // be compared with zero: a padding pixel can be counted twice, once for its colour and
        // once for having been written.
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            for (int sh = 0; sh < 24; sh += 8) {
                // The cast to int lets the difference go below zero before abs: 0x10 against 0x13
                // gives 3, which a tolerance of 2 rejects.
                int d = std::abs(int(a[i] >> sh & 255) - int(b[i] >> sh & 255));
                if (d > tolerance) {
                    // Padding counts towards the row when the position is worked out: with a
                    // stride of 367, index 734 is reported as 0,2.
                    if (n == 0)
                        *where = testing::PrintToString(i % Stride) + "," + testing::PrintToString(i / Stride) + ": " +
                                 testing::PrintToString(a[i]) + " vs " + testing::PrintToString(b[i]);
                    ++n;
                    // One channel is enough, so a pixel adds one to the count however many of its
                    // channels are off.
                    break;
                }
            }
            // Looks at both buffers against the fill value, because two rasterisers writing the
            // same wrong value there would compare equal.
            if (i % Stride >= W && (a[i] != kPadding || b[i] != kPadding)) ++n;  // padding written
        }
        return n;
    }

    // The image items of scene_ point at this vector, so it must not be replaced once SetUp has
    // run.
    std::vector<uint32_t> glyph_ = Glyph(37, 23);
    Scene scene_;
};

TEST_F(Frames, BoardMatchesThePreviousRasteriser) {
    std::vector<uint32_t> old = DrawOld();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        std::string where;
        // Allows 2 steps per channel, as the reference works in floating point and the other in
        // fixed point. Differing fills where before the message is built, which happens only on
        // failure.
        EXPECT_EQ(Differing(DrawBands(threads), old, 2, &where), 0) << where;
    }
}

TEST_F(Frames, AnyThreadCountDrawsTheSamePixels) {
    std::vector<uint32_t> one = DrawBands(1);
    // Different counts split the rows differently, so a result that depended on where a band
    // starts would show up as an unequal buffer.
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(DrawBands(threads), one);  // exact, alpha included
    }
}

TEST_F(Frames, ClipAndPaddingStayUntouched) {
    std::vector<uint32_t> px = DrawBands(3);
    // Made only for its clip bounds; nothing is drawn through it.
    PixelTarget t = Target(px);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < Stride; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * Stride + x];
            bool inside = x >= t.clipX0 && x < t.clipX1 && y >= t.clipY0 && y < t.clipY1;
            // Padding is tested first because even the clear must skip it, whereas pixels outside
            // the clip but within the width do get the clear colour.
            if (x >= W) {
                ASSERT_EQ(p, kPadding) << x << "," << y;
            } else if (!inside) {
                ASSERT_EQ(p, 0xff1d2733u) << x << "," << y;  // cleared, never drawn on
            }
        }
}

// Single triangles that stress the fixed-point planes, rejection and blending, each drawn
// over a gradient so that blending shows.
TEST(BandRasterCases, TrianglesMatchThePreviousRasteriser) {
    const float nan = std::nanf("");
    // clearRed keeps red's colour at zero alpha, so a blend from red to it fades without changing
    // hue.
    const Rgba8 red{255, 0, 0, 255}, clearRed{255, 0, 0, 0}, blue{0, 0, 255, 255}, halfGreen{0, 255, 0, 128};
    struct Case {
        const char* name;
        // Three x, y pairs, passed on as c.p, c.p + 2 and c.p + 4.
        float p[6];
        Rgba8 c[3];
    } cases[] = {
        {"feather sliver", {10, 10, 200, 12, 200, 14}, {red, clearRed, clearRed}},
        {"steep gradient", {50, 50, 50.3f, 300, 120, 60}, {red, blue, clearRed}},
        {"translucent solid", {0, 0, 250, 30, 60, 310}, {halfGreen, halfGreen, halfGreen}},
        {"all colours differ", {5, 300, 240, 5, 230, 290}, {red, blue, halfGreen}},
        {"far outside", {-1e6f, -1e6f, 1e6f, -1e6f, 0, 1e6f}, {blue, blue, blue}},
        {"fully transparent", {0, 0, 250, 0, 0, 300}, {clearRed, clearRed, clearRed}},
        {"degenerate", {10, 10, 100, 100, 200, 200}, {red, red, red}},
        {"not a number", {10, 10, nan, 100, 200, 20}, {red, blue, red}},
        {"above the target", {10, -50, 200, -40, 100, -1}, {red, red, blue}},
    };
    constexpr int w = 256, h = 320;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> background(w * h);
        // Opaque, with green following x and blue following y: pixel (10, 160) gets green 10 and
        // blue 160 * 255 / 320 = 127. A triangle drawn in the wrong place or blended wrongly then
        // meets a different background.
        for (int i = 0; i < w * h; ++i) background[i] = 0xff000000u | ((i % w) << 8) | (i / w * 255 / h);
        std::vector<uint32_t> old = background, now = background;
        PixelTarget to{old.data(), w, w, h, 0, 0, w, h}, tn{now.data(), w, w, h, 0, 0, w, h};
        // The reference draws nothing for the transparent, degenerate, NaN and above-target cases,
        // so there the new routine is held to the plain background. The far-outside triangle is
        // the opposite: its corners are off the target but it covers all of it.
        ref::FillTriangle(to, c.p, c.p + 2, c.p + 4, c.c[0], c.c[1], c.c[2]);
        FillTriangle(tn, c.p, c.p + 2, c.p + 4, c.c[0], c.c[1], c.c[2]);
        int worst = 0;
        for (int i = 0; i < w * h; ++i)
            for (int sh = 0; sh < 24; sh += 8)
                worst = std::max(worst, std::abs(int(old[i] >> sh & 255) - int(now[i] >> sh & 255)));
        EXPECT_LE(worst, 2);
    }
}

// Images scaled, shifted, tinted and clipped, against the plain bilinear filter.
TEST(BandRasterCases, ImagesMatchAPlainBilinearFilter) {
    const std::vector<uint32_t> glyph = Glyph(37, 23);
    // A hard-edged source too: opaque and clear texels side by side, where a misplaced tap shows most.
    std::vector<uint32_t> checks(8 * 6);
    // Texels whose column and row add up to an odd number are opaque: 0 is clear, 1 is opaque, and
    // 8, the start of the second row, is opaque again.
    for (int i = 0; i < 8 * 6; ++i) checks[i] = (i % 8 + i / 8) % 2 ? 0xff20c0e0u : 0;
    // With a single texel, the reference clamps every neighbour to it, so the whole rectangle must
    // come out in one flat colour.
    const std::vector<uint32_t> dot{0xff808080u};
    struct Case {
        const char* name;
        const std::vector<uint32_t>* px;
        int w, h;
        float x, y, dw, dh;
        Rgba8 mod;
    } cases[] = {
        {"unscaled", &glyph, 37, 23, 20, 30, 37, 23, {255, 255, 255, 255}},
        {"shifted by a fraction", &glyph, 37, 23, 20.3f, 30.6f, 37, 23, {255, 255, 255, 255}},
        {"enlarged", &glyph, 37, 23, 10.4f, 12.7f, 131.3f, 83.1f, {255, 255, 255, 255}},
        {"shrunk", &glyph, 37, 23, 100.2f, 50.5f, 15.5f, 9.25f, {255, 255, 255, 255}},
        {"stretched one way", &checks, 8, 6, 30, 150, 200, 12, {255, 255, 255, 255}},
        {"checks enlarged", &checks, 8, 6, 5.5f, 170.25f, 77, 61, {255, 255, 255, 255}},
        {"tinted and faded", &glyph, 37, 23, 60.7f, 200.1f, 90, 55, {255, 213, 79, 140}},
        {"half outside the clip", &glyph, 37, 23, -30.5f, 280.5f, 80, 50, {40, 200, 90, 255}},
        {"one texel", &dot, 1, 1, 200, 250, 17.5f, 9.5f, {255, 255, 255, 255}},
        {"invisible", &glyph, 37, 23, 20, 30, 37, 23, {255, 255, 255, 0}},
    };
    constexpr int w = 256, h = 320;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> background(w * h);
        for (int i = 0; i < w * h; ++i) background[i] = 0xff000000u | ((i % w) << 8) | (i / w * 255 / h);
        std::vector<uint32_t> want = background, got = background;
        PixelTarget tw{want.data(), w, w, h, 0, 0, w, h}, tg{got.data(), w, w, h, 0, 0, w, h};
        ref::Blit(tw, c.px->data(), c.w, c.h, c.w, c.x, c.y, c.dw, c.dh, c.mod);
        Blit(tg, c.px->data(), c.w, c.h, c.w, c.x, c.y, c.dw, c.dh, c.mod);
        int worst = 0, drawn = 0;
        for (int i = 0; i < w * h; ++i) {
            // Counts the pixels the reference changed, not the ones under test, to show that there
            // was a picture to match.
            drawn += want[i] != background[i];
            for (int sh = 0; sh < 24; sh += 8)
                worst = std::max(worst, std::abs(int(want[i] >> sh & 255) - int(got[i] >> sh & 255)));
        }
        EXPECT_LE(worst, 2);
        // Works both ways: a visible case must change at least one pixel, and the one with zero
        // alpha must change none.
        EXPECT_EQ(drawn > 0, c.mod.a > 0);  // the case draws something to compare
    }
}

// Text kept as coverage and coloured as drawn against the same text made in its colour
// as ARGB and modulated by the colour's alpha, the way it was drawn before: the same
// pixels, on the grid and filtered; through the bands as well.
TEST(BandRasterCases, CoverageInAColourDrawsAsTheImageMadeInIt) {
    constexpr int gw = 37, gh = 23;
    const std::vector<uint32_t> glyph = Glyph(gw, gh);
    std::vector<uint8_t> cover(gw * gh);
    // Keeps just the alpha, one byte per pixel, so the stride passed with it is gw bytes.
    for (int i = 0; i < gw * gh; ++i) cover[i] = static_cast<uint8_t>(glyph[i] >> 24);
    cover[0] = 255, cover[1] = 1;  // the extremes
    struct Case {
        const char* name;
        float x, y, dw, dh;
        Rgba8 color;
    } cases[] = {
        {"on the grid", 20, 30, gw, gh, {240, 120, 30, 255}},
        {"on the grid, faded", 21, 31, gw, gh, {17, 200, 99, 140}},
        {"white", 0, 0, gw, gh, {255, 255, 255, 255}},
        {"shifted by a fraction", 20.3f, 30.6f, gw, gh, {240, 120, 30, 255}},
        {"enlarged and faded", 10.4f, 12.7f, 131.3f, 83.1f, {30, 60, 250, 77}},
        {"shrunk", 100.2f, 50.5f, 15.5f, 9.25f, {0, 0, 0, 255}},
        {"half outside the clip", -30.5f, 280.5f, 80, 50, {40, 200, 90, 255}},
        {"invisible", 20, 30, gw, gh, {255, 255, 255, 0}},
    };
    constexpr int w = 256, h = 320;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the coverage in as alpha beside the unscaled colour, and leaves the premultiplying
        // to the call below. The colour's own alpha is held back for the blit.
        std::vector<uint32_t> coloured(gw * gh);
        for (int i = 0; i < gw * gh; ++i)
            coloured[i] =
                (uint32_t(cover[i]) << 24) | (uint32_t(c.color.r) << 16) | (uint32_t(c.color.g) << 8) | c.color.b;
        Premultiply(coloured.data(), gw, gh, gw);
        std::vector<uint32_t> background(w * h);
        for (int i = 0; i < w * h; ++i) background[i] = 0xff000000u | ((i % w) << 8) | (i / w * 255 / h);
        std::vector<uint32_t> want = background, got = background;
        PixelTarget tw{want.data(), w, w, h, 0, 0, w, h}, tg{got.data(), w, w, h, 0, 0, w, h};
        // White as the modulating colour leaves the tint already in the pixels alone, so only the
        // alpha still acts. Passing the case's colour here would apply it twice.
        Blit(tw, coloured.data(), gw, gh, gw, c.x, c.y, c.dw, c.dh, {255, 255, 255, c.color.a});
        BlitCoverage(tg, cover.data(), gw, gh, gw, c.x, c.y, c.dw, c.dh, c.color);
        int worst = 0, drawn = 0;
        for (int i = 0; i < w * h; ++i) {
            drawn += want[i] != background[i];
            // Runs over all 32 bits, so alpha is compared here as well, unlike in the tests
            // against the reference.
            for (int sh = 0; sh < 32; sh += 8)
                worst = std::max(worst, std::abs(int(want[i] >> sh & 255) - int(got[i] >> sh & 255)));
        }
        // Bands of three threads against one call over the whole target.
        std::vector<uint32_t> whole(w * h, 0xff000000u), banded(w * h);
        PixelTarget tWhole{whole.data(), w, w, h, 0, 0, w, h}, tBanded{banded.data(), w, w, h, 0, 0, w, h};
        BlitCoverage(tWhole, cover.data(), gw, gh, gw, c.x, c.y, c.dw, c.dh, c.color);
        BandRaster raster(3);
        // Begin clears to opaque black, the value whole was filled with, so the two buffers start
        // out alike although banded was created as zeros.
        raster.Begin(tBanded, {0, 0, 0, 255});
        raster.Coverage(cover.data(), gw, gh, gw, c.x, c.y, c.dw, c.dh, c.color, 7);
        raster.Finish();
        EXPECT_EQ(whole, banded);
        // No tolerance here: both pictures come from the rasteriser under test, and the two ways
        // of drawing text must agree to the bit.
        EXPECT_EQ(worst, 0);
        EXPECT_EQ(drawn > 0, c.color.a > 0);  // the case draws something to compare
    }
}

TEST(BandRasterCases, EmptyFramesAndThreadChangesAreSafe) {
    // Starts at zero, so the first and last pixels show whether an otherwise empty frame was still
    // cleared.
    std::vector<uint32_t> px(64 * 48, 0);
    BandRaster raster(4);
    PixelTarget t{px.data(), 64, 64, 48, 0, 0, 64, 48};
    raster.Finish();  // before any frame: nothing to draw
    raster.Begin(t, {1, 2, 3, 255});
    raster.Finish();
    EXPECT_EQ(px[0], 0xff010203u);
    EXPECT_EQ(px.back(), 0xff010203u);
    // Zero, negative and oversized requests must all end up between 1 and kMaxThreads, and the
    // same object must go on drawing after each change, made between frames.
    for (int threads : {1, 8, 0, -3, 100}) {
        raster.SetThreads(threads);
        EXPECT_GE(raster.Threads(), 1);
        EXPECT_LE(raster.Threads(), BandRaster::kMaxThreads);
        raster.Begin(t, {9, 9, 9, 255});
        raster.Finish();
        // Index 3071 is the last pixel of the last row, which a wrong split of the rows would be
        // likely to miss. The colour differs from the first frame's, but repeats within this loop.
        EXPECT_EQ(px[64 * 47 + 63], 0xff090909u);
    }
    // Null pixels and zero sizes; there is nothing to compare, so getting through Begin and Finish
    // is the whole check.
    PixelTarget empty{};
    raster.Begin(empty, {0, 0, 0, 255});
    raster.Finish();  // no pixels at all
}

// Pinned to one core (taskset, a container's cpuset), "one thread per core" means one: a
// thread per core of the machine would only queue behind the others there.
TEST(BandRasterCases, OnePerCoreCountsTheCoresTheProcessMayUse) {
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    // Core 0 may be outside the mask the process was started with, so the first allowed one is
    // looked up.
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &was)) ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Both values are stored while the thread is pinned and checked only after the old mask is
    // back, so a failed expectation can't leave later tests on one core.
    int pinned = UsableCores();
    // Zero asks for one thread per core, and must be resolved after the pinning to see the reduced
    // mask.
    BandRaster raster(0);
    int threads = raster.Threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(threads, 1);
    // The mask may name more cores than the machine reports: 8 allowed on a machine with 4 must
    // give 4.
    EXPECT_EQ(UsableCores(), std::min(CPU_COUNT(&was), static_cast<int>(std::thread::hardware_concurrency())));
}

}  // namespace
}  // namespace plat::sdl
