// Small helpers shared by the pieces tests: cells as world points, turning, holding a
// dragged group over the board.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "tests/game/harness.h"

namespace ambrel::test {

constexpr float kX = HexGridManager::xStep;
constexpr float kY = HexGridManager::yStepHalf;

inline eng::Vec2 CellPoint(int x, int y) { return {x * kX, y * kY}; }

inline eng::GameObject* TileOf(HexGroup* g, int k) { return g->hexs->GetChild(k); }

inline std::pair<int, int> CellOf(eng::GameObject* o) {
    HexGridPosPtr p = HexGridManager::GetHexGridPosition(o->position().xy());
    return {p->x, p->y};
}

// A tap on the pad, then the frames until the turn has ended.
inline void Turn(Harness& h) {
    h.Tap(h.pad());
    h.RunUntil([&] { return h.nextGroup()->Action() == HexGroup::Actions::None; }, 60, "the turn");
}

// Presses on the pad, drags in steps to p and keeps holding there for a few frames, so
// that the limits computed from the previous frame have caught up.
inline void HoldAt(Harness& h, eng::Vec2 p, int steps = 10, int hold = 4) {
    eng::Vec2 from = h.pad();
    h.Press(from);
    for (int i = 1; i <= steps; ++i) h.Drag(from + (p - from) * (static_cast<float>(i) / steps));
    for (int i = 0; i < hold; ++i) h.Drag(p);
}

// Lands the next group with its first tile over column x and waits for the board to settle.
inline void DropOver(Harness& h, int x) {
    HoldAt(h, {x * kX, 7.0f});
    h.Release({x * kX, 7.0f});
    h.RunUntilIdle();
}

}  // namespace ambrel::test
