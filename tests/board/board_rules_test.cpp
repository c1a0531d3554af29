// The chain's steps on the plain board: which group merges next and into which cell, the
// band a blast clears at the board's edges, settling, and whole chains made of them.
// Boards are pictures of their top rows, row 15 first ('.' empty, 'B' a bomb).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "board/board.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

using Picture = std::vector<std::string>;

// The string at index i is row 15 - i and the character's place in it is the column, so the first
// 4 of "..4.4.." is Cell{2, 15}. Rows left out at the bottom are empty, and {} is an empty board.
// The result of FromText is dereferenced unchecked, so a picture must be one it can read.
Board Of(const Picture& rowsTopFirst) { return *Board::FromText(Harness::Board(rowsTopFirst)); }

struct MergeCase {
    const char* what;
    // Neighbours in a column are two rows apart: 5s in rows 14, 12 and 10 form a group, while 3s
    // in rows 14 and 10 do not touch.
    Picture before;
    std::optional<Cell> target;  // none: nothing merges
    // One more than the merged tiles, so 5s give 6, except that 9s give the bomb.
    int number;
    // Nothing has settled yet: in the first case the 2 stays in row 8 although the cells above it
    // are now empty.
    Picture after;  // the board once the merge is applied
};
// GoogleTest finds this through the namespace of its argument, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class NextMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(NextMerge, TakesTheScansFirstGroupIntoItsTopmostLeftmostTileWithTheNextNumber) {
    const MergeCase& c = GetParam();
    Board board = Of(c.before);
    const auto merge = board.NextMerge();
    ASSERT_EQ(merge.has_value(), c.target.has_value()) << c.what;
    // Cases where nothing merges end here, so their number and after are never read.
    if (!merge) return;
    EXPECT_EQ(merge->Target(), *c.target) << c.what;
    EXPECT_EQ(merge->number, c.number) << c.what;
    board.Apply(*merge);
    EXPECT_EQ(board.Text(), Of(c.after).Text()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Board, NextMerge,
    ::testing::Values(
        MergeCase{"a column merges into its top tile",
                  {".......", ".5.....", ".......", ".5.....", ".......", ".5.....", ".......", ".2....."},
                  Cell{1, 14},
                  6,
                  {".......", ".6.....", ".......", ".......", ".......", ".......", ".......", ".2....."}},
        MergeCase{"a bend merges into the leftmost of its two top tiles, not its middle",
                  {"..4.4..", "...4..."},
                  Cell{2, 15},
                  5,
                  {"..5...."}},
        MergeCase{"the scan reaches the lower group first",
                  {"2.2....", ".2.....", ".......", ".......", "......7", ".....7.", "......7"},
                  Cell{6, 11},
                  8,
                  {"2.2....", ".2.....", ".......", ".......", "......8"}},
        MergeCase{"three 9s make a bomb", {"9.9....", ".9....."}, Cell{0, 15}, Board::kBomb, {"B......"}},
        MergeCase{"two equal neighbours do not merge", {"3.3...."}, std::nullopt, 0, {}},
        MergeCase{"tiles two cells apart in a column do not touch",
                  {"..3....", ".3.....", ".......", ".......", ".......", ".3....."},
                  std::nullopt,
                  0,
                  {}}));

struct BandCase {
    const char* what;
    Cell centre;
    int height;
    // Both ends are included, so {7, 9} is three rows. A height of 6 reaches three rows to either
    // side of the centre: row 2 gives -1 to 5.
    Board::Band band;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.what; }

class BlastBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(BlastBand, ClearsItsRowsOnTheBoardAndNothingElse) {
    const BandCase& c = GetParam();
    // The band is not trimmed to the board. The revive case starts at row -1, and Blast below has
    // to cope with that.
    EXPECT_EQ(Board::BlastBand(c.centre, c.height), c.band) << c.what;
    Board board;
    // Filling each cell with a 1 makes a wrongly cleared one visible. Not every column and row
    // pair is a cell, hence IsCell here and in the check.
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = 0; y < Board::kRows; ++y)
            if (Board::IsCell(x, y)) board.Set(x, y, 1);
    board.Blast(c.band);
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = 0; y < Board::kRows; ++y) {
            if (!Board::IsCell(x, y)) continue;
            // Compares both ways: a cell inside the band must be empty and one outside it must
            // still have its tile.
            EXPECT_EQ(board.At(x, y) == 0, y >= c.band.first && y <= c.band.last) << c.what << ": " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Board, BlastBand,
    ::testing::Values(BandCase{"a bomb clears its row and the rows either side", {3, 8}, Board::kBombRows, {7, 9}},
                      BandCase{"a bomb in the top row clears the top three rows", {0, 15}, Board::kBombRows, {13, 15}},
                      BandCase{"...so does one just below it", {1, 14}, Board::kBombRows, {13, 15}},
                      BandCase{"the lowest bomb that goes off takes row 0 along", {2, 1}, Board::kBombRows, {0, 2}},
                      BandCase{"the revive's band reaches below the board", {2, 2}, 6, {-1, 5}},
                      BandCase{"a top-row centre clears three rows whatever the height", {4, 15}, 6, {13, 15}}));

TEST(Board, OnlyABombInRowOneOrAboveGoesOffTheHighestFirst) {
    Board board;
    EXPECT_FALSE(board.BombCell());
    board.Set(3, 0, Board::kBomb);
    EXPECT_FALSE(board.BombCell()) << "row 0 is never searched";
    board.Set(5, 6, Board::kBomb);
    board.Set(0, 9, Board::kBomb);
    board.Set(4, 9, Board::kBomb);
    // Row 9 beats row 6, and in row 9 column 0 beats column 4, though the bomb in column 4 was
    // placed last.
    EXPECT_EQ(board.BombCell(), (Cell{0, 9}));
}

TEST(Board, SettlingPacksColumnsUpwardInOrderColumnsFromTheRightTilesFromTheTop) {
    // Column 0 has a gap at its top, column 3 two gaps, column 5 none.
    Board board = Of(
        {".......", ".....4.", "1......", "...2.5.", ".......", ".......", "2......", ".......", ".......", "...3..."});
    // Even columns have cells in rows 15, 13 and so on, odd ones in 14, 12 and so on. In column 3
    // the tile in row 12 rises to 14, then the one in row 6 rises to 12, the cell just left.
    // Whoever plays the moves back must therefore keep their order.
    const auto moves = board.Settle();
    const std::vector<std::pair<Cell, Cell>> want{
        {{3, 12}, {3, 14}}, {{3, 6}, {3, 12}}, {{0, 13}, {0, 15}}, {{0, 9}, {0, 13}}};
    ASSERT_EQ(moves.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(moves[i].from, want[i].first) << i;
        EXPECT_EQ(moves[i].to, want[i].second) << i;
    }
    EXPECT_EQ(board.Text(), Of({"1......", "...2.4.", "2......", "...3.5."}).Text());
    EXPECT_TRUE(board.Settle().empty()) << "a settled board stays";
}

struct ChainCase {
    const char* what;
    Picture before, after;
    // Totals over the whole chain, which tell apart runs that end on the same board.
    int merges, bombs;
};
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

class ResolveChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ResolveChain, MergesSettlesAndBlastsUntilTheBoardIsStable) {
    const ChainCase& c = GetParam();
    Board board = Of(c.before);
    // In the first case the 3s merge into a 4 at (0, 15), the 4 in row 12 rises to (1, 14) and now
    // touches it and the one at (2, 15), and the three become the 5: two merges.
    const auto result = board.ResolveChain();
    EXPECT_EQ(board.Text(), Of(c.after).Text()) << c.what;
    // This count shows that a bomb waits. In the second case a bomb going off as soon as it was
    // made would clear rows 13 to 15 with the 2s still in them, leaving one merge instead of two
    // on the same empty board.
    EXPECT_EQ(result.merges, c.merges) << c.what;
    EXPECT_EQ(result.bombs, c.bombs) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Board, ResolveChain,
    ::testing::Values(
        ChainCase{
            "a settled tile completes a second group", {"3.4....", ".3.....", "3......", ".4....."}, {"5......"}, 2, 0},
        ChainCase{"a bomb that merged without a move waits for the merge beside it", {"9.9.2..", ".9.2.2."}, {}, 2, 1},
        ChainCase{"a bomb waits for the merge after its own, and what hung below its band rises into it",
                  {"2.2....", ".2...1.", "....9..", ".....6.", "....9..", ".....7.", "....9.."},
                  {".......", ".....6.", ".......", ".....7."},
                  2,
                  1},
        ChainCase{"a board with nothing to do stays", {"1.2....", ".3....."}, {"1.2....", ".3....."}, 0, 0}));

}  // namespace
}  // namespace ambrel::test
