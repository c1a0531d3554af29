// A game controller's buttons and left stick as the game's pad presses (engine/input.h).
#pragma once

#include <optional>

#include "engine/input.h"

namespace plat::sdl {

// The game's name for an SDL game controller button (SDL_GameControllerButton), if it has one.
std::optional<eng::Pad> PadForButton(int button);

// The left stick as four d-pad presses: a way goes down when the stick passes half way
// and can go down again only once the stick has come back under a quarter, so a stick
// held over, or shaking near the threshold, makes one press.
class StickPresses {
public:
    // One axis' new value (SDL_GameControllerAxis, -32768 to 32767); the way that went down.
    std::optional<eng::Pad> Axis(int axis, int value);

private:
    int x_ = 0, y_ = 0;  // -1, 0 or 1: the way each axis is held
};

}  // namespace plat::sdl
