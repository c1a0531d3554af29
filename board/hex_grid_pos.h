// A board coordinate: column x (0..6), row y (0..15), and two working fields that only
// merge resolution uses.
#pragma once

#include <memory>

namespace ambrel {

class HexGridManager;

class HexGridPos {
public:
    int x = 0;
    int y = 0;
    int flag = 0;      // depth pass: 0 untouched, 1 given a depth, 2 expanded
    int distance = 0;  // depth pass: the depth given

    HexGridPos() = default;
    HexGridPos(int x_, int y_) : x(x_), y(y_) {}

    bool Equals(const HexGridPos* other) const { return other && other->x == x && other->y == y; }
    bool Equals(int x_, int y_) const { return x == x_ && y == y_; }
    bool IsInGridRange() const { return x >= 0 && x <= 6 && y >= 0 && y <= 15; }
    // Whether the manager's grid holds a tile here; never reads outside the grid.
    bool IsValue(const HexGridManager& manager) const;
};

// Positions are shared by reference in lists, so resolution can mark them in place.
using HexGridPosPtr = std::shared_ptr<HexGridPos>;
inline HexGridPosPtr MakePos(int x, int y) { return std::make_shared<HexGridPos>(x, y); }

}  // namespace ambrel
