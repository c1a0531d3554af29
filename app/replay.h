// Plays a record back through the real input path: each move is made again by the bot's
// hands at the place the record shows, each power-up by its controls, and every line the
// game writes must equal the recorded one. Stops at the first difference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/move_record.h"
#include "app/powerup_record.h"
#include "app/powerup_replay.h"

namespace eng {
class World;
}

namespace ambrel::app {

class Replay {
public:
    // Reads the record; false with a message when it cannot be read or holds no line.
    bool Load(const std::string& path, std::string* error);
    void Begin(uint64_t seed, int framesPerStep);
    // Before every frame: this frame's pointer.
    void Drive(eng::World& w);
    // After every frame: compares what the game wrote with the record.
    void Observe(eng::World& w);
    bool Finished() const { return finished_; }
    bool Identical() const { return difference_.empty(); }
    const std::string& Difference() const { return difference_; }
    size_t Replayed() const { return next_; }
    size_t Lines() const { return lines_.size(); }

private:
    bool ReadyForPowerUp(eng::World& w) const;
    void Compare(const std::string& produced);
    void Fail(const std::string& why);

    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::unique_ptr<Autoplay> hands_;
    MoveRecorder moves_;
    PowerUpRecorder powerUps_;
    PowerUpReplay powerUp_;
    bool launched_ = false;
    bool started_ = false;
    long idleFrames_ = 0;
    bool finished_ = false;
    std::string difference_;
};

// The group of a recorded move line, [column, row, number] per tile; false when absent.
bool ParseMoveGroup(const std::string& json, std::vector<std::array<int, 3>>* out);

}  // namespace ambrel::app
