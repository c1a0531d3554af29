/*
 * Runs scripts of pointer events through a PointerQueue and checks what Apply leaves in
 * eng::InputState after each frame. A frame's events are pushed first, then BeginFrame and Apply
 * run, then the edges, the held state, the cancel flag and the position are compared. The scripts
 * expect at most one press or release per frame, with whatever follows it in the queue put off to
 * later frames.
 */
#include "platform/sdl/pointer_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace plat::sdl {
namespace {

using T = PointerQueue::Type;

// The expected values are those after Apply. Two clicks pushed in one frame, for example, are
// listed as four frames, the last three without events of their own.
struct Frame {
    std::vector<std::pair<T, float>> events;  // arriving before this frame; x = y = value
    bool down, up, held;
    float pos;
    bool cancelled = false;
};

struct Script {
    const char* name;
    std::vector<Frame> frames;
};

TEST(PointerQueue, OneEdgePerFrame) {
    const Script scripts[] = {
        {"press, hold, release",
         {{{{T::Down, 1}}, true, false, true, 1},
          {{{T::Move, 2}}, false, false, true, 2},
          {{{T::Up, 3}}, false, true, false, 3},
          {{}, false, false, false, 3}}},
        {"a click inside one frame reports the release a frame later",
         {{{{T::Down, 1}, {T::Up, 2}}, true, false, true, 1},
          {{}, false, true, false, 2},
          {{}, false, false, false, 2}}},
        {"release then press in one frame",
         {{{{T::Down, 1}}, true, false, true, 1},
          {{{T::Up, 2}, {T::Down, 3}}, false, true, false, 2},
          {{}, true, false, true, 3}}},
        {"a flick's moves in the press's frame wait: the press is where it began",
         {{{{T::Down, 1}, {T::Move, 60}, {T::Move, 90}}, true, false, true, 1}, {{}, false, false, true, 90}}},
        {"a cancel releases without acting, where the pointer was taken",
         {{{{T::Down, 1}}, true, false, true, 1},
          {{{T::Move, 3}, {T::Cancel, 4}}, false, true, false, 4, true},
          {{}, false, false, false, 4}}},
        {"a cancel with no press is only a move", {{{{T::Cancel, 4}}, false, false, false, 4}}},
        {"moves after a deferred edge wait with it",
         {{{{T::Down, 1}, {T::Up, 2}, {T::Move, 5}}, true, false, true, 1}, {{}, false, true, false, 5}}},
        {"two clicks in one frame come out over four frames",
         {{{{T::Down, 1}, {T::Up, 1}, {T::Down, 2}, {T::Up, 2}}, true, false, true, 1},
          {{}, false, true, false, 1},
          {{}, true, false, true, 2},
          {{}, false, true, false, 2}}},
        {"a release without a press is only a move", {{{{T::Up, 4}}, false, false, false, 4}}},
        {"hovering moves the pointer without edges", {{{{T::Move, 1}, {T::Move, 7}}, false, false, false, 7}}},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.name);
        PointerQueue q;
        // The state lives through a whole script, so an edge seen in one frame must be gone in the
        // next, while held and position must last.
        eng::InputState in;
        int n = 0;
        for (const Frame& f : s.frames) {
            SCOPED_TRACE(testing::Message() << "frame " << n++);
            for (auto [type, v] : f.events) q.Push(type, {v, v});
            in.BeginFrame();
            q.Apply(in);
            EXPECT_EQ(in.pointerDown, f.down);
            EXPECT_EQ(in.pointerUp, f.up);
            EXPECT_EQ(in.pointerHeld, f.held);
            EXPECT_EQ(in.pointerCancelled, f.cancelled);
            EXPECT_EQ(in.pointer, eng::Vec2(f.pos, f.pos));
        }
        // A script needs enough frames to drain its queue: an event still waiting after the last
        // frame fails here.
        EXPECT_TRUE(q.Empty());
    }
}

}  // namespace
}  // namespace plat::sdl
