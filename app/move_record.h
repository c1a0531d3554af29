// Watches the game and writes one JSON line per launched move once its chain has ended.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/json_line.h"
#include "engine/object.h"

namespace eng {
class World;
}

namespace ambrel {
class HexGroup;
}

namespace ambrel::app {

// What the first line of a record says: the format's version and what the game was
// started with, so that a replay starts the same game.
// Version 2 counts coins on their way to the counter in every line's coins (so a line does
// not depend on the frame a coin lands in) and has a line for each revive; version 1
// records are still read and replayed as they were made.
struct RecordHeader {
    static constexpr int kVersion = 2;
    static constexpr int kOldestVersion = 1;
    int version = kVersion;
    uint64_t seed = 0;
    std::string ads, store;
    bool offline = false;
    std::string daily;  // the daily challenge's day (yyyy-MM-dd) the game played; empty: none
    std::string Json() const;
};

struct MoveLine {
    long move = 0;
    std::string before, after;
    // The group as it was launched: its shape, its numbers in container order, its turns
    // (60 degrees clockwise each, 0 to 5) and the column its first tile was aimed at.
    std::string shape;
    std::vector<int> numbers;
    int turns = 0, column = 0;
    std::vector<std::array<int, 3>> group;  // [column, row, number] where the tiles landed
    int scoreBefore = 0, scoreAfter = 0, coinsBefore = 0, coinsAfter = 0;
    int merges = 0, combos = 0, bombs = 0;
    std::string Json() const;
};

// The coins a line of a record of that version holds: the counter's, and since version 2
// those still flying to it too.
int RecordedCoins(eng::World& world, int version);

class MoveRecorder {
public:
    // Lines as a record of this version holds them.
    void SetVersion(int version) { version_ = version; }
    // Call after every frame. Returns the lines of moves that ended in this frame.
    std::vector<MoveLine> Observe(eng::World& world);
    long moves() const { return moves_; }

private:
    enum class State { Idle, Flying, Resolving };
    State state_ = State::Idle;
    std::string lastBoard_;
    int lastScore_ = 0, lastCoins_ = 0;
    MoveLine current_;
    eng::ObjRef group_;
    int mergesAt_ = 0, combosAt_ = 0, bombsAt_ = 0;
    long moves_ = 0;
    int version_ = RecordHeader::kVersion;
};

// Appends lines to a file, flushing each one, so a killed run keeps what it wrote.
class RecordFile {
public:
    bool Open(const std::string& path, std::string* error);
    // False, with one line in *error, once a line could not be written whole (a full disk);
    // later lines are not tried, so the record never has a gap in the middle.
    bool Write(const MoveLine& line, std::string* error) { return WriteLine(line.Json(), error); }
    // Any line of the record: a move's or a power-up's.
    bool WriteLine(const std::string& json, std::string* error);
    // Flushes and closes; false with one line in *error when that or any write failed.
    bool Close(std::string* error);
    ~RecordFile();

private:
    std::FILE* f_ = nullptr;
    std::string path_;
    bool failed_ = false;
};

// The turns a group has made, 0 to 5.
int GroupTurns(const HexGroup& group);

}  // namespace ambrel::app
