// Offscreen rendering through the real SDL software path, checked pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"

namespace plat::sdl {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t Argb(int r, int g, int b) { return 0xff000000u | (r << 16) | (g << 8) | b; }

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t p) { return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}; }

class Offscreen : public testing::Test {
protected:
    static constexpr int W = 360, H = 640;

    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ambrel_sdl_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "icons");
        // A white square icon, twice as wide as high, so fitting visibly keeps its proportions.
        std::ofstream(dir_ / "icons" / "bar.svg")
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)"
               R"(<rect x="0" y="0" width="40" height="20" fill="#ffffff"/></svg>)";
        std::ofstream(dir_ / "icons" / "broken.svg") << "this is not an svg";
        Options o;
        o.headless = true;
        o.audio = false;
        o.width = W;
        o.height = H;
        o.assetsDir = dir_.string();
        std::string error;
        platform_ = Platform::Create(o, &error);
        ASSERT_TRUE(platform_) << error;
        renderer_ = dynamic_cast<SdlRenderer*>(&platform_->Renderer());
        ASSERT_TRUE(renderer_);
        list_.width = W;
        list_.height = H;
        list_.clear = eng::Color::Hex(0x102030);
    }
    void TearDown() override {
        platform_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A flat-topped hexagon as a fan of six triangles.
    void Hexagon(float cx, float cy, float r, eng::Color c) {
        uint32_t base = static_cast<uint32_t>(list_.vertices.size());
        list_.vertices.push_back({cx, cy, c});
        for (int i = 0; i < 6; ++i) {
            float a = eng::kPi / 3 * i;
            list_.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), c});
        }
        eng::DrawCmd cmd;
        cmd.first = static_cast<uint32_t>(list_.indices.size());
        for (uint32_t i = 0; i < 6; ++i) {
            list_.indices.insert(list_.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % 6});
        }
        cmd.count = 18;
        list_.cmds.push_back(cmd);
    }
    void Rect(float x, float y, float w, float h, eng::Color c) {
        uint32_t b = static_cast<uint32_t>(list_.vertices.size());
        list_.vertices.insert(list_.vertices.end(), {{x, y, c}, {x + w, y, c}, {x + w, y + h, c}, {x, y + h, c}});
        eng::DrawCmd cmd;
        cmd.first = static_cast<uint32_t>(list_.indices.size());
        cmd.count = 6;
        list_.indices.insert(list_.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        list_.cmds.push_back(cmd);
    }
    eng::DrawCmd& Text(const std::string& text, eng::RectPx rect, float px = 40) {
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Text;
        cmd.text = text;
        cmd.fontPx = px;
        cmd.color = eng::Color(1, 1, 1);
        cmd.rect = rect;
        list_.cmds.push_back(cmd);
        return list_.cmds.back();
    }
    eng::DrawCmd& Icon(const std::string& name, eng::RectPx rect, eng::Color c) {
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Icon;
        cmd.text = name;
        cmd.color = c;
        cmd.rect = rect;
        list_.cmds.push_back(cmd);
        return list_.cmds.back();
    }

    void Render() {
        platform_->Renderer().Render(list_);
        std::string error;
        int w = 0, h = 0;
        ASSERT_TRUE(renderer_->ReadViewport(&pixels_, &w, &h, &error)) << error;
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * W + x] | 0xff000000u; }

    // Bounding box of pixels that differ from the clear colour.
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        bool Empty() const { return x1 < 0; }
    };
    Box Ink() const {
        Box b;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(x, y) != Argb(0x10, 0x20, 0x30)) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }

    fs::path dir_;
    std::unique_ptr<Platform> platform_;
    SdlRenderer* renderer_ = nullptr;
    eng::DrawList list_;
    std::vector<uint32_t> pixels_;
};

TEST_F(Offscreen, ReportsItsSizeAsTheViewport) {
    EXPECT_EQ(platform_->Renderer().Width(), W);
    EXPECT_EQ(platform_->Renderer().Height(), H);
    EXPECT_TRUE(platform_->Headless());
    EXPECT_FALSE(platform_->Sound().Available());
}

TEST_F(Offscreen, HexagonHasItsColourAndClearShowsElsewhere) {
    Hexagon(180, 320, 100, eng::Color::Hex(0x33cc66));
    Render();
    EXPECT_EQ(At(180, 320), Argb(0x33, 0xcc, 0x66));
    EXPECT_EQ(At(180 + 90, 320), Argb(0x33, 0xcc, 0x66));  // near a corner, inside
    EXPECT_EQ(At(180, 320 - 95), Argb(0x10, 0x20, 0x30));  // above the flat top edge (at 86.6)
    EXPECT_EQ(At(5, 5), Argb(0x10, 0x20, 0x30));
    EXPECT_EQ(At(W - 1, H - 1), Argb(0x10, 0x20, 0x30));
}

TEST_F(Offscreen, TranslucentTrianglesBlendInDrawingOrder) {
    Rect(0, 0, W, H, eng::Color(0, 0, 1));
    Rect(0, 0, W / 2.0f, H, eng::Color(1, 0, 0, 0.5f));
    Rect(0, 0, W, H / 2.0f, eng::Color(0, 1, 0));  // opaque, drawn last: covers the top
    Render();
    Rgb mixed = Split(At(50, 500));
    EXPECT_NEAR(mixed.r, 128, 3);
    EXPECT_EQ(mixed.g, 0);
    EXPECT_NEAR(mixed.b, 127, 3);
    EXPECT_EQ(At(300, 500), Argb(0, 0, 255));
    EXPECT_EQ(At(50, 100), Argb(0, 255, 0));
}

TEST_F(Offscreen, FeatheredEdgeFadesFromFillToBackground) {
    // One triangle strip from opaque white at x = 100 to transparent at x = 200.
    eng::Color solid(1, 1, 1, 1), clear(1, 1, 1, 0);
    list_.vertices = {{100, 0, solid}, {200, 0, clear}, {200, H, clear}, {100, H, solid}};
    list_.indices = {0, 1, 2, 0, 2, 3};
    list_.cmds.push_back({});
    list_.cmds.back().count = 6;
    Render();
    int left = Split(At(110, 300)).r, mid = Split(At(150, 300)).r, right = Split(At(190, 300)).r;
    EXPECT_GT(left, mid);
    EXPECT_GT(mid, right);
    EXPECT_GT(mid, 0x10 + 40);
    EXPECT_LT(mid, 255 - 40);
}

TEST_F(Offscreen, TextInksInsideItsRectOnly) {
    Text("2048", {60, 200, 240, 100});
    Render();
    Box b = Ink();
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.x0, 60);
    EXPECT_LE(b.x1, 300);
    EXPECT_GE(b.y0, 200);
    EXPECT_LE(b.y1, 300);
    EXPECT_GT(b.x1 - b.x0, 60);  // four digits at 40 px are wide
}

TEST_F(Offscreen, TextAlignsInItsRect) {
    struct Case {
        eng::HAlign h;
        eng::VAlign v;
        bool left, right, top, bottom;  // which rect edges the ink is near (within 12 px)
    } cases[] = {
        {eng::HAlign::Left, eng::VAlign::Top, true, false, true, false},
        {eng::HAlign::Right, eng::VAlign::Bottom, false, true, false, true},
        {eng::HAlign::Center, eng::VAlign::Middle, false, false, false, false},
    };
    const eng::RectPx rect{40, 100, 280, 300};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.h) << "/" << int(c.v));
        list_.cmds.clear();
        Text("88", rect).halign = c.h;
        list_.cmds.back().valign = c.v;
        Render();
        Box b = Ink();
        ASSERT_FALSE(b.Empty());
        EXPECT_EQ(b.x0 - rect.x < 12, c.left);
        EXPECT_EQ(rect.x + rect.w - b.x1 < 12, c.right);
        EXPECT_EQ(b.y0 - rect.y < 16, c.top);
        EXPECT_EQ(rect.y + rect.h - b.y1 < 16, c.bottom);
        if (c.h == eng::HAlign::Center) {
            EXPECT_NEAR((b.x0 + b.x1) / 2.0, rect.x + rect.w / 2, 4);
        }
        if (c.v == eng::VAlign::Middle) {
            EXPECT_NEAR((b.y0 + b.y1) / 2.0, rect.y + rect.h / 2, 8);
        }
    }
}

TEST_F(Offscreen, LinesSplitAtNewlines) {
    Text("8", {0, 0, W, H});
    Render();
    Box one = Ink();
    list_.cmds.clear();
    Text("8\n8\n8", {0, 0, W, H});
    Render();
    Box three = Ink();
    ASSERT_FALSE(one.Empty());
    ASSERT_FALSE(three.Empty());
    EXPECT_NEAR(three.x1 - three.x0, one.x1 - one.x0, 2);  // stacked, not side by side
    EXPECT_GT(three.y1 - three.y0, 2.5 * (one.y1 - one.y0));
}

TEST_F(Offscreen, TextSizeFollowsFontPxWhileAnimating) {
    // Sizes between quantisation steps still draw at their own size.
    int prevWidth = 0;
    for (float px : {30.0f, 31.0f, 33.0f, 36.0f, 40.0f}) {
        list_.cmds.clear();
        Text("88", {0, 0, W, H}, px);
        Render();
        Box b = Ink();
        ASSERT_FALSE(b.Empty());
        EXPECT_GE(b.x1 - b.x0, prevWidth) << px;
        prevWidth = b.x1 - b.x0;
    }
    EXPECT_LE(renderer_->CachedTexts(), 5u);
}

// A line's image is its coverage, coloured as it is drawn: one image serves each colour,
// and each copy shows its own colour in full where the glyphs cover the pixels whole.
TEST_F(Offscreen, OneLineInTwoColoursIsOneImageDrawnInEach) {
    Text("88", {0, 200, W / 2, 100}, 60).color = eng::Color(1, 0.2f, 0.1f);
    Text("88", {W / 2, 200, W / 2, 100}, 60).color = eng::Color(0.1f, 0.6f, 1, 0.5f);
    Render();
    EXPECT_EQ(renderer_->CachedTexts(), 1u);
    const uint32_t red = Argb(255, 51, 26);
    // Half of (26, 153, 255) over the clear (16, 32, 48), rounded as the blend does.
    const uint32_t blue = Argb(21, 93, 152);
    auto holds = [&](int x0, int x1, uint32_t c) {
        for (int y = 200; y < 300; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) == c) return true;
        return false;
    };
    EXPECT_TRUE(holds(0, W / 2, red));
    EXPECT_FALSE(holds(0, W / 2, blue));
    EXPECT_TRUE(holds(W / 2, W, blue));
    EXPECT_FALSE(holds(W / 2, W, red));
}

TEST_F(Offscreen, TransparentTextDrawsNothing) {
    Text("88", {0, 0, W, H}).color = eng::Color(1, 1, 1, 0);
    Render();
    EXPECT_TRUE(Ink().Empty());
}

TEST_F(Offscreen, IconDrawsFittedAndTinted) {
    // A 2:1 icon in a square rect: full width, half height, centred.
    Icon("bar", {100, 100, 100, 100}, eng::Color(1, 0, 0));
    Render();
    EXPECT_EQ(At(150, 150), Argb(255, 0, 0));
    EXPECT_EQ(At(105, 130), Argb(255, 0, 0));
    EXPECT_EQ(At(150, 110), Argb(0x10, 0x20, 0x30));  // above the fitted icon
    Box b = Ink();
    EXPECT_NEAR(b.x1 - b.x0, 100, 2);
    EXPECT_NEAR(b.y1 - b.y0, 50, 2);
}

TEST_F(Offscreen, MissingOrBadIconsDrawNothing) {
    for (const char* name : {"nothing_here", "broken", "../icons/bar", ""}) {
        SCOPED_TRACE(name);
        list_.cmds.clear();
        Icon(name, {100, 100, 100, 100}, eng::Color(1, 0, 0));
        Icon(name, {100, 100, 100, 100}, eng::Color(1, 0, 0));  // asked again: still nothing
        Render();
        EXPECT_TRUE(Ink().Empty());
    }
}

TEST_F(Offscreen, BadTriangleCommandsAreSkippedNotFatal) {
    Hexagon(180, 320, 60, eng::Color(1, 1, 0));
    eng::DrawCmd bad;
    bad.first = 10;
    bad.count = 3000;  // past the index list
    list_.cmds.push_back(bad);
    list_.indices.insert(list_.indices.end(), {0, 1, 999});  // past the vertices
    bad.first = static_cast<uint32_t>(list_.indices.size() - 3);
    bad.count = 3;
    list_.cmds.push_back(bad);
    Text("", {0, 0, 10, 10});
    Render();
    EXPECT_EQ(At(180, 320), Argb(255, 255, 0));
}

TEST_F(Offscreen, ListForAnotherSizeIsStretched) {
    list_.width = W / 2;
    list_.height = H / 2;
    Rect(0, 0, W / 4.0f, H / 2.0f, eng::Color(1, 1, 1));  // left half of the list
    Render();
    EXPECT_EQ(At(W / 2 - 4, H / 2), Argb(255, 255, 255));
    EXPECT_EQ(At(W / 2 + 4, H / 2), Argb(0x10, 0x20, 0x30));
}

TEST_F(Offscreen, FrameIsTheSameForAnyThreadCount) {
    Hexagon(180, 320, 100, eng::Color::Hex(0xee8811));
    Hexagon(200, 340, 60, eng::Color(0.2f, 0.4f, 1, 0.6f));
    Text("2048", {80, 270, 200, 100});
    Text("Score\n12840", {0, 0, W, 120}, 30).color = eng::Color(1, 1, 0.5f, 0.8f);
    Icon("bar", {10, 500, 131, 40}, eng::Color(0, 1, 1, 0.5f));
    Render();  // text settles on its exact-size textures from the second frame on
    renderer_->SetRasterThreads(1);
    Render();
    std::vector<uint32_t> one = pixels_;
    for (int threads : {3, 0}) {
        renderer_->SetRasterThreads(threads);
        Render();
        EXPECT_EQ(pixels_, one) << threads;
    }
}

TEST_F(Offscreen, NewLabelsAndIconsDrawTheSameOnAnyNumberOfThreadsPreparedOrNot) {
    // A frame full of labels and icons never drawn before, as a new screen opens, and the
    // frame after it, when text settles on its exact sizes; made as it is drawn, or made
    // beforehand by Prepare, as the first frame's are.
    for (int i = 0; i < 24; ++i)
        Text("Label " + std::to_string(i), {float(i % 4) * 90, float(i / 4) * 70, 90, 70}, 14.5f + float(i) * 1.7f)
            .bold = i % 3 == 0;
    Icon("bar", {10, 500, 131, 40}, eng::Color(0, 1, 1, 0.5f));
    Icon("bar", {200, 480, 77, 77}, eng::Color(1, 1, 1));
    Icon("broken", {10, 560, 40, 40}, eng::Color(1, 1, 1));
    std::vector<std::vector<uint32_t>> reference;
    for (int helpers : {0, 1, 3})
        for (bool prepared : {false, true}) {
            SCOPED_TRACE(testing::Message() << helpers << " helpers, " << (prepared ? "prepared" : "not prepared"));
            TearDown();
            SetUp();
            renderer_->SetImageHelpers(helpers);
            if (prepared) {
                renderer_->Prepare(list_);
                renderer_->Prepare(list_);  // once in flight, asking again changes nothing
            }
            std::vector<std::vector<uint32_t>> frames;
            for (int frame = 0; frame < 2; ++frame) {
                Render();
                frames.push_back(pixels_);
            }
            if (reference.empty())
                reference = frames;
            else
                EXPECT_EQ(frames, reference);
        }
}

TEST_F(Offscreen, APreparedListNeverDrawnOrAnotherDrawnInstead) {
    Text("Never drawn", {0, 0, 360, 80});
    Icon("bar", {10, 500, 131, 40}, eng::Color(1, 1, 1));
    renderer_->Prepare(list_);
    // Another list is drawn first: it shows what it holds and nothing prepared for the first.
    eng::DrawList first = list_;
    list_.cmds.clear();
    Text("Other", {0, 300, 360, 80});
    Render();
    Box b = Ink();
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.y0, 300);
    // And the prepared one is gone with the renderer, drawn or not (the leak checker's
    // business), while the next platform prepares and goes without drawing at all.
    TearDown();
    SetUp();
    renderer_->Prepare(first);
}

TEST_F(Offscreen, LabelsDroppedFromTheCacheMidFrameStillDraw) {
    // More distinct labels than the text cache holds: the first ones are dropped while the
    // frame is still being recorded, and must still be drawn from live pixels.
    for (int i = 0; i < 600; ++i) Text(std::to_string(i), {float(i % 20) * 18, float(i / 20) * 21, 18, 21}, 12);
    Render();
    Box b = Ink();
    ASSERT_FALSE(b.Empty());
    EXPECT_LT(b.x0, 10);
    EXPECT_LT(b.y0, 10);  // label "0", the first one dropped
    EXPECT_LE(renderer_->CachedTexts(), 512u);
}

TEST_F(Offscreen, RasterisedTextStaysWithinAScreensWorth) {
    // A long session shows thousands of different scores and sizes; the cache keeps what
    // fits in one screen of pixels and drops the least recently drawn.
    for (int frame = 0; frame < 40; ++frame) {
        list_.cmds.clear();
        for (int i = 0; i < 10; ++i)
            Text(std::to_string(frame * 1000 + i * 37), {0, float(i) * 60, W, 60}, 20.0f + float(frame % 7) * 3);
        Render();
        EXPECT_LE(renderer_->CachedTextPixels(), std::max<size_t>(size_t(W) * H, 256u << 10)) << frame;
    }
    Box b = Ink();
    EXPECT_FALSE(b.Empty()) << "the last frame's labels still draw";
}

TEST_F(Offscreen, ScreenshotIsAPngOfTheFrame) {
    Hexagon(180, 320, 100, eng::Color::Hex(0xee8811));
    Text("64", {80, 270, 200, 100});
    Icon("bar", {10, 10, 80, 40}, eng::Color(0, 1, 1, 0.5f));
    Render();
    std::string path = (dir_ / "shot.png").string(), error;
    ASSERT_TRUE(platform_->Renderer().SaveScreenshot(path, &error)) << error;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_TRUE(loaded) << IMG_GetError();
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_TRUE(argb);
    EXPECT_EQ(argb->w, W);
    EXPECT_EQ(argb->h, H);
    int differing = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t p = static_cast<uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] | 0xff000000u;
            differing += p != At(x, y);
        }
    SDL_FreeSurface(argb);
    EXPECT_EQ(differing, 0);
}

TEST_F(Offscreen, ScreenshotFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(platform_->Renderer().SaveScreenshot((dir_ / "early.png").string(), &error));
    EXPECT_NE(error.find("no frame"), std::string::npos) << error;
    Render();
    error.clear();
    std::string path = (dir_ / "no_such_dir" / "shot.png").string();
    EXPECT_FALSE(platform_->Renderer().SaveScreenshot(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

}  // namespace
}  // namespace plat::sdl
