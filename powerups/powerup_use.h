// One use of a power-up as it takes effect, for whoever keeps a record of the game.
#pragma once

#include <functional>
#include <string>

namespace ambrel {

struct PowerUpUse {
    std::string powerup;  // "hammer", "replace", "undo", "surpriseBox", "hint"
    int x = -1, y = -1;   // the struck cell (hammer)
    std::string prize;    // "coin" or "undo" (surprise box)
    int amount = 0;
};

// Called the moment a use takes effect, before it pays or changes the board.
using PowerUpListener = std::function<void(const PowerUpUse&)>;

}  // namespace ambrel
