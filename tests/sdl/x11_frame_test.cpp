// On a real X server: the window shows exactly the frames drawn into the memory the
// renderer shares with the server, whole, in parts, and after a resize.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"

// Last: Xlib's macros (None, Status, ...) would otherwise rewrite the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat::sdl {
namespace {

constexpr uint32_t kClear = 0x204060;

// A white block over the left half and a red tile at tileX, on kClear.
eng::DrawList Frame(int w, int h, float tileX) {
    eng::DrawList list;
    list.width = w;
    list.height = h;
    list.clear = eng::Color::Hex(kClear);
    eng::Color white(1, 1, 1), red(0.9f, 0.3f, 0.2f);
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    list.vertices = {{0, 0, white},           {fw / 2, 0, white},         {fw / 2, fh, white},
                     {0, fh, white},          {tileX, 300, red},          {tileX + 40, 300, red},
                     {tileX + 20, 340, red}};
    list.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    list.cmds.push_back({});
    list.cmds.back().count = 9;
    return list;
}

class X11Window : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        Options o;
        o.audio = false;
        o.width = 270;
        o.height = 480;
        o.renderer = WindowRenderer::Surface;
        std::string error;
        platform_ = Platform::Create(o, &error);
        ASSERT_NE(platform_, nullptr) << error;
        renderer_ = &dynamic_cast<SdlRenderer&>(platform_->Renderer());
        ASSERT_TRUE(renderer_->SharedWithX()) << "the X server here shares no memory with us";
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(renderer_->Window(), &info)) << SDL_GetError();
        display_ = info.info.x11.display;
        window_ = info.info.x11.window;
    }
    void TearDown() override { platform_.reset(); }

    void Pump() {
        eng::InputState in;
        AppEvents ev;
        platform_->PollEvents(in, ev);
    }
    // What the server shows of the window's viewport, as 0xRRGGBB.
    std::vector<uint32_t> Shown() {
        ViewportRect vp = renderer_->Viewport();
        XImage* im = XGetImage(display_, window_, vp.x, vp.y, static_cast<unsigned>(vp.w), static_cast<unsigned>(vp.h),
                               AllPlanes, ZPixmap);
        std::vector<uint32_t> px;
        if (!im) return px;
        px.reserve(static_cast<size_t>(vp.w) * vp.h);
        for (int y = 0; y < vp.h; ++y)
            for (int x = 0; x < vp.w; ++x) px.push_back(static_cast<uint32_t>(XGetPixel(im, x, y)) & 0xffffff);
        XDestroyImage(im);
        return px;
    }
    // What the renderer drew, the last list drawn whole.
    std::vector<uint32_t> Drawn() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(renderer_->ReadViewport(&px, &w, &h, &error)) << error;
        for (uint32_t& p : px) p &= 0xffffff;
        return px;
    }

    std::unique_ptr<Platform> platform_;
    SdlRenderer* renderer_ = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;
};

TEST_F(X11Window, ShowsEveryFrameWholeOrInParts) {
    struct Step {
        const char* what;
        int w, h;  // the window's size for it
        float tileX;
    } steps[] = {
        {"first frame", 270, 480, 40},
        {"the tile moves", 270, 480, 180},
        {"nothing changes", 270, 480, 180},
        {"back again", 270, 480, 40},
        {"a wider window: letterboxed, on new memory", 800, 480, 40},
        {"and a part of it", 800, 480, 150},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int w = 0, h = 0;
        SDL_GetWindowSize(renderer_->Window(), &w, &h);
        if (w != s.w || h != s.h) {
            SDL_SetWindowSize(renderer_->Window(), s.w, s.h);
            for (int i = 0; i < 100 && w != s.w; ++i) {
                SDL_Delay(5);
                Pump();
                SDL_GetWindowSize(renderer_->Window(), &w, &h);
            }
            ASSERT_EQ(w, s.w);
        }
        renderer_->Render(Frame(270, 480, s.tileX));
        std::vector<uint32_t> shown = Shown();
        std::vector<uint32_t> drawn = Drawn();
        ASSERT_EQ(shown.size(), drawn.size());
        size_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != drawn[i];
        EXPECT_EQ(differ, 0u);
        // Not a picture of nothing: the white block, the clear colour, and the letterbox
        // (the clear colour too) where the window is wider than the portrait.
        ViewportRect vp = renderer_->Viewport();
        EXPECT_EQ(vp.x > 0, s.w > 270);
        size_t row = static_cast<size_t>(vp.h / 2) * vp.w;
        EXPECT_EQ(drawn[row + 2], 0xffffffu);
        EXPECT_EQ(drawn[row + vp.w - 2], kClear);
        if (vp.x > 0) {
            XImage* im = XGetImage(display_, window_, 0, vp.h / 2, 1, 1, AllPlanes, ZPixmap);
            ASSERT_NE(im, nullptr);
            EXPECT_EQ(XGetPixel(im, 0, 0) & 0xffffff, kClear);
            XDestroyImage(im);
        }
    }
}

}  // namespace
}  // namespace plat::sdl
