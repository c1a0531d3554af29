// The browser backend: canvas, band-rasterised frames, canvas text and SVG icons, WebAudio,
// pointer and keys, page life cycle and localStorage, all through emscripten's html5.h and
// small EM_JS functions (no SDL). Only built by the WebAssembly toolchain.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/host.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_sound.h"

namespace plat::web {

// redraw: the canvas lost its picture (resized, shown again). The browser reports no quit,
// pause or resume here: see OnLife.
using AppEvents = eng::HostEvents;

enum class Life {
    Hidden,   // the page went out of sight (another tab, the phone's home screen)
    Shown,    // and came back
    Leaving,  // pagehide: closed, reloaded or navigated away
};

class Platform : public eng::Host {
public:
    // One Platform exists at a time.
    static std::unique_ptr<Platform> Create();
    virtual ~Platform() = default;

    virtual WebRenderer& Renderer() = 0;
    eng::Renderer* Screen() override { return &Renderer(); }
    WebSound& Sound() override = 0;
    virtual eng::SettingsBackend& Settings() = 0;
    // Calls input.BeginFrame(), then applies the browser's events since the last frame and
    // follows the canvas's size.
    void PollEvents(eng::InputState& input, AppEvents& events) override = 0;
    // Runs frame on the browser's animation frames from now on. After each, the next is
    // asked for as the frame's WaitUntil said: at once (0), else once the player's input,
    // a resize, an icon arriving or the page being shown again comes, or the seconds have
    // passed. A still page asks for none, and a hidden page gets none.
    virtual void StartFrames(std::function<void()> frame) = 0;
    // Runs handler inside the browser's own event, not at the next frame: a hidden page
    // gets no frames and a page being left none at all, so whatever the game saves then
    // is written before the handler returns.
    virtual void OnLife(std::function<void(Life)> handler) = 0;
    // Seconds since Create.
    double Seconds() const override = 0;

protected:
    Platform() = default;
};

// A query parameter of the page's address ("seed" in ?seed=7); empty when absent.
std::string PageParameter(const std::string& name);
// Opens an http:// or https:// address in a new tab; false for anything else.
bool OpenUrl(const std::string& url);
// One analytics line (a JSON object): to the console and to the capped list
// "ambrel.analytics" in localStorage.
void LogAnalytics(const std::string& jsonLine);
// One line to the browser console (console.error when error is set).
void ConsoleLine(const std::string& line, bool error = false);

}  // namespace plat::web
