// Frames drawn again only where they changed must be the frames drawn whole, pixel for
// pixel, and every pixel that changed must lie in a rectangle handed back (only those
// reach the screen).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/sdl/board_list.h"
#include "platform/raster/band_raster.h"
#include "platform/raster/soft_raster.h"

namespace plat::sdl {
namespace {

using namespace plat::raster;

// Clamps to 0..255 and rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128. A value that is
// not a number fails the first comparison and becomes 0.
uint8_t Byte(float v) { return v > 0 ? v >= 1 ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f) : 0; }

// A premultiplied glyph-like image, its look seeded by n.
std::vector<uint32_t> Glyph(int w, int h, int n) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            // Distance from a ring around the centre whose radius grows with n: 0.22 for n = 1,
            // 0.28 for n = 4. Seeds seven apart give the same picture.
            float d = std::fabs(std::sqrt(dx * dx + dy * dy) - 0.2f - 0.02f * (n % 7));
            // Opaque on the ring and fading to nothing 0.12 away from it; halfway, at 0.06, alpha
            // is 127. The partly transparent pixels make blending errors visible.
            uint32_t a = d < 0.12f ? static_cast<uint32_t>(255 * (1 - d / 0.12f)) : 0;
            px[static_cast<size_t>(y) * w + x] = (a << 24) | 0x00ffffffu;
        }
    Premultiply(px.data(), w, h, w);
    return px;
}

// What a frame hands the rasteriser: triangle runs and images, in drawing order.
struct Frame {
    // One record serves both kinds: a triangle run uses first and count, a range in indices, and
    // an image uses the fields from px on.
    struct Item {
        bool image = false;
        uint32_t first = 0, count = 0;
        // Borrowed, not copied: the pixels have to outlive the frame.
        const std::vector<uint32_t>* px = nullptr;
        int w = 0, h = 0;
        float x = 0, y = 0, dw = 0, dh = 0;
        Rgba8 mod{255, 255, 255, 255};
        // A number naming what the pixels show, by which the rasteriser can tell an unchanged
        // image from a new one. 0 means unknown, and such an image is drawn again each time.
        uint64_t content = 0;
    };
    Rgba8 clear{0x1d, 0x27, 0x33, 255};
    // Two floats to a vertex, beside one entry in colors: vertex i is at xy[2i] and xy[2i + 1].
    // The two lists must grow together.
    std::vector<float> xy;
    std::vector<Rgba8> colors;
    std::vector<uint32_t> indices;
    std::vector<Item> items;

    void Triangle(const std::vector<float>& p, Rgba8 c0, Rgba8 c1, Rgba8 c2) {
        // Taken before the new colours go in, so it is the index of the first new vertex. p must
        // hold six floats, or the vertices after it would be out of step with their colours.
        uint32_t base = static_cast<uint32_t>(colors.size());
        xy.insert(xy.end(), p.begin(), p.end());
        colors.insert(colors.end(), {c0, c1, c2});
        items.push_back({false, static_cast<uint32_t>(indices.size()), 3});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
    void Box(float x, float y, float w, float h, Rgba8 c) {
        // The halves share the diagonal from (x, y) to the opposite corner and are recorded as two
        // separate items.
        Triangle({x, y, x + w, y, x + w, y + h}, c, c, c);
        Triangle({x, y, x + w, y + h, x, y + h}, c, c, c);
    }
    void Image(const std::vector<uint32_t>& px, int w, int h, float x, float y, uint64_t content,
               Rgba8 mod = {255, 255, 255, 255}) {
        Item it;
        it.image = true;
        // Keeps the address of the caller's vector, so a temporary must not be passed. The image
        // is drawn at its own size, without scaling.
        it.px = &px, it.w = w, it.h = h, it.x = x, it.y = y, it.dw = float(w), it.dh = float(h);
        it.mod = mod, it.content = content;
        items.push_back(it);
    }
    // A draw list as the browser's renderer records it: texts and icons become images
    // named by what they show.
    void List(const eng::DrawList& list, std::map<std::string, std::vector<uint32_t>>& glyphs) {
        clear = {Byte(list.clear.r), Byte(list.clear.g), Byte(list.clear.b), 255};
        // The list numbers its vertices from 0, but this frame may already hold some. After the
        // two backdrop triangles of DragFrame, base is 6 and the list's vertex 0 becomes 6.
        uint32_t base = static_cast<uint32_t>(colors.size());
        for (const eng::Vertex& v : list.vertices) {
            xy.insert(xy.end(), {v.x, v.y});
            colors.push_back({Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)});
        }
        for (const eng::DrawCmd& c : list.cmds) {
            if (c.kind == eng::DrawCmd::Kind::Triangles) {
                items.push_back({false, static_cast<uint32_t>(indices.size()), c.count});
                for (uint32_t i = 0; i < c.count; ++i) indices.push_back(base + list.indices[c.first + i]);
                continue;
            }
            // The map is shared by all frames, so a text keeps the same pixels throughout. Its
            // entries do not move when others are added, which keeps the pointers held by items
            // valid.
            auto [at, made] = glyphs.try_emplace(c.text);
            if (made) at->second = Glyph(24, 16, static_cast<int>(glyphs.size()));
            // Setting the lowest bit keeps the hash from being 0, which would mark the content as
            // unknown and force a redraw.
            uint64_t content = std::hash<std::string>{}(c.text) | 1;
            // Centres the 24 by 16 image in the command's rectangle, hence the offsets of 12 and
            // 8.
            Image(at->second, 24, 16, c.rect.x + c.rect.w * 0.5f - 12, c.rect.y + c.rect.h * 0.5f - 8, content,
                  {Byte(c.color.r), Byte(c.color.g), Byte(c.color.b), Byte(c.color.a)});
        }
    }
    // Leaves the raster unfinished on purpose: the caller ends it with Finish for a whole drawing
    // or FinishChanged for the changed parts, from the same recorded input.
    void Record(BandRaster& raster, const PixelTarget& target) const {
        raster.Begin(target, clear);
        for (const Item& it : items) {
            if (it.image) {
                raster.Image(it.px->data(), it.w, it.h, it.w, it.x, it.y, it.dw, it.dh, it.mod, it.content);
            } else {
                raster.Triangles(xy.data(), colors.data(), indices.data() + it.first, it.count);
            }
        }
    }
};

// A target with rows longer than its width and a clip inside it, as the desktop's
// letterboxed window has.
struct Canvas {
    int w, h, stride;
    std::vector<uint32_t> px;
    // stride is declared before px because the buffer's size is computed from it. The five spare
    // pixels in each row expose code that takes the width for the row length.
    Canvas(int width, int height) : w(width), h(height), stride(width + 5), px(static_cast<size_t>(stride) * h, 0) {}
    PixelTarget Target() { return {px.data(), stride, w, h, 3, 2, w - 4, h - 1}; }
};

// The reference picture: a blank canvas and a raster with no earlier frame to reuse, on one
// thread. Its stride matches that of a live canvas of the same width, so the buffers can be
// compared index by index.
std::vector<uint32_t> DrawnWhole(const Frame& f, int w, int h) {
    Canvas c(w, h);
    BandRaster raster(1);
    f.Record(raster, c.Target());
    raster.Finish();
    return c.px;
}

// The first pixel of a that differs from b outside rects, as "x,y", or "".
std::string ChangedOutside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int stride,
                           const std::vector<Rect>& rects) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        // Undoes the row layout: with a stride of 101, index 205 is x 3, y 2. The spare pixels at
        // the row ends are compared as well, so a write there is reported unless a rectangle
        // covers it.
        int x = static_cast<int>(i % stride), y = static_cast<int>(i / stride);
        bool inside = false;
        // Rectangles are half open: x1 and y1 lie just outside. With no rectangles at all, any
        // changed pixel is reported.
        for (const Rect& r : rects) inside |= x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        if (!inside) return std::to_string(x) + "," + std::to_string(y);
    }
    return "";
}

// Gives the place and both packed values as text, so a failed comparison against "" prints them
// instead of two whole buffers.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int stride) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return std::to_string(i % stride) + "," + std::to_string(i / stride) + ": " + std::to_string(a[i]) +
                   " vs " + std::to_string(b[i]);
    return "";
}

// A plain sum, so a pixel covered by two rectangles counts twice.
long long Area(const std::vector<Rect>& rects) {
    long long a = 0;
    for (const Rect& r : rects) a += r.Area();
    return a;
}

// A board with a group of three tiles dragged to and fro below it: the cells where it
// would land light up, and every sixth frame it holds still.
void DragFrame(int frame, int w, int h, std::map<std::string, std::vector<uint32_t>>& glyphs, Frame* out) {
    eng::DrawList list;
    bench::BuildBoard(list, w, h);
    bench::BoardBuilder b(list);
    const float r = 0.11f * w, dx = 1.5f * r * 0.86f, dy = std::sqrt(3.0f) * r * 0.86f;
    // Frame 5 is drawn as frame 4 again, frame 11 as frame 10 and so on, which gives the raster
    // pairs of identical frames.
    int held = frame % 6 == 5 ? frame - 1 : frame;
    float t = static_cast<float>(held) * 0.37f;
    float gx = w * (0.5f + 0.35f * std::sin(t)), gy = h * 0.82f + 9.3f * std::cos(t * 1.7f);
    // The column nearest to the group, kept within the board's 0 to 6. At t = 0 the group is at
    // the middle of the width, which gives column 3.
    int column = std::clamp(static_cast<int>(std::lround((gx - (w - dx * 6) / 2) / dx)), 0, 6);
    float cx = (w - dx * 6) / 2 + column * dx;
    // Odd columns sit 0.4 dy lower, half the 0.8 dy between marks. The marks jump from column to
    // column while the group glides, so changes occur in two separate places.
    for (int k = 0; k < 3; ++k)
        b.Hexagon(cx, h * 0.22f + k * dy * 0.8f + (column % 2) * dy * 0.4f, r * 0.8f, eng::Color(1, 1, 1, 0.3f), 0);
    const unsigned tiles[] = {0xe8a33d, 0x5fb3a1, 0xd65a5a};
    for (int k = 0; k < 3; ++k) {
        // 2.0944 is a third of a full turn, so the three tiles stay evenly spaced while the group
        // rotates.
        float a = t * 0.5f + k * 2.0944f;
        float x = gx + r * 0.9f * std::cos(a), y = gy + r * 0.9f * std::sin(a);
        b.Hexagon(x, y, r * 0.8f, eng::Color::Hex(tiles[k]), 2.5f);
        b.Text(std::to_string(2 << k), {x - r, y - r * 0.5f, 2 * r, r}, r * 0.5f, eng::Color(1, 1, 1));
    }
    // A backdrop shaded across the whole screen: its colours step along each row from
    // the screen's edge, wherever a redrawn part starts.
    const Rgba8 top{40, 52, 71, 255}, right{12, 90, 140, 255}, bottom{70, 20, 60, 255};
    // Added before the list, so it lies under everything. It is the same in each frame and must
    // not by itself cause a redraw, yet its colours must come out right in any part redrawn over
    // it.
    out->Triangle({0, 0, float(w), 0, float(w), float(h)}, top, right, bottom);
    out->Triangle({0, 0, float(w), float(h), 0, float(h)}, top, bottom, right);
    out->List(list, glyphs);
}

TEST(ChangedFrames, ADragDrawnInPartsIsTheDragDrawnWhole) {
    constexpr int W = 360, H = 640;
    std::map<std::string, std::vector<uint32_t>> glyphs;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        // Canvas and raster live through all forty frames: each frame is drawn over the pixels of
        // the last, so an error left behind in one would still be there to find in the next.
        Canvas live(W, H);
        BandRaster raster(threads);
        std::vector<Rect> rects;
        std::vector<uint32_t> before;
        int partial = 0, still = 0;
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE(frame);
            Frame f;
            DragFrame(frame, W, H, glyphs, &f);
            // Copied before recording starts, so it holds the screen as the previous frame left
            // it.
            before = live.px;
            f.Record(raster, live.Target());
            raster.FinishChanged(&rects);
            ASSERT_EQ(FirstDifference(live.px, DrawnWhole(f, W, H), live.stride), "");
            ASSERT_EQ(ChangedOutside(live.px, before, live.stride, rects), "");
            // The first frame has no predecessor and is drawn whole, so it belongs to neither
            // count.
            if (frame == 0) continue;
            if (rects.empty()) {
                ++still;
            } else {
                EXPECT_LT(Area(rects), W * H / 3);  // a moving group is a small part of the screen
                ++partial;
            }
        }
        // Of the 39 later frames, 6 repeat the one before and 33 move. The limits leave some
        // slack, but a raster that redraws everything or skips nothing would fail.
        EXPECT_GT(partial, 25);
        EXPECT_GT(still, 3);
    }
}

// Two frames in a row; what the second must redraw: nothing, a part, or everything.
enum class Redraw { Nothing, Part, Whole };

TEST(ChangedFrames, EachKindOfChangeIsRedrawnExactly) {
    constexpr int W = 96, H = 80;
    // clearRed has alpha 0, so the gradient fades out towards its third corner and the clear
    // colour shows through.
    const Rgba8 red{230, 40, 40, 255}, blue{40, 60, 230, 255}, glass{255, 255, 255, 110}, clearRed{230, 40, 40, 0};
    const std::vector<uint32_t> ring = Glyph(20, 14, 1), other = Glyph(20, 14, 4);
    auto scene = [&](Frame& f) {
        f.Triangle({0, 0, 96, 10, 20, 80}, red, blue, clearRed);  // a gradient under everything
        f.Box(10, 10, 30, 20, blue);
        f.Box(25, 20, 30, 20, glass);
        f.Image(ring, 20, 14, 60, 50, 7);
    };
    // first and second fill the two frames, and want is how much the second must redraw.
    // invalidate wipes the canvas in between.
    struct Case {
        const char* name;
        std::function<void(Frame&)> first, second;
        Redraw want;
        bool invalidate = false;
    } cases[] = {
        {"the same frame twice", scene, scene, Redraw::Nothing},
        {"a small shape moves over the gradient", scene,
         [&](Frame& f) {
             scene(f);
             f.Box(41.3f, 33.6f, 7, 5, red);
         },
         Redraw::Part},
        {"a wide shape comes over the gradient, far from its left edge", scene,
         [&](Frame& f) {
             scene(f);
             f.Box(50.5f, 3.25f, 40, 40, glass);
         },
         Redraw::Part},
        {"two overlapping shapes change order", scene,
         [&](Frame& f) {
             f.Triangle({0, 0, 96, 10, 20, 80}, red, blue, clearRed);
             // The same items in another order. The boxes overlap from x 25 to 40 and y 20 to 30,
             // where the blend differs, so comparing the frames as mere sets would miss it.
             f.Box(25, 20, 30, 20, glass);
             f.Box(10, 10, 30, 20, blue);
             f.Image(ring, 20, 14, 60, 50, 7);
         },
         Redraw::Part},
        {"a shape goes", scene,
         [&](Frame& f) {
             f.Triangle({0, 0, 96, 10, 20, 80}, red, blue, clearRed);
             f.Box(10, 10, 30, 20, blue);
             f.Image(ring, 20, 14, 60, 50, 7);
         },
         Redraw::Part},
        {"a shape comes first and the rest move down the list", scene,
         [&](Frame& f) {
             // Every later item moves along by the box's two triangles, and its vertex indices by
             // six. Comparing the lists place by place would find everything changed, but a part
             // is what is wanted.
             f.Box(70, 5, 8, 8, glass);
             scene(f);
         },
         Redraw::Part},
        {"one of two stacked translucent shapes goes",
         [&](Frame& f) {
             scene(f);
             f.Box(60, 10, 12, 12, glass);
             f.Box(60, 10, 12, 12, glass);
         },
         [&](Frame& f) {
             scene(f);
             // The remaining box equals both earlier ones, so repeats have to be counted: asking
             // only whether each item existed before would find no change.
             f.Box(60, 10, 12, 12, glass);
         },
         Redraw::Part},
        {"an image shows other pixels in the same place", scene,
         [&](Frame& f) {
             f.Triangle({0, 0, 96, 10, 20, 80}, red, blue, clearRed);
             f.Box(10, 10, 30, 20, blue);
             f.Box(25, 20, 30, 20, glass);
             f.Image(other, 20, 14, 60, 50, 8);
         },
         Redraw::Part},
        {"an image of unknown content is drawn again",
         [&](Frame& f) {
             scene(f);
             f.Image(other, 20, 14, 5, 60, 0);
         },
         [&](Frame& f) {
             scene(f);
             // Place, size and content number match the first frame and just the pixels differ.
             // With content 0 the raster may not assume they are the same.
             f.Image(ring, 20, 14, 5, 60, 0);
         },
         Redraw::Part},
        {"the clear colour changes", scene,
         [&](Frame& f) {
             scene(f);
             f.clear = {0, 0, 0, 255};
         },
         Redraw::Whole},
        {"most of the screen changes", scene,
         [&](Frame& f) {
             scene(f);
             // The box covers 90 by 70 of the 96 by 80 pixels, about 82 percent, and the raster is
             // expected to give up on parts and redraw it all.
             f.Box(0, 0, 90, 70, glass);
         },
         Redraw::Whole},
        {"a shape with a vertex that is not a number", scene,
         [&](Frame& f) {
             scene(f);
             // A shape with such a vertex has no usable bounds, so no part can be said to contain
             // it and the whole frame is redrawn.
             f.Triangle({5, 5, std::nanf(""), 30, 40, 40}, red, red, red);
         },
         Redraw::Whole},
        {"the target lost its pixels", scene, scene, Redraw::Whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame a, b;
        c.first(a);
        c.second(b);
        Canvas live(W, H);
        BandRaster raster(1);
        std::vector<Rect> rects;
        a.Record(raster, live.Target());
        raster.FinishChanged(&rects);
        ASSERT_EQ(FirstDifference(live.px, DrawnWhole(a, W, H), live.stride), "");
        // 7680 pixels, the full target and not just the clip inside it.
        ASSERT_EQ(Area(rects), W * H);  // nothing to compare with: the first frame is whole
        if (c.invalidate) {
            // Both frames are the same here, so without this call the raster would find nothing to
            // redraw and leave the wiped canvas blank.
            raster.Invalidate();
            std::fill(live.px.begin(), live.px.end(), 0u);
        }
        // Copied after any wipe, so the restored pixels count as changes that the rectangles must
        // cover.
        std::vector<uint32_t> before = live.px;
        b.Record(raster, live.Target());
        // rects still holds the first frame's full area, so FinishChanged has to replace its
        // contents; the unchanged case relies on getting it back empty.
        raster.FinishChanged(&rects);
        EXPECT_EQ(FirstDifference(live.px, DrawnWhole(b, W, H), live.stride), "");
        EXPECT_EQ(ChangedOutside(live.px, before, live.stride, rects), "");
        Redraw got = rects.empty() ? Redraw::Nothing : Area(rects) == W * H ? Redraw::Whole : Redraw::Part;
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
}  // namespace plat::sdl
