// One pointer (mouse button 0 or the first touch), the Back key, a few play keys and a
// game controller's buttons.
#pragma once

#include <array>

#include "engine/math.h"

namespace eng {

enum class Key { Left, Right, Up, Down, Space, R, Enter, Escape, F11, Tab, H, Count };
// A controller's buttons as the game names them (the left stick's four ways count as the
// d-pad's); which button is which comes from SDL's game controller layout.
enum class Pad { Left, Right, Up, Down, A, B, X, Y, Start, Count };

struct InputState {
    bool pointerDown = false;  // went down this frame
    bool pointerUp = false;    // went up this frame
    // With pointerUp: the system took the pointer (a gesture, palm rejection), not the
    // player's release, so nothing acts on it: no click, no launch.
    bool pointerCancelled = false;
    bool pointerHeld = false;                                  // is held
    Vec2 pointer;                                              // viewport pixels, origin bottom left
    bool backDown = false;                                     // Escape / Android back went down this frame
    std::array<bool, static_cast<int>(Key::Count)> keyDown{};  // went down this frame
    bool shiftHeld = false;                                    // with the key that went down
    std::array<bool, static_cast<int>(Pad::Count)> padDown{};  // went down this frame

    bool KeyDown(Key k) const { return keyDown[static_cast<int>(k)]; }
    void ClearKey(Key k) { keyDown[static_cast<int>(k)] = false; }
    bool PadDown(Pad p) const { return padDown[static_cast<int>(p)]; }
    bool AnyPadDown() const {
        for (bool d : padDown)
            if (d) return true;
        return false;
    }
    // Clears the edge flags; called by the platform before it reads a frame's events.
    void BeginFrame() {
        pointerDown = pointerUp = pointerCancelled = backDown = false;
        keyDown.fill(false);
        padDown.fill(false);
    }
};

}  // namespace eng
