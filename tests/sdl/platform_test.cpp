#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_sound.h"

namespace plat::sdl {
namespace {

// Sets or unsets environment variables for one test and puts them back after.
class EnvGuard {
public:
    void Set(const char* name, const char* value) {
        Save(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    void Save(const char* name) {
        const char* v = getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

Options Headless() {
    Options o;
    o.headless = true;
    o.audio = false;
    return o;
}

// A small silent window (on SDL's offscreen video driver where a test asks for it).
Options SmallWindow() {
    Options o;
    o.audio = false;
    o.width = 180;
    o.height = 320;
    return o;
}

TEST(Create, WithoutADisplayFailsWithAHint) {
    EnvGuard env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("SDL_VIDEODRIVER", nullptr);
    Options o;
    o.audio = false;
    std::string error;
    EXPECT_EQ(Platform::Create(o, &error), nullptr);
    EXPECT_NE(error.find("no display found"), std::string::npos) << error;
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The failed start left nothing behind: a headless one starts now.
    EXPECT_NE(Platform::Create(Headless(), &error), nullptr) << error;
}

TEST(Create, HeadlessNeedsNoDisplayAndDefaultsToPortrait) {
    EnvGuard env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    std::string error;
    auto p = Platform::Create(Headless(), &error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_EQ(p->Renderer().Width(), 540);
    EXPECT_EQ(p->Renderer().Height(), 960);
    eng::InputState in;
    AppEvents ev;
    p->PollEvents(in, ev);
    EXPECT_FALSE(ev.quit || ev.pause || ev.resume);
    double t0 = p->Seconds();
    p->WaitForNextFrame();  // no pacing offscreen
    EXPECT_GE(p->Seconds(), t0);
    EXPECT_LT(p->Seconds() - t0, 0.010);
}

TEST(Create, OnlyOnePlatformAtATime) {
    std::string error;
    auto first = Platform::Create(Headless(), &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(Platform::Create(Headless(), &error), nullptr);
    EXPECT_NE(error.find("already"), std::string::npos) << error;
    first.reset();
    EXPECT_NE(Platform::Create(Headless(), &error), nullptr) << error;
}

TEST(Create, WithoutFontsNamesThePackage) {
    namespace fs = std::filesystem;
    fs::path conf = fs::temp_directory_path() / ("ambrel_nofonts_" + std::to_string(::getpid()) + ".conf");
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    EnvGuard env;
    env.Set("FONTCONFIG_FILE", conf.c_str());
    env.Set("SDL_VIDEODRIVER", "offscreen");
    // Fonts are looked for while the window opens; a window start fails the same way.
    for (const Options& o : {Headless(), SmallWindow()}) {
        SCOPED_TRACE(o.headless ? "headless" : "window");
        std::string error;
        EXPECT_EQ(Platform::Create(o, &error), nullptr);
        EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
    }
    fs::remove(conf);
}

// The caller learns the viewport once the display has started and the fonts are found,
// before the window opens (it builds its world meanwhile), and not at all on a start that
// fails before that point.
TEST(Create, TellsTheViewportBeforeTheWindowOpensAndAsksForTheFirstFrameOnlyThen) {
    namespace fs = std::filesystem;
    fs::path noFonts = fs::temp_directory_path() / ("ambrel_nofonts2_" + std::to_string(::getpid()) + ".conf");
    std::ofstream(noFonts) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    struct Case {
        const char* what;
        Options options;
        const char* driver;      // SDL_VIDEODRIVER, nullptr: no display at all
        const char* fontconfig;  // FONTCONFIG_FILE, nullptr: the system's
        bool opens;
    } cases[] = {
        {"a portrait window", SmallWindow(), "offscreen", nullptr, true},
        {"a wide window, letterboxed",
         [] {
             Options o = SmallWindow();
             o.width = 1000;
             o.height = 640;
             return o;
         }(),
         "offscreen", nullptr, true},
        {"the display already found: told from the fonts' thread",
         [] {
             Options o = SmallWindow();
             o.answeredWidth = o.width;
             o.answeredHeight = o.height;
             return o;
         }(),
         "offscreen", nullptr, true},
        {"no display", SmallWindow(), nullptr, nullptr, false},
        {"no fonts", SmallWindow(), "offscreen", noFonts.c_str(), false},
        {"headless", Headless(), "offscreen", nullptr, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard env;
        env.Set("SDL_VIDEODRIVER", c.driver);
        if (!c.driver) {
            env.Set("DISPLAY", nullptr);
            env.Set("WAYLAND_DISPLAY", nullptr);
        }
        if (c.fontconfig) env.Set("FONTCONFIG_FILE", c.fontconfig);
        int calls = 0, asked = 0, w = 0, h = 0;
        c.options.windowOpening = [&](int width, int height) {
            ++calls;
            w = width;
            h = height;
        };
        // A label and a filled viewport: made ahead, then drawn as any first frame is.
        eng::DrawList first;
        first.width = w;
        eng::DrawCmd label;
        label.kind = eng::DrawCmd::Kind::Text;
        label.text = "First";
        label.fontPx = 40;
        label.color = eng::Color(1, 1, 1);
        c.options.firstFrame = [&]() -> const eng::DrawList* {
            ++asked;
            EXPECT_EQ(calls, 1);  // after the window was told of
            first.width = w;
            first.height = h;
            label.rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
            first.cmds = {label};
            return &first;
        };
        std::string error;
        auto p = Platform::Create(c.options, &error);
        EXPECT_EQ(calls, c.opens ? 1 : 0);
        EXPECT_EQ(asked, c.opens ? 1 : 0);
        if (!c.opens) continue;
        ASSERT_NE(p, nullptr) << error;
        EXPECT_EQ(w, p->Renderer().Width());
        EXPECT_EQ(h, p->Renderer().Height());
        p->Renderer().Render(first);
    }
    fs::remove(noFonts);
}

std::vector<int16_t> Tone(int n) {
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i % 100 < 50) ? 8000 : -8000);
    return s;
}

// A headless start with sound on one of SDL's audio drivers.
class Sound : public testing::Test {
protected:
    void Start(const char* driver) {
        env_.Set("SDL_AUDIODRIVER", driver);
        Options o = Headless();
        o.audio = true;
        std::string error;
        platform_ = Platform::Create(o, &error);
        ASSERT_NE(platform_, nullptr) << error;
    }
    eng::SoundDevice& Device() { return platform_->Sound(); }

private:
    EnvGuard env_;
    std::unique_ptr<Platform> platform_;
};

TEST_F(Sound, VoicesOnTheDummyDevice) {
    ASSERT_NO_FATAL_FAILURE(Start("dummy"));
    eng::SoundDevice& s = Device();
    WaitForSdlSound(s);
    ASSERT_TRUE(s.Available());
    s.LoadClip("tick", Tone(22050), 22050);  // half a second, another rate than the device's
    s.LoadClip("empty", {}, 22050);
    int a = s.Play("tick", 0.5f, false);
    int b = s.Play("tick", 1.0f, true);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(s.IsPlaying(a));
    s.Pause(b);
    EXPECT_FALSE(s.IsPlaying(b));
    s.Resume(b);
    EXPECT_TRUE(s.IsPlaying(b));
    s.SetVolume(b, 2.0f);  // clamped, not an error
    s.Stop(b);
    EXPECT_FALSE(s.IsPlaying(b));
    s.Stop(b);  // stopping twice is harmless
    EXPECT_EQ(s.Play("never_loaded", 1, false), 0);
    EXPECT_EQ(s.Play("empty", 1, false), 0);
    EXPECT_FALSE(s.IsPlaying(0));
    EXPECT_FALSE(s.IsPlaying(12345));
    // Every channel busy: the extra voices get no handle rather than stealing one.
    for (int i = 0; i < 40; ++i) s.Play("tick", 1, true);
    EXPECT_EQ(s.Play("tick", 1, true), 0);
    EXPECT_TRUE(s.IsPlaying(a));
}

TEST_F(Sound, WhatIsPlayedWhileTheDeviceOpensKeepsPlaying) {
    ASSERT_NO_FATAL_FAILURE(Start("dummy"));
    eng::SoundDevice& s = Device();
    // The first frame runs before the sound server has answered.
    EXPECT_TRUE(s.Available());
    s.LoadClip("loop", Tone(4410), 44100);
    int music = s.Play("loop", 1, true);
    EXPECT_GT(music, 0);
    WaitForSdlSound(s);
    EXPECT_TRUE(s.Available());
    EXPECT_TRUE(s.IsPlaying(music));
}

TEST_F(Sound, MissingDeviceRunsSilentlyAndSaysSoOnce) {
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(Start("no_such_driver"));
    eng::SoundDevice& s = Device();
    s.LoadClip("tick", Tone(100), 44100);
    int early = s.Play("tick", 1, true);  // before the failure is known
    WaitForSdlSound(s);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.Available());
    EXPECT_EQ(s.Play("tick", 1, false), 0);
    EXPECT_FALSE(s.IsPlaying(early)) << "a voice on a device that never opened is not playing";
    EXPECT_EQ(err.rfind("ambrel: no audio device; running silently (", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Without a sound card ALSA itself prints each step of the failed open; only our line,
// with SDL's reason, reaches stderr.
TEST_F(Sound, NoSoundCardIsOneLineNotAlsasOwn) {
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(Start("alsa"));
    WaitForSdlSound(Device());
    std::string err = testing::internal::GetCapturedStderr();
    if (Device().Available()) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(OpenUrl, OnlyPlainWebAddresses) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/a?b=c#d", true},
        {"", false},
        {"example.org", false},
        {"ftp://example.org", false},
        {"file:///etc/passwd", false},  // a file, not a folder
        {"file:///nonexistent-folder-of-ambrel", false},
        {"file://tmp", false},
        {"file:///tmp/a b", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path-without-host", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--help", false},
        {"-https://example.org", false},
        {" https://example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsOpenableUrl(c.url), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(OpenUrl(c.url));  // refused before anything is launched
        }
    }
    EXPECT_FALSE(IsOpenableUrl("https://example.org/" + std::string(5000, 'a')));
    EXPECT_TRUE(IsOpenableUrl("file:///tmp"));  // a folder: where a shared picture went
}

}  // namespace
}  // namespace plat::sdl

namespace plat::sdl {
namespace {

TEST(WindowRendererName, ParsedAsTheEnvironmentGivesIt) {
    struct Case {
        const char* text;
        bool ok;
        WindowRenderer want;
    } cases[] = {
        {nullptr, true, WindowRenderer::Default},   {"", true, WindowRenderer::Default},
        {"surface", true, WindowRenderer::Surface}, {"Surface", true, WindowRenderer::Surface},
        {"gpu", true, WindowRenderer::Gpu},         {"GPU", true, WindowRenderer::Gpu},
        {"gp", false, WindowRenderer::Default},     {"gpux", false, WindowRenderer::Default},
        {"opengl", false, WindowRenderer::Default}, {" gpu", false, WindowRenderer::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        WindowRenderer got = WindowRenderer::Default;
        EXPECT_EQ(ParseWindowRenderer(c.text, &got), c.ok);
        if (c.ok) {
            EXPECT_EQ(got, c.want);
        }
    }
}

// Windows on SDL's offscreen video driver exercise the windowed paths (letterboxing,
// resizing, pointer mapping, screenshots) without a display, for both ways of presenting.
class Window : public testing::TestWithParam<WindowRenderer> {
protected:
    void SetUp() override {
        env_.Set("SDL_VIDEODRIVER", "offscreen");
        env_.Set("AMBREL_RENDERER", nullptr);
    }
    std::unique_ptr<Platform> Open(int w, int h, const std::string& assetsDir = "") {
        Options o;
        o.audio = false;
        o.width = w;
        o.height = h;
        o.assetsDir = assetsDir;
        o.renderer = GetParam();
        std::string error;
        auto p = Platform::Create(o, &error);
        EXPECT_NE(p, nullptr) << error;
        return p;
    }
    static SdlRenderer& Sdl(Platform& p) { return dynamic_cast<SdlRenderer&>(p.Renderer()); }

    // White over the list's left half, on a clear of kClear.
    static eng::DrawList LeftHalf(int w, int h) {
        eng::DrawList list;
        list.width = w;
        list.height = h;
        list.clear = eng::Color::Hex(kClear);
        eng::Color white(1, 1, 1);
        float fw = static_cast<float>(w), fh = static_cast<float>(h);
        list.vertices = {{0, 0, white}, {fw / 2, 0, white}, {fw / 2, fh, white}, {0, fh, white}};
        list.indices = {0, 1, 2, 0, 2, 3};
        list.cmds.push_back({});
        list.cmds.back().count = 6;
        return list;
    }
    // Checks the viewport read back holds LeftHalf, however big it now is.
    static void ExpectLeftHalf(SdlRenderer& r, int w, int h) {
        std::vector<uint32_t> px;
        int rw = 0, rh = 0;
        std::string error;
        ASSERT_TRUE(r.ReadViewport(&px, &rw, &rh, &error)) << error;
        ASSERT_EQ(rw, w);
        ASSERT_EQ(rh, h);
        size_t mid = static_cast<size_t>(h / 2) * w;
        EXPECT_EQ(px[mid + 2] & 0xffffff, 0xffffffu);
        EXPECT_EQ(px[mid + w / 2 - 3] & 0xffffff, 0xffffffu);
        EXPECT_EQ(px[mid + w / 2 + 3] & 0xffffff, kClear);
        EXPECT_EQ(px[mid + w - 2] & 0xffffff, kClear);
    }

    static constexpr uint32_t kClear = 0x204060;
    EnvGuard env_;
};

TEST_P(Window, LetterboxedViewportHoldsTheWholeList) {
    auto p = Open(1000, 640);
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    EXPECT_EQ(r.WindowSurface(), GetParam() == WindowRenderer::Surface);
    ASSERT_EQ(r.Width(), 480);
    ASSERT_EQ(r.Height(), 640);
    r.Render(LeftHalf(480, 640));
    ExpectLeftHalf(r, 480, 640);
    eng::InputState in;
    AppEvents ev;
    p->PollEvents(in, ev);
    EXPECT_FALSE(ev.quit);
}

TEST_P(Window, LetterboxTakesTheClearColour) {
    if (GetParam() != WindowRenderer::Surface) GTEST_SKIP() << "only the window surface can be read whole";
    auto p = Open(1000, 640);
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    r.Render(LeftHalf(480, 640));  // the widest portrait layout, 3:4
    SDL_Surface* s = SDL_GetWindowSurface(r.Window());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    auto at = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4) &
               0xffffff;
    };
    EXPECT_EQ(at(5, 320), kClear);       // left bar
    EXPECT_EQ(at(994, 5), kClear);       // right bar
    EXPECT_EQ(at(265, 320), 0xffffffu);  // the viewport starts at x = 260
}

// An assets folder of our own icons for one test, gone when the test ends.
class IconFolder {
public:
    IconFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& svgs)
        : dir_(std::filesystem::temp_directory_path() / ("ambrel_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_ / "icons");
        for (const auto& [icon, svg] : svgs) std::ofstream(dir_ / "icons" / (icon + ".svg")) << svg;
    }
    ~IconFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

// A window frame draws only what changed since the last one into the surface that still
// holds it; the picture must be the one a whole frame draws, frame after frame.
TEST_P(Window, DrawingOnlyWhatChangedGivesTheWholeFramesPicture) {
    if (GetParam() != WindowRenderer::Surface) GTEST_SKIP() << "only the window surface is drawn in parts";
    IconFolder icons("changed", {{"disc", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                                          R"(<circle cx="32" cy="32" r="28" fill="#f0c020"/></svg>)"},
                                 {"bar", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32">)"
                                         R"(<rect width="64" height="32" fill="#30a0f0"/></svg>)"}});
    auto p = Open(270, 480, icons.path());
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    auto frame = [](float tileX, const char* score, const char* icon, float alpha) {
        eng::DrawList list = LeftHalf(270, 480);
        eng::Color c(0.9f, 0.3f, 0.2f, alpha);
        uint32_t base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.insert(list.vertices.end(), {{tileX, 300, c}, {tileX + 40, 300, c}, {tileX + 20, 340, c}});
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2});
        list.cmds.push_back({});
        list.cmds.back().first = 6;
        list.cmds.back().count = 3;
        eng::DrawCmd text;
        text.kind = eng::DrawCmd::Kind::Text;
        text.text = score;
        text.fontPx = 42;  // a size drawn exactly from the start (no stand-in size settling)
        text.rect = {20, 20, 200, 60};
        text.color = eng::Color(1, 0.8f, 0.2f);
        list.cmds.push_back(text);
        eng::DrawCmd pic;
        pic.kind = eng::DrawCmd::Kind::Icon;
        pic.text = icon;
        pic.rect = {180, 400, 48, 48};
        list.cmds.push_back(pic);
        return list;
    };
    struct Step {
        const char* what;
        eng::DrawList list;
    } steps[] = {
        {"first frame", frame(40, "120", "disc", 1)},
        {"the tile moves", frame(70, "120", "disc", 1)},
        {"the score changes", frame(70, "135", "disc", 1)},
        {"nothing changes", frame(70, "135", "disc", 1)},
        {"another icon, a fading tile", frame(70, "135", "bar", 0.5f)},
        {"back to the first", frame(40, "120", "disc", 1)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        r.Render(step.list);
        SDL_Surface* s = SDL_GetWindowSurface(r.Window());
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->format->BytesPerPixel, 4);
        std::vector<uint32_t> shown(static_cast<size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y)
            std::memcpy(shown.data() + static_cast<size_t>(y) * s->w,
                        static_cast<const uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
        // Reading the frame back draws the last list whole into the same surface.
        std::vector<uint32_t> whole;
        int w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(r.ReadViewport(&whole, &w, &h, &error)) << error;
        ASSERT_EQ(w, s->w);
        ASSERT_EQ(h, s->h);
        size_t differ = 0;
        for (size_t i = 0; i < whole.size(); ++i) differ += (shown[i] & 0xffffff) != (whole[i] & 0xffffff);
        EXPECT_EQ(differ, 0u);
    }
}

// A frame over its budget for new icon sizes draws the size shown last in their place and
// asks for another frame, which draws them exactly; a picture read back is always exact.
TEST_P(Window, IconSizesOverTheFramesBudgetWaitAFrameBehindTheLastSize) {
    if (GetParam() != WindowRenderer::Surface) GTEST_SKIP() << "the budget is the window surface's";
    IconFolder icons("budget", {{"disc", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                                         R"(<circle cx="32" cy="32" r="30" fill="#f0c020"/></svg>)"}});
    auto p = Open(270, 480, icons.path());
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    auto popup = [](float size) {
        eng::DrawList list = LeftHalf(270, 480);
        eng::DrawCmd pic;
        pic.kind = eng::DrawCmd::Kind::Icon;
        pic.text = "disc";
        pic.rect = {135 - size / 2, 240 - size / 2, size, size};
        list.cmds.push_back(pic);
        return list;
    };
    auto shownAt = [&](int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(r.Window());
        return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4) &
               0xffffff;
    };
    r.SetIconBudgetMs(0);  // every new size is over it
    r.Render(popup(40));   // nothing shown before: drawn exactly, budget or not
    EXPECT_FALSE(r.WantsRedraw());
    EXPECT_EQ(shownAt(135, 240), 0xf0c020u);
    r.Render(popup(120));  // grown: the 40 stands in, scaled to the new size
    EXPECT_TRUE(r.WantsRedraw()) << "a stand-in asks for the exact size soon";
    EXPECT_EQ(shownAt(135 + 50, 240), 0xf0c020u) << "drawn at the new size";
    r.SetIconBudgetMs(SdlRenderer::DefaultIconBudgetMs());
    r.Render(popup(120));
    EXPECT_FALSE(r.WantsRedraw());
    SDL_Surface* s = SDL_GetWindowSurface(r.Window());
    std::vector<uint32_t> shown(static_cast<size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(shown.data() + static_cast<size_t>(y) * s->w, static_cast<const uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    std::vector<uint32_t> exact;
    int w = 0, h = 0;
    std::string error;
    r.SetIconBudgetMs(0);  // reading back draws exactly, whatever the budget
    ASSERT_TRUE(r.ReadViewport(&exact, &w, &h, &error)) << error;
    size_t differ = 0;
    for (size_t i = 0; i < exact.size(); ++i) differ += (shown[i] & 0xffffff) != (exact[i] & 0xffffff);
    EXPECT_EQ(differ, 0u) << "the exact frame after the stand-in is the whole frame's picture";
}

// A size near one made before stands in, scaled, while the new one is made behind the
// frames (a popup's opening grows its lines and icons from 86 %); a faint image over the
// frame's budget with nothing to stand in waits there too. Either way the frames after
// settle on the exact picture, and none of them made the new image itself.
TEST_P(Window, NewSizesAreMadeBehindTheFramesWhileANearSizeStandsIn) {
    if (GetParam() != WindowRenderer::Surface) GTEST_SKIP() << "stand-ins are the window surface's";
    IconFolder icons(
        "behind",
        {{"disc", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                  R"(<circle cx="32" cy="32" r="30" fill="#f0c020"/></svg>)"},
         {"ring", R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                  R"(<circle cx="32" cy="32" r="24" fill="none" stroke="#20c0f0" stroke-width="8"/></svg>)"}});
    auto p = Open(270, 480, icons.path());
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    struct Case {
        const char* what;
        bool text;
        float before, after;  // icon side or font size, in list pixels
        float alpha;
        double budgetMs;
    };
    const Case cases[] = {
        {"icon grown 10 %", false, 100, 110, 1, SdlRenderer::DefaultIconBudgetMs()},
        {"text grown 10 %", true, 40, 44, 1, SdlRenderer::DefaultIconBudgetMs()},
        {"faint icon, nothing before", false, 0, 90, 0.3f, 0},
        {"faint text, nothing before", true, 0, 30, 0.3f, 0},
    };
    auto frame = [](const Case& c, float size) {
        eng::DrawList list = LeftHalf(270, 480);
        eng::DrawCmd cmd;
        cmd.kind = c.text ? eng::DrawCmd::Kind::Text : eng::DrawCmd::Kind::Icon;
        cmd.text = c.text ? std::string("Surprise ") + c.what : std::string(c.before > 0 ? "disc" : "ring");
        cmd.fontPx = size;
        cmd.color = eng::Color(c.text ? 0.1f : 1, c.text ? 0.2f : 1, c.text ? 0.9f : 1, c.alpha);
        cmd.rect = c.text ? eng::RectPx{0, 200, 270, 80} : eng::RectPx{135 - size / 2, 240 - size / 2, size, size};
        list.cmds.push_back(cmd);
        return list;
    };
    auto window = [&] {
        SDL_Surface* s = SDL_GetWindowSurface(r.Window());
        std::vector<uint32_t> shown(static_cast<size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y)
            std::memcpy(shown.data() + static_cast<size_t>(y) * s->w,
                        static_cast<const uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
        return shown;
    };
    // Pixels of the window that differ from the renderer's own exact picture.
    auto offExact = [&](const std::vector<uint32_t>& shown) -> size_t {
        std::vector<uint32_t> exact;
        int w = 0, h = 0;
        std::string error;
        EXPECT_TRUE(r.ReadViewport(&exact, &w, &h, &error)) << error;
        size_t differ = exact.size() == shown.size() ? 0 : exact.size() + shown.size();
        for (size_t i = 0; i < std::min(exact.size(), shown.size()); ++i)
            differ += (shown[i] & 0xffffff) != (exact[i] & 0xffffff);
        return differ;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.SetIconBudgetMs(c.budgetMs);
        if (c.before > 0) {
            r.Render(frame(c, c.before));
            for (int i = 0; i < 400 && (r.WantsRedraw() || r.MakingBehind()); ++i) {
                SDL_Delay(2);
                r.Render(frame(c, c.before));
            }
        }
        std::vector<uint32_t> empty;
        if (c.before == 0) {
            r.Render(LeftHalf(270, 480));
            empty = window();
        }
        r.Render(frame(c, c.after));
        EXPECT_TRUE(r.WantsRedraw()) << "the new size is still to come";
        EXPECT_EQ(r.LastRenderSplit().textMs + r.LastRenderSplit().iconMs, 0.0) << "nothing made in the frame";
        if (c.before == 0) {
            EXPECT_EQ(window(), empty) << "the faint image waits, unseen";
        }
        for (int i = 0; i < 400 && (r.WantsRedraw() || r.MakingBehind()); ++i) {
            SDL_Delay(2);
            r.Render(frame(c, c.after));
        }
        EXPECT_FALSE(r.WantsRedraw());
        EXPECT_EQ(offExact(window()), 0u) << "the frames settle on the exact picture";
        if (c.before == 0) {
            EXPECT_NE(window(), empty) << "drawn once made";
        }
    }
    // A new screen's first image is made at once, budget or not; the next opaque ones wait.
    r.SetIconBudgetMs(0);
    eng::DrawList two = LeftHalf(270, 480);
    for (int i = 0; i < 2; ++i) {
        eng::DrawCmd cmd;
        cmd.kind = eng::DrawCmd::Kind::Text;
        cmd.text = i == 0 ? "First of a new screen" : "Second of a new screen";
        cmd.fontPx = 25;  // a quantised size: drawn exactly at once, no settling
        cmd.color = eng::Color(0.9f, 0.1f, 0.1f, 1);
        cmd.rect = {0, 40.0f + 60 * i, 270, 50};
        two.cmds.push_back(cmd);
    }
    r.Render(two);
    EXPECT_GT(r.LastRenderSplit().textMs, 0.0) << "the first made in the frame";
    EXPECT_TRUE(r.WantsRedraw()) << "the second is still to come";
    std::vector<uint32_t> firstFrame = window();
    for (int i = 0; i < 400 && (r.WantsRedraw() || r.MakingBehind()); ++i) {
        SDL_Delay(2);
        r.Render(two);
    }
    EXPECT_FALSE(r.WantsRedraw());
    std::vector<uint32_t> shown = window();
    EXPECT_EQ(offExact(shown), 0u) << "both lines drawn once the second is made";
    EXPECT_NE(firstFrame, shown) << "the second line was not in the first frame";
}

TEST_P(Window, ResizeRefitsTheViewportAndScreenshotsFollow) {
    auto p = Open(540, 960);
    ASSERT_NE(p, nullptr);
    auto& r = Sdl(*p);
    r.Render(LeftHalf(540, 960));
    ASSERT_NE(r.Window(), nullptr);
    SDL_SetWindowSize(r.Window(), 900, 800);
    eng::InputState in;
    AppEvents ev;
    p->PollEvents(in, ev);
    ASSERT_EQ(r.Width(), 600);
    ASSERT_EQ(r.Height(), 800);
    // A list still built for the old size is stretched to the new viewport. (The offscreen
    // driver's GL surface keeps its first size, so only the window surface is checked.)
    r.Render(LeftHalf(540, 960));
    if (GetParam() == WindowRenderer::Surface) ExpectLeftHalf(r, 600, 800);
    // The screenshot is of the presented frame at its new size.
    namespace fs = std::filesystem;
    fs::path shot = fs::temp_directory_path() / ("ambrel_window_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(r.SaveScreenshot(shot.string(), &error)) << error;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 600);
    EXPECT_EQ(png->h, 800);
    SDL_FreeSurface(png);
    fs::remove(shot);
}

TEST_P(Window, PointerMapsThroughTheLetterbox) {
    auto p = Open(1000, 640);
    ASSERT_NE(p, nullptr);
    p->Renderer().Render(LeftHalf(480, 640));
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 260 + 100;  // the viewport starts 260 pixels in
    e.button.y = 40;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    eng::InputState in;
    AppEvents ev;
    p->PollEvents(in, ev);
    EXPECT_TRUE(in.pointerDown);
    EXPECT_FLOAT_EQ(in.pointer.x, 100);
    EXPECT_FLOAT_EQ(in.pointer.y, 600);  // origin at the bottom
}

TEST_P(Window, FramesArePacedToSixtyPerSecond) {
    if (GetParam() != WindowRenderer::Surface) GTEST_SKIP() << "the GL renderer may wait for vsync instead";
    auto p = Open(180, 320);
    ASSERT_NE(p, nullptr);
    // A window surface has no vsync: the platform sleeps to the cap. The first wait may
    // return at once and the second may make up for a late first, so seven waits last at
    // least five frames however loaded the machine is.
    double t0 = p->Seconds();
    for (int i = 0; i < 7; ++i) p->WaitForNextFrame();
    EXPECT_GE(p->Seconds() - t0, 5.0 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(BothRenderers, Window, testing::Values(WindowRenderer::Surface, WindowRenderer::Gpu),
                         [](const testing::TestParamInfo<WindowRenderer>& p) {
                             return p.param == WindowRenderer::Surface ? "Surface" : "Gpu";
                         });

TEST(WindowChoice, SurfaceByDefaultAndTheEnvironmentCanAskForTheGpu) {
    struct Case {
        const char* env;
        bool surface;
    } cases[] = {{nullptr, true}, {"gpu", false}, {"surface", true}, {"vulkan", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        EnvGuard env;
        env.Set("SDL_VIDEODRIVER", "offscreen");
        env.Set("AMBREL_RENDERER", c.env);
        std::string error;
        testing::internal::CaptureStderr();
        auto p = Platform::Create(SmallWindow(), &error);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(p, nullptr) << error;
        EXPECT_EQ(dynamic_cast<SdlRenderer&>(p->Renderer()).WindowSurface(), c.surface);
        // A name it does not know is said so, once, and the start goes on.
        EXPECT_EQ(err.find("AMBREL_RENDERER") != std::string::npos, std::string(c.env ? c.env : "") == "vulkan") << err;
    }
}

TEST(StartupTrace, MarksTheFirstPresentOnlyWhenAsked) {
    for (const char* on : {"1", "0"}) {
        SCOPED_TRACE(on);
        EnvGuard env;
        env.Set("SDL_VIDEODRIVER", "offscreen");
        env.Set("AMBREL_TRACE_STARTUP", on);
        std::string error;
        testing::internal::CaptureStderr();
        auto p = Platform::Create(SmallWindow(), &error);
        if (p) {
            eng::DrawList list;
            p->Renderer().Render(list);
            p->Renderer().Render(list);
        }
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(p, nullptr) << error;
        size_t first = err.find("ambrel: startup first-present ");
        if (std::string(on) == "1") {
            ASSERT_NE(first, std::string::npos) << err;
            EXPECT_EQ(err.find("first-present", first + 30), std::string::npos) << "marked twice";
            EXPECT_NE(err.find("(wall ", first), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

}  // namespace
}  // namespace plat::sdl

namespace plat::sdl {
namespace {

// An icon's size comes from its root element when that states plain pixels; anything else
// is left to the SVG library (false).
TEST(SvgStatedSize, PlainPixelSizesOnly) {
    struct Case {
        const char* svg;
        bool stated;
        int w, h;
    } cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48" viewBox="0 0 64 48">)", true, 64, 48},
        {R"(<?xml version="1.0"?><svg width="32px" height="32px">)", true, 32, 32},
        {R"(<svg viewBox="0 0 64 64">)", false, 0, 0},
        {R"(<svg width="64">)", false, 0, 0},
        {R"(<svg width="100%" height="100%">)", false, 0, 0},
        {R"(<svg width="2em" height="2em">)", false, 0, 0},
        {R"(<svg width="0" height="64">)", false, 0, 0},
        {R"(<svg width="999999" height="64">)", false, 0, 0},
        {R"(<svg stroke-width="3"><rect width="10" height="10"/>)", false, 0, 0},
        {R"(<svg width="64" height="64")", false, 0, 0},  // cut short
        {"not an svg", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        int w = 0, h = 0;
        EXPECT_EQ(SvgStatedSize(c.svg, &w, &h), c.stated);
        if (c.stated) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

}  // namespace
}  // namespace plat::sdl
