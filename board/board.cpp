/*
 * Merges, settles and blasts tiles on a staggered grid of numbers, where 0 is an empty cell, and
 * turns that grid into text and back. Cells of one column are two rows apart, and tiles pack
 * towards the highest row. FindMergeGroup feeds NextMerge, whose result Apply writes to the grid;
 * that leaves gaps for Settle to close. ResolveChain repeats these steps until the board is at
 * rest. Parsing fills a separate Board and returns it only when every field is valid.
 */
#include "board/board.h"

#include <algorithm>

namespace ambrel {

bool Board::Empty() const { return TileCount() == 0; }

int Board::TileCount() const {
    int n = 0;
    for (const auto& column : cells_)
        for (int v : column) n += v != 0;
    return n;
}

// A full column gives the row one step below its bottom cell, which is not a cell, so check the
// result before indexing with it.
int Board::TopFree(int x) const {
    for (int y = TopRow(x); y >= 0; y -= 2)
        if (!cells_[x][y]) return y;
    return BottomRow(x) - 2;
}

// Flood fill over equal numbers with an explicit stack. An empty or outside start gives an empty
// group.
std::vector<Cell> Board::ConnectedGroup(int x, int y) const {
    std::vector<Cell> group;
    if (!Inside(x, y) || !cells_[x][y]) return group;
    const int number = cells_[x][y];
    std::array<std::array<bool, kRows>, kColumns> seen{};
    std::vector<Cell> stack{{x, y}};
    seen[x][y] = true;
    while (!stack.empty()) {
        Cell c = stack.back();
        stack.pop_back();
        group.push_back(c);
        for (Cell d : kNeighbours) {
            Cell n{c.x + d.x, c.y + d.y};
            if (!Inside(n.x, n.y) || seen[n.x][n.y] || cells_[n.x][n.y] != number) continue;
            // Marked when pushed, not when popped, so a cell reached from two neighbours enters
            // the group once.
            seen[n.x][n.y] = true;
            stack.push_back(n);
        }
    }
    // Highest row first, then leftmost, so the order doesn't depend on which cell the fill started
    // from.
    std::sort(group.begin(), group.end(), [](Cell a, Cell b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
    return group;
}

std::vector<Cell> Board::FindMergeGroup() const {
    for (int y = 0; y < kRows; ++y)
        for (int x = FirstColumn(y); x < kColumns; x += 2) {
            if (!cells_[x][y]) continue;
            auto group = ConnectedGroup(x, y);
            if (static_cast<int>(group.size()) >= kMergeSize) return group;
        }
    return {};
}

std::optional<Board::Merge> Board::NextMerge() const {
    auto group = FindMergeGroup();
    if (group.empty()) return std::nullopt;
    // The merged tile is one higher than its group: a group of 4s leaves a single 5. Read before
    // the group is moved from.
    const int number = At(group.front()) + 1;
    return Merge{std::move(group), number};
}

void Board::Apply(const Merge& merge) {
    for (Cell c : merge.group) cells_[c.x][c.y] = 0;
    cells_[merge.Target().x][merge.Target().y] = merge.number;
}

// Closes gaps in one pass down each column, reporting moves from the top so that each target is
// already free. With the top cell empty and tiles at the next two, gap is 1 and both rise by two
// rows.
std::vector<Board::Move> Board::Settle() {
    std::vector<Move> moves;
    for (int x = kColumns - 1; x >= 0; --x) {
        int gap = 0;
        for (int y = TopRow(x); y >= 0; y -= 2) {
            if (!cells_[x][y]) {
                ++gap;
                continue;
            }
            if (gap == 0) continue;
            cells_[x][y + 2 * gap] = cells_[x][y];
            cells_[x][y] = 0;
            moves.push_back({{x, y}, {x, y + 2 * gap}});
        }
    }
    return moves;
}

// Searches from the top and skips row 0, so a bomb there is not reported. The test is >= because
// bomb tiles can themselves merge into a higher number first.
std::optional<Cell> Board::BombCell() const {
    for (int y = kRows - 1; y >= 1; --y)
        for (int x = 0; x < kColumns; ++x)
            if (cells_[x][y] >= kBomb) return Cell{x, y};
    return std::nullopt;
}

// On the top row the band is the top three rows whatever rowNumber is. Elsewhere it reaches
// rowNumber / 2 each way: 3 around row 5 gives rows 4 to 6. It may run off the board, which Blast
// clips.
Board::Band Board::BlastBand(Cell centre, int rowNumber) {
    if (centre.y == kRows - 1) return {kRows - 3, kRows - 1};
    return {centre.y - rowNumber / 2, centre.y + rowNumber / 2};
}

void Board::Blast(Band band) {
    for (int y = std::max(band.first, 0); y <= std::min(band.last, kRows - 1); ++y)
        for (int x = 0; x < kColumns; ++x) cells_[x][y] = 0;
}

Board::ChainResult Board::ResolveChain() {
    ChainResult result;
    for (;;) {
        const auto merge = NextMerge();
        if (merge) {
            Apply(*merge);
            ++result.merges;
        }
        // Settle runs on every pass, even after a merge, because tiles that rise can form the next
        // group. A bomb waits until a pass neither merges nor moves anything.
        const bool moved = !Settle().empty();
        if (merge || moved) continue;
        const auto bomb = BombCell();
        if (!bomb) return result;
        ++result.bombs;
        Blast(BombBand(*bomb));
    }
}

// ------------------------------------------------------------------ texts

namespace {

// The two texts differ only in which coordinate the outer fields run over: rows for the
// saved board, columns for the undo snapshot.
std::string GridText(const Board& b, bool byColumn) {
    const int outer = byColumn ? Board::kColumns : Board::kRows;
    const int inner = byColumn ? Board::kRows : Board::kColumns;
    std::string s;
    s.reserve(240);
    for (int i = 0; i < outer; ++i) {
        if (i) s += ';';
        for (int j = 0; j < inner; ++j) {
            if (j) s += ',';
            // Positions that are not cells are written too, so a field's place alone gives its
            // coordinates.
            s += std::to_string(byColumn ? b.At(i, j) : b.At(j, i));
        }
    }
    return s;
}

// Short text is accepted and leaves the remaining cells as a new Board has them; extra fields are
// refused. Empty text fails, since it splits into one empty field that is not a number.
std::optional<Board> ParseGridText(const std::string& text, bool byColumn) {
    const size_t outer = byColumn ? Board::kColumns : Board::kRows;
    const size_t inner = byColumn ? Board::kRows : Board::kColumns;
    Board b;
    auto fields = Board::Fields(text, ';');
    if (fields.size() > outer) return std::nullopt;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto cells = Board::Fields(fields[i], ',');
        if (cells.size() > inner) return std::nullopt;
        for (size_t j = 0; j < cells.size(); ++j) {
            int v = 0;
            if (!Board::ParseNumberField(cells[j], &v)) return std::nullopt;
            const int x = static_cast<int>(byColumn ? i : j), y = static_cast<int>(byColumn ? j : i);
            // Every tile must sit on a real cell and carry a tile's number.
            if (v != 0 && (!Board::IsCell(x, y) || v > Board::kBomb)) return std::nullopt;
            b.Set(x, y, v);
        }
    }
    return b;
}

}  // namespace

// Keeps empty fields: "1,,2" gives three, and an empty string gives one.
std::vector<std::string> Board::Fields(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// Takes one or two digits, so 0 to 99 with no overflow; signs and spaces fail. The output is
// written only on success.
bool Board::ParseNumberField(const std::string& f, int* out) {
    if (f.empty() || f.size() > 2) return false;
    int v = 0;
    for (char c : f) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Each writer pairs with the reader using the same flag; crossing them would swap rows and
// columns.
std::string Board::Text() const { return GridText(*this, false); }
std::string Board::SnapshotText() const { return GridText(*this, true); }
std::optional<Board> Board::FromText(const std::string& text) { return ParseGridText(text, false); }
std::optional<Board> Board::FromSnapshotText(const std::string& text) { return ParseGridText(text, true); }

}  // namespace ambrel
