#include "platform/sdl/sdl_platform.h"

#include "platform/sdl/sdl_libs.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <thread>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/headless/headless.h"

#include "platform/sdl/pad_map.h"
#include "platform/sdl/pointer_queue.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_sound.h"
#include "engine/debug_log.h"
#include "engine/startup_trace.h"

namespace plat::sdl {
namespace {

std::atomic<bool> g_alive{false};

constexpr int kDefaultW = 540, kDefaultH = 960;

// With AMBREL_DEBUG set, every 30 s in a wait with time to spare, one line of what malloc
// has in use and holds free and what the image caches hold: what is in use stays level
// over a long session once the caches are full (in the first minute); what glibc holds
// free in the holes between blocks still creeps up.
class HeapReport {
public:
    // now: seconds since the start; spare: seconds the wait has before the next frame
    // (or a still window's whole wait); texts, icons: the pixels the image caches hold.
    void Maybe(double now, double spare, size_t texts, size_t icons) {
#ifdef __GLIBC__
        if (!eng::DebugLogEnabled() || spare < kMinSpareSeconds || now - last_ < kEverySeconds) return;
        last_ = now;
        const struct mallinfo2 m = mallinfo2();
        char line[200];
        std::snprintf(line, sizeof line,
                      "heap at %.0f s: in use %.2f MB (%.2f MB of it mapped on its own), %.2f MB held free; "
                      "cached images: text %zu px, icons %zu px",
                      now, (m.uordblks + m.hblkhd) / 1048576.0, m.hblkhd / 1048576.0, m.fordblks / 1048576.0, texts,
                      icons);
        eng::DebugLog(line);
#else
        (void)now;
        (void)spare;
        (void)texts;
        (void)icons;
#endif
    }

private:
    static constexpr double kEverySeconds = 30;
    static constexpr double kMinSpareSeconds = 0.006;
    double last_ = 0;
};

bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

WindowRenderer ChooseRenderer(WindowRenderer asked) {
    if (asked != WindowRenderer::Default) return asked;
    const char* env = std::getenv("AMBREL_RENDERER");
    WindowRenderer how = WindowRenderer::Default;
    if (!ParseWindowRenderer(env, &how))
        std::fprintf(stderr, "ambrel: AMBREL_RENDERER=%s is neither 'surface' nor 'gpu'; using surface\n", env);
    return how == WindowRenderer::Default ? WindowRenderer::Surface : how;
}

// Xlib's input method reads the locale's whole compose table (~15 ms for UTF-8 locales)
// while SDL starts its video; the game takes keys, never composed text. Pointing
// XCOMPOSEFILE at nothing skips that, unless the user set it. Set before any thread of
// ours starts and taken back once they are done, so no getenv races the change.
class SkipComposeTable {
public:
    explicit SkipComposeTable(bool skip) {
        if (skip && !std::getenv("XCOMPOSEFILE")) set_ = setenv("XCOMPOSEFILE", "/dev/null", 1) == 0;
    }
    ~SkipComposeTable() { Restore(); }
    void Restore() {
        if (std::exchange(set_, false)) unsetenv("XCOMPOSEFILE");
    }
    SkipComposeTable(const SkipComposeTable&) = delete;
    SkipComposeTable& operator=(const SkipComposeTable&) = delete;

private:
    bool set_ = false;
};

// With no session bus to reach, SDL's D-Bus start (for input methods and the screen saver)
// has libdbus fork and run dbus-launch, which costs the start several milliseconds and may
// leave a bus daemon behind. Naming an address that cannot work makes it give up at once;
// a bus that is there (the address set, or the standard socket in XDG_RUNTIME_DIR) is used
// as before. Taken back with the compose guard, so no child of ours inherits it.
class SkipBusLaunch {
public:
    SkipBusLaunch() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address && *address) return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
        set_ = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
    }
    ~SkipBusLaunch() {
        if (set_) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    SkipBusLaunch(const SkipBusLaunch&) = delete;
    SkipBusLaunch& operator=(const SkipBusLaunch&) = delete;

private:
    bool set_ = false;
};

// Fits a 9:16 window in the usable screen, never larger than the default.
void DefaultWindowSize(int* w, int* h) {
    SDL_Rect usable;
    plat::x11::DefaultWindowSize(SDL_GetDisplayUsableBounds(0, &usable) == 0 ? usable.h : 0, w, h);
}

// Text's start, on a thread of its own beside the display's: SDL_ttf opened, the font
// files found and the drawing thread's faces opened. When the caller's own connection has
// found the display already, the caller is told the window is opening from here, and a
// software window's renderer is made here too, with the first frame's text and icons under
// way. Its inputs are copied in; what it made is read once it has been joined.
class TextStart {
public:
    struct Inputs {
        bool headless = false;
        WindowRenderer how = WindowRenderer::Surface;
        std::string assetsDir;
        int answeredWidth = 0, answeredHeight = 0;
        std::function<void(int width, int height)> windowOpening;
        std::function<const eng::DrawList*()> firstFrame;
    };
    explicit TextStart(Inputs in) : in_(std::move(in)), thread_([this] { Run(); }) {}
    ~TextStart() {
        Join();
        // What was not taken closes before the library does.
        renderer.reset();
        opened = {};
        if (ttf_) libs::ttf().Quit();
    }
    TextStart(const TextStart&) = delete;
    TextStart& operator=(const TextStart&) = delete;

    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // After Join: whether the fonts are there, else why not.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // The caller was told from here; the first frame's list was prepared here.
    bool told() const { return told_; }
    bool prepared() const { return prepared_; }
    // SDL_ttf, when it was started: whoever takes it quits it.
    bool TakeTtf() { return std::exchange(ttf_, false); }

    FontFiles fonts;
    // The renderer's faces, for its drawing thread (and an offscreen one's image helpers),
    // opened as soon as the files are known: by the first frame they are ready, where
    // opening them beside the first frame made it wait.
    OpeningFonts opened;
    std::unique_ptr<SdlRenderer> renderer;  // made here, before its window

private:
    void Run() {
        ok_ = StartTtf() && FindFonts(&fonts, &error_);
        eng::startup::Mark("fonts");
        // A window's image helpers open their own once its first frame is out.
        if (ok_) opened = OpenFontSets(fonts, in_.headless ? ImageMaker::DefaultHelpers() : 0);
        if (!ok_ || !in_.windowOpening || in_.answeredWidth <= 0 || in_.answeredHeight <= 0 || in_.headless) return;
        // The world is then built beside SDL's video start rather than beside the
        // window's opening, which it slowed by as much as it saved.
        ViewportRect vp = FitPortrait(in_.answeredWidth, in_.answeredHeight);
        in_.windowOpening(vp.w, vp.h);
        told_ = true;
        if (in_.how != WindowRenderer::Surface) return;
        renderer = std::make_unique<SdlRenderer>(fonts, in_.assetsDir, std::move(opened), in_.answeredWidth,
                                                 in_.answeredHeight);
        if (in_.firstFrame)
            if (const eng::DrawList* first = in_.firstFrame()) renderer->Prepare(*first);
        prepared_ = true;
    }
    bool StartTtf() {
        if (!libs::LoadText(&error_)) return false;
        if (libs::ttf().Init() != 0) {
            error_ = std::string("cannot start SDL_ttf: ") + SDL_GetError();
            return false;
        }
        ttf_ = true;
        return true;
    }

    Inputs in_;
    bool ok_ = false;
    std::string error_;
    bool ttf_ = false;
    bool told_ = false;
    bool prepared_ = false;
    std::thread thread_;  // last: it starts once everything it writes is there
};

class SdlPlatform : public Platform {
public:
    ~SdlPlatform() override {
        renderer_.reset();
        sound_.reset();
        if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (surface_) SDL_FreeSurface(surface_);
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        if (ttf_) libs::ttf().Quit();
        libs::QuitImages();
        SDL_Quit();
        g_alive = false;
    }

    bool Init(const Options& o, std::string* error);

    eng::Renderer& Renderer() override { return *renderer_; }
    eng::SoundDevice& Sound() override { return *sound_; }
    void PollEvents(eng::InputState& input, AppEvents& events) override;
    double Seconds() const override {
        return static_cast<double>(SDL_GetPerformanceCounter() - start_) / static_cast<double>(freq_);
    }
    void WaitForNextFrame() override;
    void Wake() override {
        if (headless_) return;
        // An event of no kind the game reads: it only ends the wait.
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }
    void WaitForEvent(double seconds) override {
        if (headless_) return;
        int ms = static_cast<int>(std::ceil(std::clamp(seconds, 0.0, 10.0) * 1000.0));
        heap_.Maybe(Seconds(), seconds, renderer_->CachedTextPixels(), renderer_->CachedIconPixels());
        if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
        lastFrame_ = SDL_GetPerformanceCounter();
    }
    bool Headless() const override { return headless_; }
    bool Fullscreen() const override {
        return window_ &&
               (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    void SetFullscreen(bool on) override {
        if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

private:
    eng::Vec2 ToViewport(float wx, float wy) const {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        if (!headless_) renderer_->DrawableSize(&dw, &dh);
        if (dw <= 0 || dh <= 0) {
            dw = ww;
            dh = wh;
        }
        return WindowToViewport(wx, wy, ww, wh, dw, dh);
    }
    void SetPaused(bool paused, AppEvents& events) {
        if (paused == paused_) return;
        paused_ = paused;
        (paused ? events.pause : events.resume) = true;
    }

    // The steps of Init, in order; each false with one line in *error.
    static void SetHints(WindowRenderer how);
    bool StartEvents(std::string* error);
    bool OpenOffscreen(const Options& o, std::string* error);
    bool StartVideo(std::string* error);
    bool OpenWindow(const Options& o, WindowRenderer how, TextStart& text, std::string* error);
    void StartDrawing(const Options& o, TextStart& text);

    bool headless_ = false;
    bool f11_ = true;
    bool ttf_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<eng::SoundDevice> sound_;
    Uint64 start_ = 0, freq_ = 1;
    PointerQueue pointer_;
    bool fingerActive_ = false;
    SDL_FingerID finger_ = 0;
    // Game controllers, opened as they come (those already there come as added too).
    void StartPads();
    void PadPressed(eng::InputState& input, eng::Pad p);
    bool padsStarted_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::map<SDL_JoystickID, StickPresses> sticks_;
    bool cursorHidden_ = false;
    bool paused_ = false;
    bool vsync_ = false;
    int fastFrames_ = 0;
    Uint64 lastFrame_ = 0;
    HeapReport heap_;
};

bool SdlPlatform::Init(const Options& o, std::string* error) {
    headless_ = o.headless;
    f11_ = o.f11TogglesFullscreen;
    const WindowRenderer how = headless_ ? WindowRenderer::Surface : ChooseRenderer(o.renderer);
    SetHints(how);
    std::optional<SkipBusLaunch> bus;
    if (!headless_) bus.emplace();
    if (!StartEvents(error)) return false;

    SkipComposeTable compose(!headless_);
    // fontconfig's start (~10 ms) overlaps the display's. Declared after the compose guard,
    // so every way out joins it before the variable is taken back.
    TextStart text({headless_, how, o.assetsDir, o.answeredWidth, o.answeredHeight, o.windowOpening, o.firstFrame});
    const bool opened = headless_ ? OpenOffscreen(o, error) : StartVideo(error) && OpenWindow(o, how, text, error);
    if (!opened) return false;
    text.Join();
    compose.Restore();
    bus.reset();
    ttf_ = text.TakeTtf();
    if (!text.ok()) {
        if (error) *error = text.error();
        return false;
    }
    StartDrawing(o, text);

    // The sound server answers on a thread of its own: the first frame does not wait for it.
    sound_ = o.audio ? StartSdlSound() : std::make_unique<plat::NullSound>();

    // Shown only now, so a failed start never flashes a window.
    if (window_) SDL_ShowWindow(window_);
    eng::startup::Mark("shown");
    return true;
}

void SdlPlatform::SetHints(WindowRenderer how) {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Mouse and touch are read separately and merged into one pointer, so neither may
    // be synthesised from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The app catches the quit signals itself, in every mode, and quits through its own path.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without this SDL backs a window surface with an OpenGL texture, which is the slow
    // start we avoid. The environment variable of the same name still wins.
    if (how == WindowRenderer::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool SdlPlatform::StartEvents(std::string* error) {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    start_ = SDL_GetPerformanceCounter();
    freq_ = std::max<Uint64>(1, SDL_GetPerformanceFrequency());
    lastFrame_ = start_;
    eng::startup::Mark("sdl-init");
    return true;
}

bool SdlPlatform::OpenOffscreen(const Options& o, std::string* error) {
    const int w = o.width > 0 ? o.width : kDefaultW, h = o.height > 0 ? o.height : kDefaultH;
    std::string why;
    if (w > 16384 || h > 16384) {
        why = "headless size " + std::to_string(w) + "x" + std::to_string(h) + " is too large";
    } else if (!(surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888))) {
        why = std::string("cannot make the offscreen surface: ") + SDL_GetError();
    } else if (!(sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_))) {
        why = std::string("cannot make the offscreen renderer: ") + SDL_GetError();
    } else {
        return true;
    }
    if (error) *error = why;
    return false;
}

bool SdlPlatform::StartVideo(std::string* error) {
    const std::string noDisplay =
        "no display found (DISPLAY/WAYLAND_DISPLAY unset or unreachable); run with --headless";
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    // With no Wayland socket, trying Wayland only makes its client library print a line of
    // its own ahead of ours; try it only when a driver was not named.
    const auto set = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v && *v;
    };
    if (!set("SDL_VIDEODRIVER") && !set("WAYLAND_DISPLAY")) {
        if (!set("DISPLAY")) return fail(noDisplay);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(noDisplay + " [" + SDL_GetError() + "]");
    eng::startup::Mark("video");
    // With no real display SDL falls back to its offscreen driver, whose window nobody
    // sees; that is only wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0))
        return fail(noDisplay);
    return true;
}

bool SdlPlatform::OpenWindow(const Options& o, WindowRenderer how, TextStart& text, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    int w = o.width, h = o.height;
    if (w <= 0 || h <= 0) DefaultWindowSize(&w, &h);
    if (o.windowOpening) {
        // Nothing left to fail for want of fonts once the caller has begun.
        text.Join();
        if (!text.ok()) return fail(text.error());
        int vw = w, vh = h;
        SDL_DisplayMode desktop;
        if (o.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) vw = desktop.w, vh = desktop.h;
        ViewportRect vp = FitPortrait(vw, vh);
        if (!text.told()) o.windowOpening(vp.w, vp.h);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Ambrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 180, 320);
    eng::startup::Mark("window");
    if (how == WindowRenderer::Gpu) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!sdlRenderer_) return fail(std::string("cannot make a renderer: ") + SDL_GetError());
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        eng::startup::Mark("renderer");
    }
    return true;
}

void SdlPlatform::StartDrawing(const Options& o, TextStart& text) {
    if (sdlRenderer_) {
        renderer_ =
            std::make_unique<SdlRenderer>(sdlRenderer_, surface_, text.fonts, o.assetsDir, std::move(text.opened));
    } else if (text.renderer) {  // made beside the display's start
        renderer_ = std::move(text.renderer);
        renderer_->AttachWindow(window_, o.earlyFrame);
    } else {  // no vsync: paced by sleeping
        renderer_ =
            std::make_unique<SdlRenderer>(window_, text.fonts, o.assetsDir, std::move(text.opened), o.earlyFrame);
    }
    eng::startup::Mark("drawing");
    if (o.firstFrame && window_ && !text.prepared())
        if (const eng::DrawList* first = o.firstFrame()) renderer_->Prepare(*first);
}

void SdlPlatform::StartPads() {
    padsStarted_ = true;
    // Only now, after the first frame: reading the system's devices is no part of the start.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::fprintf(stderr, "ambrel: no game controllers: %s\n", SDL_GetError());
}

void SdlPlatform::PadPressed(eng::InputState& input, eng::Pad p) {
    input.padDown[static_cast<int>(p)] = true;
    // Playing with a controller: the mouse pointer gives way until the mouse moves.
    if (!cursorHidden_ && !headless_) {
        SDL_ShowCursor(SDL_DISABLE);
        cursorHidden_ = true;
    }
}

void SdlPlatform::PollEvents(eng::InputState& input, AppEvents& events) {
    input.BeginFrame();
    if (!padsStarted_) StartPads();
    auto key = [&](eng::Key k) { input.keyDown[static_cast<int>(k)] = true; };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING: events.quit = true; break;
            case SDL_APP_WILLENTERBACKGROUND: SetPaused(true, events); break;
            case SDL_APP_DIDENTERFOREGROUND: SetPaused(false, events); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: events.quit = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN: SetPaused(true, events); break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        SetPaused(false, events);
                        events.redraw = true;
                        if (renderer_) renderer_->ScreenLost();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        events.redraw = true;
                        if (renderer_) renderer_->ScreenLost();
                        break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN: {
                if (e.key.repeat) break;
                input.shiftHeld = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                switch (e.key.keysym.sym) {
                    case SDLK_LEFT: key(eng::Key::Left); break;
                    case SDLK_RIGHT: key(eng::Key::Right); break;
                    case SDLK_UP: key(eng::Key::Up); break;
                    case SDLK_DOWN: key(eng::Key::Down); break;
                    case SDLK_SPACE: key(eng::Key::Space); break;
                    case SDLK_TAB: key(eng::Key::Tab); break;
                    case SDLK_r: key(eng::Key::R); break;
                    case SDLK_h: key(eng::Key::H); break;
                    case SDLK_q:
                        // Ctrl+Q quits like closing the window.
                        if (e.key.keysym.mod & KMOD_CTRL) events.quit = true;
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: key(eng::Key::Enter); break;
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        key(eng::Key::Escape);
                        input.backDown = true;
                        break;
                    case SDLK_F11:
                        key(eng::Key::F11);
                        if (f11_) SetFullscreen(!Fullscreen());
                        break;
                    default: break;
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                pointer_.Push(e.type == SDL_MOUSEBUTTONDOWN ? PointerQueue::Type::Down : PointerQueue::Type::Up,
                              ToViewport(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    if (pads_.count(id))
                        SDL_GameControllerClose(pad);  // already open: SDL counts each open
                    else
                        pads_[id] = pad;
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                    SDL_GameControllerClose(it->second);
                    pads_.erase(it);
                    sticks_.erase(e.cdevice.which);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (auto p = PadForButton(e.cbutton.button)) PadPressed(input, *p);
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (auto p = sticks_[e.caxis.which].Axis(e.caxis.axis, e.caxis.value)) PadPressed(input, *p);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || fingerActive_) break;
                if (cursorHidden_) {
                    SDL_ShowCursor(SDL_ENABLE);
                    cursorHidden_ = false;
                }
                pointer_.Push(PointerQueue::Type::Move,
                              ToViewport(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.type == SDL_FINGERDOWN && !fingerActive_) {
                    fingerActive_ = true;
                    finger_ = e.tfinger.fingerId;
                } else if (!fingerActive_ || e.tfinger.fingerId != finger_) {
                    break;  // only the first finger is the pointer
                }
                int ww = 0, wh = 0;
                if (window_) SDL_GetWindowSize(window_, &ww, &wh);
                eng::Vec2 pos = ToViewport(e.tfinger.x * ww, e.tfinger.y * wh);
                if (e.type == SDL_FINGERUP) fingerActive_ = false;
                pointer_.Push(e.type == SDL_FINGERDOWN ? PointerQueue::Type::Down
                              : e.type == SDL_FINGERUP ? PointerQueue::Type::Up
                                                       : PointerQueue::Type::Move,
                              pos);
                break;
            }
            default: break;
        }
    }
    pointer_.Apply(input);
}

void SdlPlatform::WaitForNextFrame() {
    if (headless_) return;
    Uint64 now = SDL_GetPerformanceCounter();
    const Uint64 period = freq_ / 60;
    // A frame that presented nothing has no vsync to wait for: it sleeps instead.
    if (vsync_ && renderer_->TakePresented()) {
        // Some drivers report vsync and present at once; after a run of implausibly fast
        // frames fall back to sleeping.
        fastFrames_ = (now - lastFrame_ < freq_ / 250) ? fastFrames_ + 1 : 0;
        lastFrame_ = now;
        if (fastFrames_ > 30) vsync_ = false;
        return;
    }
    Uint64 target = lastFrame_ + period;
    if (now < target) {
        heap_.Maybe(Seconds(), static_cast<double>(target - now) / static_cast<double>(freq_),
                    renderer_->CachedTextPixels(), renderer_->CachedIconPixels());
        now = std::min(SDL_GetPerformanceCounter(), target);
        std::this_thread::sleep_for(std::chrono::nanoseconds((target - now) * 1000000000ull / freq_));
        lastFrame_ = target;
    } else {
        // Behind by more than a frame: start counting again rather than rushing to catch up.
        lastFrame_ = (now - target > period) ? now : target;
    }
}

}  // namespace

bool ParseWindowRenderer(const char* text, WindowRenderer* out) {
    if (!text || !*text) {
        *out = WindowRenderer::Default;
        return true;
    }
    if (SameLetters(text, "surface")) {
        *out = WindowRenderer::Surface;
        return true;
    }
    if (SameLetters(text, "gpu")) {
        *out = WindowRenderer::Gpu;
        return true;
    }
    return false;
}

std::unique_ptr<Platform> Platform::Create(const Options& options, std::string* error) {
    bool expected = false;
    if (!g_alive.compare_exchange_strong(expected, true)) {
        if (error) *error = "an SDL platform is already running in this process";
        return nullptr;
    }
    if (options.traceOrigin > 0) eng::startup::SetOrigin(options.traceOrigin);
    auto p = std::make_unique<SdlPlatform>();
    if (!p->Init(options, error)) return nullptr;  // the destructor undoes the partial start
    return p;
}

}  // namespace plat::sdl
