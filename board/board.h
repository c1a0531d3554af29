// The board as plain numbers: the 7 x 16 cells and the rules that need no scene object.
// The board manager, the bot, the move record and the tests all ask this one model, so
// a rule of the grid exists exactly once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ambrel {

struct Cell {
    int x = 0;  // column, 0 at the left
    int y = 0;  // row, 0 at the bottom
    bool operator==(const Cell&) const = default;
};

class Board {
public:
    static constexpr int kColumns = 7;
    static constexpr int kRows = 16;
    static constexpr int kBomb = 10;      // the number of a bomb tile
    static constexpr int kMergeSize = 3;  // the smallest group of equal tiles that merges
    static constexpr int kBombRows = 3;   // the height of the band a bomb clears

    // ---- geometry
    static constexpr bool Inside(int x, int y) { return x >= 0 && x < kColumns && y >= 0 && y < kRows; }
    // A cell exists where column and row differ in parity.
    static constexpr bool IsCell(int x, int y) { return Inside(x, y) && ((x ^ y) & 1); }
    static constexpr int TopRow(int x) { return 15 ^ (x & 1); }
    static constexpr int BottomRow(int x) { return (x % 2 == 0) ? 1 : 0; }
    static constexpr int FirstColumn(int y) { return (y & 1) ? 0 : 1; }
    // The six neighbours' offsets, in the order the flood fill visits them.
    static constexpr std::array<Cell, 6> kNeighbours{{{0, -2}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 2}}};

    // ---- cells: 0 is empty, 1 to 9 a tile, 10 a bomb
    int At(int x, int y) const { return cells_[x][y]; }
    int At(Cell c) const { return cells_[c.x][c.y]; }
    void Set(int x, int y, int number) { cells_[x][y] = number; }
    bool Empty() const;
    int TileCount() const;
    bool operator==(const Board&) const = default;
    // The highest free cell of a column, or the row below its bottom cell when it is full.
    int TopFree(int x) const;

    // ---- rules
    // The tiles of one number connected to (x, y), topmost first, then left to right
    // (the first entry is the tile the others merge into). Empty for an empty cell.
    std::vector<Cell> ConnectedGroup(int x, int y) const;
    // The group that merges next: the first cell in the scan (rows from the bottom, cells
    // from the left) whose group holds at least kMergeSize tiles. Empty when none does.
    std::vector<Cell> FindMergeGroup() const;
    // A merge: its group, topmost first, collapses into the first tile, which then
    // carries the next number (three 9s give a bomb).
    struct Merge {
        std::vector<Cell> group;
        int number = 0;  // the target's number after the merge
        Cell Target() const { return group.front(); }
    };
    std::optional<Merge> NextMerge() const;
    void Apply(const Merge& merge);
    // Packs every column against the top of the board, tiles keeping their order.
    // Returns each tile's move, columns from the right, tiles from the top.
    struct Move {
        Cell from, to;
    };
    std::vector<Move> Settle();
    // The bomb that goes off next on a stable board: rows from the top down to row 1,
    // columns from the left. A bomb in row 0 never goes off.
    std::optional<Cell> BombCell() const;
    // The rows a blast of the given height around a cell clears; the top row blasts the
    // top three rows, whatever the height. Rows off the board stay in the band.
    struct Band {
        int first, last;
        bool operator==(const Band&) const = default;
    };
    static Band BlastBand(Cell centre, int rowNumber);
    static Band BombBand(Cell bomb) { return BlastBand(bomb, kBombRows); }
    // Empties every cell of the band's rows.
    void Blast(Band band);
    // What a landed move leads to when no one interferes: merges, settling and bombs
    // until the board is stable, step by step as the game's chain takes them.
    struct ChainResult {
        int merges = 0;
        int bombs = 0;
    };
    ChainResult ResolveChain();

    // ---- texts
    // The saved board: 16 row fields separated by ';', bottom row first, each of 7 cell
    // numbers separated by ','.
    std::string Text() const;
    // The undo snapshot: 7 column fields, each of 16 cell numbers, row 0 first.
    std::string SnapshotText() const;
    // Reads either text; nothing when it is not of that form (a field that is not a
    // number from 0 to 10, too many fields, a tile on a cell that does not exist).
    static std::optional<Board> FromText(const std::string& text);
    static std::optional<Board> FromSnapshotText(const std::string& text);
    // The pieces every saved text is made of: fields between separators (the empty text
    // is one empty field), and a number field as the store writes it, one or two digits.
    static std::vector<std::string> Fields(const std::string& text, char sep);
    static bool ParseNumberField(const std::string& field, int* out);

private:
    std::array<std::array<int, kRows>, kColumns> cells_{};
};

}  // namespace ambrel
