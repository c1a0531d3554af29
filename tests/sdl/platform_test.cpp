#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"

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
    std::string error;
    EXPECT_EQ(Platform::Create(Headless(), &error), nullptr);
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
    fs::remove(conf);
}

std::vector<int16_t> Tone(int n) {
    std::vector<int16_t> s(n);
    for (int i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i % 100 < 50) ? 8000 : -8000);
    return s;
}

TEST(Sound, VoicesOnTheDummyDevice) {
    EnvGuard env;
    env.Set("SDL_AUDIODRIVER", "dummy");
    Options o = Headless();
    o.audio = true;
    std::string error;
    auto p = Platform::Create(o, &error);
    ASSERT_NE(p, nullptr) << error;
    eng::SoundDevice& s = p->Sound();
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

TEST(Sound, MissingDeviceRunsSilently) {
    EnvGuard env;
    env.Set("SDL_AUDIODRIVER", "no_such_driver");
    Options o = Headless();
    o.audio = true;
    std::string error;
    auto p = Platform::Create(o, &error);
    ASSERT_NE(p, nullptr) << error;
    eng::SoundDevice& s = p->Sound();
    EXPECT_FALSE(s.Available());
    s.LoadClip("tick", Tone(100), 44100);
    EXPECT_EQ(s.Play("tick", 1, false), 0);
    EXPECT_FALSE(s.IsPlaying(1));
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
        {"file:///etc/passwd", false},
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
}

}  // namespace
}  // namespace plat::sdl

namespace plat::sdl {
namespace {

// A window on SDL's offscreen video driver exercises the windowed path (SDL's own renderer,
// letterboxing) without a display.
TEST(Window, LetterboxedViewportHoldsTheWholeList) {
    EnvGuard env;
    env.Set("SDL_VIDEODRIVER", "offscreen");
    Options o;
    o.audio = false;
    o.width = 1000;
    o.height = 640;
    std::string error;
    auto p = Platform::Create(o, &error);
    ASSERT_NE(p, nullptr) << error;
    auto& r = p->Renderer();
    ASSERT_EQ(r.Width(), 360);
    ASSERT_EQ(r.Height(), 640);
    eng::DrawList list;
    list.width = 360;
    list.height = 640;
    list.clear = eng::Color(0, 0, 0);
    eng::Color white(1, 1, 1);
    // The list's left half.
    list.vertices = {{0, 0, white}, {180, 0, white}, {180, 640, white}, {0, 640, white}};
    list.indices = {0, 1, 2, 0, 2, 3};
    list.cmds.push_back({});
    list.cmds.back().count = 6;
    r.Render(list);
    auto* sdl = dynamic_cast<SdlRenderer*>(&r);
    ASSERT_NE(sdl, nullptr);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(sdl->ReadViewport(&px, &w, &h, &error)) << error;
    ASSERT_EQ(w, 360);
    EXPECT_EQ(px[320 * 360 + 170] & 0xffffff, 0xffffffu);
    EXPECT_EQ(px[320 * 360 + 190] & 0xffffff, 0u);
    EXPECT_EQ(px[320 * 360 + 2] & 0xffffff, 0xffffffu);
    eng::InputState in;
    AppEvents ev;
    p->PollEvents(in, ev);
    EXPECT_FALSE(ev.quit);
}

}  // namespace
}  // namespace plat::sdl
