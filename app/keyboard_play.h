// Keyboard and controller play for desktop and browser. Keys become the same pointer
// presses, drags and releases a finger makes, so every rule of the touch control holds for
// them too; a controller's buttons become keys and focus steps first.
#pragma once

#include <deque>

#include "engine/math.h"

namespace eng {
class World;
}

namespace ambrel::app {

class KeyboardPlay {
public:
    // Reads this frame's keys and controller buttons and, while a key action runs, writes
    // the pointer for this frame over whatever the mouse said. Call after the platform
    // filled the input.
    void Drive(eng::World& world);
    bool active() const { return grabbed_ || !queue_.empty(); }

private:
    struct Step {
        eng::Vec2 p;
        bool down, held, up;
    };
    void MoveTo(eng::Vec2 to, int frames);
    // The controller's presses as keys, focus steps or a pause; true when A asks the group
    // on the pad to go up over its column.
    bool PadToKeys(eng::World& world, bool groupInPlay);

    bool grabbed_ = false;
    int column_ = 3;
    eng::Vec2 at_;
    std::deque<Step> queue_;
};

}  // namespace ambrel::app
