// The shapes of the player's groups. A group template carries its shape as its kind
// (eng::Template::kind) and each copy's HexGroup knows it, so nothing compares names.
#pragma once

#include <vector>

#include "board/board_parts.h"

namespace eng {
struct Template;
}

namespace ambrel {

enum class GroupShape {
    None = 0,
    Line = 3,   // three tiles in a straight line ("HexGroup3")
    Star = 4,   // a centre tile and three neighbours 120 degrees apart ("HexGroup4")
    Cross = 5,  // a centre tile and two opposite pairs of neighbours ("HexGroup5")
};

GroupShape ShapeOf(const eng::Template& prefab);
// "line", "star", "cross" or "none", as the move record writes it.
const char* ShapeName(GroupShape shape);
GroupShape ShapeFromName(const char* name);
// Every orientation of the shape that turns by 60 degrees give, in the order tried.
const std::vector<Pattern>& PatternsOf(GroupShape shape);

}  // namespace ambrel
