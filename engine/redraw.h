// Decides whether a frame needs to reach the screen: a built draw list that matches the
// last presented one, with nothing else asking for a redraw, is skipped. Comparing the
// whole list is what keeps it correct for every object, animation, text, UI element and
// overlay without any of them reporting its changes.
#pragma once

#include "engine/platform.h"

namespace eng {

// Field by field, so a change of any vertex, colour, text, rectangle or order counts.
bool SameDrawList(const DrawList& a, const DrawList& b);

class RedrawGate {
public:
    // True when `built` must be presented.
    bool NeedsPresent(const DrawList& built) const { return stale_ || !SameDrawList(built, last_); }
    // After presenting: `built` becomes the reference (swapped in, so no copy is made;
    // `built` holds the previous list afterwards and is rebuilt by the next frame).
    void Presented(DrawList& built);
    // The screen lost what was presented (exposed, resized, pixels read back into it):
    // the next frame is presented whatever it holds.
    void Invalidate() { stale_ = true; }

private:
    DrawList last_;
    bool stale_ = true;
};

}  // namespace eng
