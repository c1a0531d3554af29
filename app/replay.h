// Plays a move record back and checks that the game comes out the same, move by move.
#pragma once

#include <string>
#include <vector>

#include "app/move_record.h"
#include "app/powerup_record.h"

namespace ambrel::app {

// One line of a record after its header. The kind says which of the two it is; a new
// kind of line gets a kind of its own here, its reader in ReadRecord and its player in
// Autoplay::Follow.
struct RecordStep {
    enum class Kind { Move, PowerUp, Revive };
    Kind kind = Kind::Move;
    MoveLine move;
    PowerUpLine powerUp;  // a power-up's use, or a revive's boards, score and coins
};

struct Record {
    RecordHeader header;
    std::vector<RecordStep> steps;
};

// Reads a move record; false, with one line in *error, when the file is not one.
bool ReadRecord(const std::string& path, Record* out, std::string* error);
bool ParseMoveLine(const std::string& json, MoveLine* out);
bool ParseHeader(const std::string& json, RecordHeader* out);
bool ParseReviveLine(const std::string& json, PowerUpLine* out);

// Compares what the game did with what the record says, step by step.
class ReplayCheck {
public:
    explicit ReplayCheck(const Record& record) : record_(record) {}
    // Each line the recorders wrote in this frame; false at the first difference, with
    // what differs in *report (the step, and both boards).
    bool Moved(const MoveLine& line, std::string* report);
    bool UsedPowerUp(const PowerUpLine& line, std::string* report);
    bool Revived(const PowerUpLine& line, std::string* report);
    // The recorded group the game offers next must be the one the record launched.
    bool Offered(const std::string& shape, const std::vector<int>& numbers, std::string* report) const;
    long movesChecked() const { return moves_; }
    long powerUpsChecked() const { return powerUps_; }
    long revivesChecked() const { return revives_; }
    bool Complete() const { return next_ >= record_.steps.size(); }

private:
    const Record& record_;
    size_t next_ = 0;
    long moves_ = 0, powerUps_ = 0, revives_ = 0;
};

// A board text drawn as rows, the top row first, for people reading a report.
std::string BoardPicture(const std::string& boardText);

}  // namespace ambrel::app
