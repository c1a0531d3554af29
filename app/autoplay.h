// A bot that plays through the real input path: taps on the pad to turn the group, then
// presses, drags and releases it over the column it chose.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/services.h"

namespace eng {
class World;
}

namespace ambrel {
class HexGridManager;
class HexGroup;
}  // namespace ambrel

namespace ambrel::app {

// One way to launch the group: turns first, then tile 0 over a column.
struct Placement {
    int turns = 0;
    int column = 0;
    std::vector<std::array<int, 3>> cells;  // [column, row, number] per tile, container order
    float score = 0;
};

// Where the group's tiles would come to rest for a placement, or false when it cannot
// be launched there. Uses the board as it stands.
bool PlanPlacement(const HexGridManager& grid, const HexGroup& group, int turns, int column, Placement* out);
// Every placement that would launch, best first.
std::vector<Placement> RankPlacements(const HexGridManager& grid, const HexGroup& group, eng::Random& rnd);

class Autoplay {
public:
    // framesPerStep > 1 slows the drag down so it can be watched.
    Autoplay(long moves, uint64_t seed, int framesPerStep = 1);
    // Writes this frame's pointer into the world's input. Call before every frame.
    void Drive(eng::World& world);
    bool Finished() const { return finished_; }
    long moves() const { return moves_; }
    bool gameOver() const { return gameOver_; }
    // Set when the bot gave up (no planned placement would launch).
    const std::string& problem() const { return problem_; }
    // The placement the bot went for last.
    const Placement* chosen() const { return option_ < options_.size() ? &options_[option_] : nullptr; }

private:
    enum class Phase { WaitReady, Tap, WaitTurn, Drag, Check, WaitChain };
    void Pointer(eng::World& w, eng::Vec2 p, bool down, bool held, bool up);
    void Plan(eng::World& w, HexGridManager& grid, HexGroup& group);

    long target_;
    long moves_ = 0;
    int framesPerStep_;
    eng::Random rnd_;
    Phase phase_ = Phase::WaitReady;
    std::vector<Placement> options_;
    size_t option_ = 0;
    int turnsLeft_ = 0;
    bool tutorialTap_ = false;  // tapping a tutorial group that waits for its tap
    int tapFrame_ = 0;
    std::vector<eng::Vec2> path_;
    size_t pathStep_ = 0;
    int hold_ = 0;
    eng::ObjRef launched_;
    bool finished_ = false;
    bool gameOver_ = false;
    int failures_ = 0;
    std::string problem_;
};

}  // namespace ambrel::app
