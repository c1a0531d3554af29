/*
 * Translates SDL controller input into the game's pad values. Buttons go through a fixed table,
 * while the stick needs memory: each axis keeps the way it is held, so a stream of positions
 * becomes single presses.
 */
#include "platform/sdl/pad_map.h"

#include <SDL.h>

namespace plat::sdl {

std::optional<eng::Pad> PadForButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return eng::Pad::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return eng::Pad::Right;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return eng::Pad::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return eng::Pad::Down;
        case SDL_CONTROLLER_BUTTON_A: return eng::Pad::A;
        case SDL_CONTROLLER_BUTTON_B: return eng::Pad::B;
        case SDL_CONTROLLER_BUTTON_X: return eng::Pad::X;
        case SDL_CONTROLLER_BUTTON_Y: return eng::Pad::Y;
        case SDL_CONTROLLER_BUTTON_START: return eng::Pad::Start;
        case SDL_CONTROLLER_BUTTON_BACK: return eng::Pad::B;  // the button beside Start: Back too
        default: return std::nullopt;
    }
}

std::optional<eng::Pad> StickPresses::Axis(int axis, int value) {
    // Values 17000, 10000, 17000 give one press, as 10000 is too far out to clear the held way;
    // after 8000 the next 17000 presses again.
    constexpr int kPress = 16384, kRelease = 8192;
    int* held;
    eng::Pad less, more;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        held = &x_;
        less = eng::Pad::Left;
        more = eng::Pad::Right;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        held = &y_;  // SDL's y grows downwards
        less = eng::Pad::Up;
        more = eng::Pad::Down;
    } else {
        return std::nullopt;
    }
    int way = value >= kPress ? 1 : value <= -kPress ? -1 : 0;
    if (way == 0) {
        if (value > -kRelease && value < kRelease) *held = 0;
        return std::nullopt;
    }
    // Only the same way is ignored: a stick thrown from left to right between two events presses
    // Right without a stop at the centre.
    if (way == *held) return std::nullopt;
    *held = way;
    return way < 0 ? less : more;
}

}  // namespace plat::sdl
