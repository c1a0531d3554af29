/*
 * Translates between a template's kind, its shape, the shape's name and the cell offsets it can
 * cover. The spawner goes from template to shape to patterns and tries each pattern on the board.
 * An unknown kind or name becomes None, whose pattern list is empty, so such a group never finds
 * room.
 */
#include "pieces/group_shape.h"

#include <cstring>

#include "engine/object.h"

namespace ambrel {

namespace {
Pattern P(std::initializer_list<std::pair<int, int>> cells) {
    Pattern p;
    for (auto [dx, dy] : cells) p.push_back(MakePos(dx, dy));
    return p;
}
}  // namespace

GroupShape ShapeOf(const eng::Template& prefab) {
    switch (prefab.kind) {
        case static_cast<int>(GroupShape::Line): return GroupShape::Line;
        case static_cast<int>(GroupShape::Star): return GroupShape::Star;
        case static_cast<int>(GroupShape::Cross): return GroupShape::Cross;
        default: return GroupShape::None;
    }
}

const char* ShapeName(GroupShape shape) {
    switch (shape) {
        case GroupShape::Line: return "line";
        case GroupShape::Star: return "star";
        case GroupShape::Cross: return "cross";
        case GroupShape::None: break;
    }
    return "none";
}

// Compares with ShapeName's own texts, so the two directions cannot drift apart. The name must not
// be null.
GroupShape ShapeFromName(const char* name) {
    for (GroupShape s : {GroupShape::Line, GroupShape::Star, GroupShape::Cross})
        if (std::strcmp(name, ShapeName(s)) == 0) return s;
    return GroupShape::None;
}

// Made once: the search runs at every spawn and for every shape.
const std::vector<Pattern>& PatternsOf(GroupShape shape) {
    // Offsets are column and row from an anchor cell. Rows count half steps: a neighbour in the
    // same column is 2 away, a diagonal one 1 away in both.
    static const std::vector<Pattern> line = {P({{0, 0}, {0, 2}, {0, 4}}), P({{0, 2}, {1, 1}, {2, 0}}),
                                              P({{0, 0}, {1, 1}, {2, 2}})};
    // The anchor is not the centre here: in the first pattern the centre is {1, 1}, in the second
    // {1, -1}.
    static const std::vector<Pattern> star = {P({{0, 0}, {1, 1}, {1, 3}, {2, 0}}),
                                              P({{0, 0}, {1, -3}, {1, -1}, {2, 0}})};
    static const std::vector<Pattern> cross = {P({{0, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}}),
                                               P({{0, 0}, {-1, -1}, {1, 1}, {0, 2}, {0, -2}}),
                                               P({{0, 0}, {-1, 1}, {1, -1}, {0, 2}, {0, -2}})};
    static const std::vector<Pattern> none;
    switch (shape) {
        case GroupShape::Line: return line;
        case GroupShape::Star: return star;
        case GroupShape::Cross: return cross;
        case GroupShape::None: break;
    }
    return none;
}

}  // namespace ambrel
