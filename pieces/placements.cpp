#include "pieces/placements.h"

#include <algorithm>
#include <cmath>

#include "board/board.h"
#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/math.h"
#include "pieces/group_shape.h"
#include "pieces/hex_group.h"

namespace ambrel {

namespace {
constexpr float kX = HexGridManager::xStep;
constexpr float kY = HexGridManager::yStepHalf;

struct TileSpot {
    int col, row;  // at the dragged height, before any lift
    int number;
    int child;  // index in the container
    float y;    // for ordering
};

}  // namespace

bool PlanPlacement(const Board& board, const HexGroup& group, int turns, int column, Placement* out) {
    if (!group.hexs || group.hexs->childCount() == 0) return false;
    eng::Vec3 origin = group.gameObject().position();
    eng::Quat turn = eng::Quat::AboutZ(-60.0f * turns);
    std::vector<TileSpot> tiles;
    for (int i = 0; i < group.hexs->childCount(); ++i) {
        eng::GameObject* t = group.hexs->GetChild(i);
        eng::Vec3 off = turn.Rotate(t->position() - origin);
        int dc = eng::RoundToInt(off.x / kX), dr = eng::RoundToInt(off.y / kY);
        tiles.push_back({column + dc, dr, t->GetComponent<Hex>()->HexNumber(), i, off.y});
    }
    for (auto& t : tiles)
        if (t.col < 0 || t.col > 6) return false;
    // Highest first, ties in child order: the group's own ordering after a turn.
    std::vector<TileSpot> ordered = tiles;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TileSpot& a, const TileSpot& b) { return a.row > b.row; });
    // The drag stops where the highest tile of some column touches its landing row.
    int lift0 = 1000;  // tile 0's row at the top of the drag
    std::vector<int> seen;
    for (auto& t : ordered) {
        if (std::find(seen.begin(), seen.end(), t.col) != seen.end()) continue;
        seen.push_back(t.col);
        int d = board.TopFree(t.col);
        lift0 = std::min(lift0, d - t.row);
    }
    lift0 = std::min(lift0, 15);  // the drag never goes above row 15 for tile 0
    if (lift0 * kY <= -0.4f) return false;
    // Snap and lift as the release does, then every tile must stand on a free cell.
    const TileSpot& lowest = ordered.back();
    int lowRow = lowest.row + lift0;
    int m = HexGroup::GetMinYByX(lowest.col);
    int d = lowRow < m ? m - lowRow : 0;
    for (auto& t : tiles) {
        int r = t.row + lift0 + d;
        if (r < 0 || r > 15 || board.At(t.col, r)) return false;
    }
    // Where each tile comes to rest: the column's free cell, less one per tile above it.
    out->turns = turns;
    out->column = column;
    out->cells.assign(tiles.size(), {0, 0, 0});
    for (size_t i = 0; i < ordered.size(); ++i) {
        int above = 0;
        for (size_t j = 0; j < i; ++j) above += ordered[j].col == ordered[i].col;
        int row = board.TopFree(ordered[i].col) - 2 * above;
        if (row < HexGroup::GetMinYByX(ordered[i].col)) return false;
        out->cells[static_cast<size_t>(ordered[i].child)] = {ordered[i].col, row, ordered[i].number};
    }
    return true;
}

bool AnyShapeFits(const Board& board) {
    for (GroupShape shape : {GroupShape::Line, GroupShape::Star})
        for (int i = 0; i < Board::kColumns; ++i)
            for (int j = Board::BottomRow(i); j < Board::kRows; j += 2)
                for (const auto& pattern : PatternsOf(shape)) {
                    bool fits = true;
                    for (const auto& off : pattern) {
                        int cx = i + off->x, cy = j + off->y;
                        if (!Board::Inside(cx, cy) || board.At(cx, cy)) {
                            fits = false;
                            break;
                        }
                    }
                    if (fits) return true;
                }
    return false;
}

std::vector<Placement> RankPlacements(const HexGridManager& grid, const HexGroup& group, eng::Random& rnd) {
    const Board board = grid.Snapshot();
    std::vector<Placement> out;
    for (int turns = 0; turns < 6; ++turns)
        for (int c = 0; c < 7; ++c) {
            Placement p;
            if (!PlanPlacement(board, group, turns, c, &p)) continue;
            // Look ahead through the whole chain the placement would set off.
            Board b = board;
            for (auto& cell : p.cells) b.Set(cell[0], cell[1], cell[2]);
            const int merges = b.ResolveChain().merges;
            p.keepsAlive = AnyShapeFits(b);
            // Prefer chains, few tiles left, equal neighbours to build on, short columns;
            // never a board on which nothing fits.
            float score = 40.0f * merges - (p.keepsAlive ? 0.0f : 10000.0f);
            for (int x = 0; x < 7; ++x) {
                int height = 0;
                for (int y = 0; y < 16; ++y) {
                    const int n = b.At(x, y);
                    if (!n) continue;
                    ++height;
                    score -= 6.0f;
                    if (y + 2 < 16 && b.At(x, y + 2) == n) score += 5.0f;
                    if (x + 1 < 7 && y + 1 < 16 && b.At(x + 1, y + 1) == n) score += 5.0f;
                    if (x + 1 < 7 && y >= 1 && b.At(x + 1, y - 1) == n) score += 5.0f;
                }
                score -= 0.6f * height * height;
            }
            p.score = score + rnd.Range(0.0f, 0.5f);
            out.push_back(p);
        }
    std::stable_sort(out.begin(), out.end(), [](const Placement& a, const Placement& b) { return a.score > b.score; });
    return out;
}

Placement ChoosePlacement(const HexGridManager& grid, const HexGroup& group) {
    eng::Random rnd(kChoiceSeed);
    std::vector<Placement> ranked = RankPlacements(grid, group, rnd);
    return ranked.empty() ? Placement{} : ranked.front();
}

}  // namespace ambrel
