// What the frame loop needs from the system it runs on. The desktop window, the browser
// page and a run without a screen each implement it, so one frame step (app/) drives them
// all; a new system means writing a host, not another loop. No library header here.
#pragma once

#include <limits>

#include "engine/input.h"
#include "engine/platform.h"

namespace eng {

// What happened to the app since the last frame, besides the player's input.
struct HostEvents {
    bool quit = false;    // the window was closed or the system ends the app
    bool pause = false;   // went to the background
    bool resume = false;  // came back from it
    bool redraw = false;  // the picture was lost or resized: present the next frame
};

class Host {
public:
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    virtual ~Host() = default;
    // Calls input.BeginFrame(), then reads what happened since the last frame into input
    // and events, and follows the screen's size.
    virtual void PollEvents(InputState& input, HostEvents& events) = 0;
    // Seconds since the host started, on the clock frames are timed by.
    virtual double Seconds() const = 0;
    // Where frames are drawn; nullptr when nothing is drawn frame by frame.
    virtual Renderer* Screen() = 0;
    virtual SoundDevice& Sound() = 0;
    // Until the next frame: 0 paces to the frame rate; more lets the next frame wait until
    // an event comes or that many seconds have passed (kForever: an event only). A desktop
    // host blocks here; the browser's asks for its next animation frame accordingly.
    virtual void WaitUntil(double seconds) = 0;
    // From any thread: the wait in progress, or the next one, ends at once (something
    // outside the host's own events needs a frame: a quit signal).
    virtual void Wake() {}
};

}  // namespace eng
