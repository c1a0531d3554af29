// Turns the raw press / move / release stream into per-frame pointer state. At most one
// edge (down or up) is reported per frame: a press and release arriving together would
// otherwise look like a pointer that never went down, so the later events wait a frame.
// Moves that follow a press wait too: a fast flick is judged where the press began.
#pragma once

#include <deque>

#include "engine/input.h"

namespace plat::sdl {

class PointerQueue {
public:
    // Cancel: a release the player did not make (the system took the pointer).
    enum class Type { Down, Move, Up, Cancel };
    void Push(Type type, eng::Vec2 pos) { pending_.push_back({type, pos}); }
    // Applies queued events to input (whose edge flags were already cleared this frame).
    void Apply(eng::InputState& input);
    bool Empty() const { return pending_.empty(); }

private:
    struct Event {
        Type type;
        eng::Vec2 pos;
    };
    std::deque<Event> pending_;
    bool held_ = false;
};

}  // namespace plat::sdl
