// On a real X server: the window shows exactly the frames drawn into the memory the
// renderer shares with the server, whole, in parts, and after a resize, whether that memory
// was made after the window or before it; and the memory made before is dropped without a
// trace when it is not wanted.
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/x11/early_frame.h"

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
    list.vertices = {{0, 0, white},     {fw / 2, 0, white},     {fw / 2, fh, white},   {0, fh, white},
                     {tileX, 300, red}, {tileX + 40, 300, red}, {tileX + 20, 340, red}};
    list.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    list.cmds.push_back({});
    list.cmds.back().count = 9;
    return list;
}

// The frames every window test shows, and the window's size for each.
struct Step {
    const char* what;
    int w, h;
    float tileX;
};
constexpr Step kSteps[] = {
    {"first frame", 270, 480, 40},
    {"the tile moves", 270, 480, 180},
    {"nothing changes", 270, 480, 180},
    {"back again", 270, 480, 40},
    {"a wider window: letterboxed, on new memory", 800, 480, 40},
    {"and a part of it", 800, 480, 150},
};

// A window on the server the tests run on, and what the server shows of it.
class ServerWindow {
protected:
    // Once platform_ is made: its renderer, and the window on the server.
    void FindWindow() {
        renderer_ = &dynamic_cast<SdlRenderer&>(platform_->Renderer());
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(renderer_->Window(), &info)) << SDL_GetError();
        display_ = info.info.x11.display;
        window_ = info.info.x11.window;
    }
    void Pump() {
        eng::InputState in;
        AppEvents ev;
        platform_->PollEvents(in, ev);
    }
    void Resize(int w, int h) {
        int nowW = 0, nowH = 0;
        SDL_GetWindowSize(renderer_->Window(), &nowW, &nowH);
        if (nowW == w && nowH == h) return;
        SDL_SetWindowSize(renderer_->Window(), w, h);
        for (int i = 0; i < 100 && nowW != w; ++i) {
            SDL_Delay(5);
            Pump();
            SDL_GetWindowSize(renderer_->Window(), &nowW, &nowH);
        }
        ASSERT_EQ(nowW, w);
    }
    // What the server shows of the window's viewport, as the server's pixel values
    // (0xRRGGBB on a 24-bit server).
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
    // What the renderer drew, the last list drawn whole, as 0xRRGGBB.
    std::vector<uint32_t> Drawn() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(renderer_->ReadViewport(&px, &w, &h, &error)) << error;
        for (uint32_t& p : px) p &= 0xffffff;
        return px;
    }
    // Each step shown, and what the server shows of it against what was drawn, after
    // drawn is put in the server's pixel format.
    void ShowSteps(uint32_t (*serverPixel)(uint32_t rgb)) {
        for (const Step& s : kSteps) {
            SCOPED_TRACE(s.what);
            ASSERT_NO_FATAL_FAILURE(Resize(s.w, s.h));
            renderer_->Render(Frame(270, 480, s.tileX));
            std::vector<uint32_t> shown = Shown();
            std::vector<uint32_t> drawn = Drawn();
            ASSERT_EQ(shown.size(), drawn.size());
            size_t differ = 0;
            for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != serverPixel(drawn[i]);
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
                EXPECT_EQ(XGetPixel(im, 0, 0) & 0xffffff, serverPixel(kClear));
                XDestroyImage(im);
            }
        }
    }

    std::unique_ptr<Platform> platform_;
    SdlRenderer* renderer_ = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;
};

Options WindowOptions() {
    Options o;
    o.audio = false;
    o.width = 270;
    o.height = 480;
    o.renderer = WindowRenderer::Surface;
    return o;
}

// The frame's memory made after the window (false) or before it (true).
class X11Window : public testing::TestWithParam<bool>, protected ServerWindow {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display";
        Options o = WindowOptions();
        std::unique_ptr<plat::x11::EarlyFrame> early;
        bool taken = false;
        if (GetParam()) {
            early = plat::x11::EarlyFrame::Start(270, 480);
            ASSERT_NE(early, nullptr);
            o.earlyFrame = [&](int w, int h, plat::x11::SharedPixels* out) {
                taken = early->Take(w, h, out);
                return taken;
            };
        }
        std::string error;
        platform_ = Platform::Create(o, &error);
        ASSERT_NE(platform_, nullptr) << error;
        early.reset();
        EXPECT_EQ(taken, GetParam());
        ASSERT_NO_FATAL_FAILURE(FindWindow());
        ASSERT_TRUE(renderer_->SharedWithX()) << "the X server here shares no memory with us";
    }
    void TearDown() override { platform_.reset(); }
};

TEST_P(X11Window, ShowsEveryFrameWholeOrInParts) {
    ShowSteps([](uint32_t rgb) { return rgb; });
}

// A server of 16-bit pixels takes no 32-bit frame of ours: SDL's window surface, in the
// server's format, is given each frame converted from one of ours.
TEST(SixteenBitWindow, ShowsEveryFrameConvertedWholeOrInParts) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const int depth = DefaultDepth(d, DefaultScreen(d));
    XCloseDisplay(d);
    if (depth != 16) GTEST_SKIP() << "the server's pixels are not 16-bit";
    struct Shows : ServerWindow {
        void Run() {
            std::string error;
            platform_ = Platform::Create(WindowOptions(), &error);
            ASSERT_NE(platform_, nullptr) << error;
            ASSERT_NO_FATAL_FAILURE(FindWindow());
            EXPECT_TRUE(renderer_->WindowSurface());
            EXPECT_FALSE(renderer_->SharedWithX());
            // RGB565, each channel's low bits dropped.
            ShowSteps([](uint32_t rgb) { return (rgb >> 8 & 0xf800) | (rgb >> 5 & 0x07e0) | (rgb >> 3 & 0x001f); });
        }
    } shows;
    shows.Run();
}

INSTANTIATE_TEST_SUITE_P(FrameMade, X11Window, testing::Values(false, true),  // Xlib took Bool
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "BeforeTheWindow" : "AfterIt"; });

// Sets an environment variable (or unsets it, for nullopt) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (was_)
            setenv(name_, was_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

// Shared memory segments this process made, from the kernel's own list: other tests running
// beside this one make and drop their own.
int Segments() {
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);  // the header
    int ours = 0;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        if (fields >> key >> id >> perms >> size >> creator && creator == getpid()) ++ours;
    }
    return ours;
}

// The server drops a closed connection's segments when it next runs: give it a moment.
bool SegmentsBecome(int n) {
    for (int i = 0; i < 200 && Segments() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Segments() == n;
}

TEST(EarlyFrame, StartsOnlyForAWindowSdlWouldOpenOnALocalServer) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    struct Case {
        const char* what;
        std::optional<std::string> display, driver, wayland;
        int w, h;
        bool starts;
    } cases[] = {
        {"a local display", display, std::nullopt, std::nullopt, 270, 480, true},
        {"the default size", display, std::nullopt, std::nullopt, 0, 0, true},
        {"X11 named", display, "x11", "wayland-0", 270, 480, true},
        {"no display", std::nullopt, std::nullopt, std::nullopt, 270, 480, false},
        {"a display over the network", "localhost:0", std::nullopt, std::nullopt, 270, 480, false},
        {"another driver named", display, "wayland", std::nullopt, 270, 480, false},
        {"Wayland there, no driver named", display, std::nullopt, "wayland-0", 270, 480, false},
        {"half a size", display, std::nullopt, std::nullopt, 270, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv d("DISPLAY", c.display), v("SDL_VIDEODRIVER", c.driver), w("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(plat::x11::EarlyFrame::Start(c.w, c.h) != nullptr, c.starts);
    }
}

TEST(EarlyFrame, GivesItsMemoryOnceForItsSizeAndLeavesNoSegmentBehind) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    // The earlier tests' frames may still be on their way out.
    ASSERT_TRUE(SegmentsBecome(0));
    // No desktop here reserves any of the screen: the default size fits its height.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int defaultW = 0, defaultH = 0;
    plat::x11::DefaultWindowSize(DisplayHeight(d, DefaultScreen(d)), &defaultW, &defaultH);
    XCloseDisplay(d);
    struct Case {
        const char* what;
        int startW, startH;  // 0 x 0: the default size
        int askW, askH;
        bool given;
    } cases[] = {
        {"its size", 270, 480, 270, 480, true},
        {"the default size", 0, 0, defaultW, defaultH, true},
        {"another size", 270, 480, 271, 480, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto early = plat::x11::EarlyFrame::Start(c.startW, c.startH);
            ASSERT_NE(early, nullptr);
            plat::x11::SharedPixels px;
            ASSERT_EQ(early->Take(c.askW, c.askH, &px), c.given);
            EXPECT_EQ(Segments(), 1);
            plat::x11::SharedPixels again;
            EXPECT_FALSE(early->Take(c.askW, c.askH, &again));
            if (c.given) {
                EXPECT_EQ(px.width, c.askW);
                EXPECT_EQ(px.height, c.askH);
                EXPECT_EQ(px.stride, c.askW);
                shmid_ds ds{};
                ASSERT_EQ(shmctl(px.shmid, IPC_STAT, &ds), 0);
                EXPECT_EQ(ds.shm_segsz, static_cast<size_t>(px.stride) * 4 * px.height);
                EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
                px.pixels[static_cast<size_t>(px.stride) * px.height - 1] = 0x123456;  // all of it ours to write
                shmdt(px.pixels);
            }
        }
        EXPECT_TRUE(SegmentsBecome(0));
    }
    // Never asked for at all.
    plat::x11::EarlyFrame::Start(270, 480).reset();
    EXPECT_TRUE(SegmentsBecome(0));
}

TEST(EarlyFrame, DefaultSizeFitsTheUsableHeight) {
    struct Case {
        int usable, w, h;
    } cases[] = {{0, 540, 960}, {1080, 540, 960}, {1067, 540, 960}, {1000, 506, 900}, {300, 180, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usable);
        int w = 0, h = 0;
        plat::x11::DefaultWindowSize(c.usable, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

}  // namespace
}  // namespace plat::sdl
