// Plays one recorded power-up use again through the real input path: the presses on its
// controls (and the tap on the struck tile) that a player would make.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "app/powerup_record.h"
#include "engine/math.h"

namespace eng {
class World;
}

namespace ambrel::app {

// Reads a line the power-up record wrote; false when it is not one.
bool ParsePowerUpLine(const std::string& json, PowerUpLine* out);

class PowerUpReplay {
public:
    // Begins the presses for a recorded use; the board must be between moves.
    void Start(eng::World& w, const PowerUpLine& line);
    // Writes this frame's pointer. Call before every frame; true once every press is made.
    bool Drive(eng::World& w);
    bool Done() const { return steps_.empty(); }

private:
    using Step = std::function<bool(eng::World&)>;
    Step Click(const std::string& name);
    Step Tap(eng::Vec2 world);
    static Step WaitFor(std::function<bool(eng::World&)> pred, int maxFrames);

    std::deque<Step> steps_;
};

}  // namespace ambrel::app
