// Watches the game and writes one JSON line per launched move once its chain has ended.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/object.h"

namespace eng {
class World;
}

namespace ambrel::app {

struct MoveLine {
    long move = 0;
    std::string before, after;
    std::vector<std::array<int, 3>> group;  // [column, row, number], container order
    int scoreBefore = 0, scoreAfter = 0, coinsBefore = 0, coinsAfter = 0;
    int merges = 0, combos = 0, bombs = 0;
    std::string Json() const;
};

class MoveRecorder {
public:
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

std::string JsonString(const std::string& s);

}  // namespace ambrel::app
