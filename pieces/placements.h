// Where the bot would launch the waiting group: every placement that would launch, with
// the tiles' resting cells and a score for the board it leaves, best first. The bot plays
// the first of them; the hint shows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/services.h"

namespace ambrel {

class Board;
class HexGridManager;
class HexGroup;

// One way to launch the group: turns first, then tile 0 over a column.
struct Placement {
    int turns = 0;
    int column = 0;
    std::vector<std::array<int, 3>> cells;  // [column, row, number] per tile, container order
    float score = 0;
    bool keepsAlive = true;  // after its chain some group shape still fits
};

// Where the group's tiles would come to rest on the board for a placement, or false when
// it cannot be launched there.
bool PlanPlacement(const Board& board, const HexGroup& group, int turns, int column, Placement* out);
// Whether the line or the star still fits somewhere on the board.
bool AnyShapeFits(const Board& board);
// Every placement that would launch, best first; `rnd` breaks near ties.
std::vector<Placement> RankPlacements(const HexGridManager& grid, const HexGroup& group, eng::Random& rnd);
// The best placement with its ties broken by a generator of its own, so that asking never
// changes the game's numbers; no cells when none would launch.
constexpr uint64_t kChoiceSeed = 0x68696e74;
Placement ChoosePlacement(const HexGridManager& grid, const HexGroup& group);

}  // namespace ambrel
