// The SDL2 desktop backend: window, renderer, text, icons, audio and input.
// Nothing here includes an SDL header, so the app can hold a Platform without SDL's
// include paths.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "platform/x11/early_frame.h"

namespace plat::sdl {

// How a window's frames reach the screen.
enum class WindowRenderer {
    Default,  // AMBREL_RENDERER from the environment, else Surface
    Surface,  // our rasteriser into the window surface: no GPU context, starts in a few ms
    Gpu,      // SDL's accelerated renderer (OpenGL), else SDL's software one
};

// AMBREL_RENDERER's value: "surface" or "gpu" (any case); null or empty is Default.
// False for anything else.
bool ParseWindowRenderer(const char* text, WindowRenderer* out);

struct Options {
    int width = 0, height = 0;  // window size; 0 = fit the screen (portrait 9:16)
    bool fullscreen = false;
    bool headless = false;                              // no window: offscreen software rendering at width x height
    bool audio = true;                                  // false = silent
    bool f11TogglesFullscreen = true;                   // the platform handles F11 itself (the key is still reported)
    std::string assetsDir;                              // folder holding icons/<name>.svg
    WindowRenderer renderer = WindowRenderer::Default;  // ignored when headless
    double traceOrigin = 0;  // the start-up trace's origin (eng::startup::Origin), 0: the module's own
    // Called once when the display is known to answer, the fonts are found and a window
    // is about to open, with the viewport it should get. What the caller starts from here
    // runs beside the window's opening; it must not touch the platform. Called on the
    // creating thread once SDL's video has started, or, when the caller's own connection
    // found the display already (answeredWidth), on the thread that found the fonts.
    std::function<void(int width, int height)> windowOpening;
    // The window's likely size, when a connection of the caller's has already found the
    // display answering; 0 x 0 otherwise.
    int answeredWidth = 0, answeredHeight = 0;
    // Shared memory for the window's first frame that a local X server has already read
    // (platform/x11/early_frame.h), when the caller made some: asked once, on the creating
    // thread, with the window's size in pixels.
    std::function<bool(int width, int height, plat::x11::SharedPixels* out)> earlyFrame;
    // Called once when the window's renderer is made and before the window is shown: the
    // first frame's list (nullptr: none), whose text and icons are then made while the
    // window opens. It must stay alive until the first Render. On the creating thread, or
    // on the one that called windowOpening when that was not the creating thread.
    std::function<const eng::DrawList*()> firstFrame;
};

using AppEvents = eng::HostEvents;

class Platform : public eng::Host {
public:
    // nullptr and one line in *error on failure (no display, no font, ...). One Platform
    // may exist at a time.
    static std::unique_ptr<Platform> Create(const Options& options, std::string* error);
    virtual ~Platform() = default;

    virtual eng::Renderer& Renderer() = 0;
    eng::Renderer* Screen() override { return &Renderer(); }
    // A silent device when audio is off or unavailable.
    eng::SoundDevice& Sound() override = 0;
    // Calls input.BeginFrame(), then reads pending events into input and events.
    void PollEvents(eng::InputState& input, AppEvents& events) override = 0;
    // Seconds since Create, from the performance counter.
    double Seconds() const override = 0;
    // Sleeps to a 60 fps cap unless vsync paces the frames; returns at once when headless.
    virtual void WaitForNextFrame() = 0;
    // A still window's wait: returns once an event is pending or after `seconds`, whichever
    // comes first (the event stays queued); frame pacing counts on from there.
    virtual void WaitForEvent(double seconds) = 0;
    void WaitUntil(double seconds) override {
        if (seconds > 0)
            WaitForEvent(seconds);
        else
            WaitForNextFrame();
    }
    virtual bool Headless() const = 0;
    virtual bool Fullscreen() const = 0;
    virtual void SetFullscreen(bool on) = 0;

protected:
    Platform() = default;
};

// Hands an http:// or https:// address, or file:// of an existing folder, to xdg-open
// (no shell involved). False for any other address or when xdg-open cannot be started.
bool OpenUrl(const std::string& url);
// The check OpenUrl makes before launching anything.
bool IsOpenableUrl(const std::string& url);

}  // namespace plat::sdl
