// The cell grid: which cells exist, where they lie, and the board-wide queries.
#include <gtest/gtest.h>

#include "powerups/powerups.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

// World units per column and per row. A row is half a cell high, so cells above one another in a
// column are two rows apart.
constexpr float kX = HexGridManager::xStep;
constexpr float kY = HexGridManager::yStepHalf;

struct CellCase {
    int x, y;
    bool valid;
};

class CellValidity : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellValidity, OnlyCellsWithAnOddSumInsideTheBoardExist) {
    const CellCase c = GetParam();
    EXPECT_EQ(HexGridManager::IsHexGridPosCorrect(c.x, c.y), c.valid) << c.x << "," << c.y;
}

// Both conditions are needed. (0, 0) and (6, 14) are inside but have even sums, while (7, 0), (1,
// 16), (-1, 0) and (0, -1) have odd sums but lie outside.
INSTANTIATE_TEST_SUITE_P(Board, CellValidity,
                         ::testing::Values(CellCase{0, 1, true}, CellCase{1, 0, true}, CellCase{6, 15, true},
                                           CellCase{5, 14, true}, CellCase{0, 0, false}, CellCase{6, 14, false},
                                           CellCase{7, 0, false}, CellCase{0, 16, false}, CellCase{-1, 0, false},
                                           CellCase{0, -1, false}, CellCase{7, 2, false}, CellCase{1, 16, false}));

TEST(Board, HasFiftySixCellsEightPerColumn) {
    int total = 0;
    for (int x = 0; x < HexGridManager::column; ++x) {
        int inColumn = 0;
        // The bool counts as 0 or 1. Every second one of the 16 rows is a cell, which gives 8 per
        // column and 7 * 8 = 56 in all.
        for (int y = 0; y < HexGridManager::row; ++y) inColumn += HexGridManager::IsHexGridPosCorrect(x, y);
        EXPECT_EQ(inColumn, 8) << "column " << x;
        total += inColumn;
    }
    EXPECT_EQ(total, 56);
}

// Rows count upwards, so the top cell has the largest row that makes the sum odd: 15 in even
// columns, 14 in odd ones. In the same way odd rows start at column 0 and even rows at column 1.
TEST(Board, TopCellOfAColumnAndLeftmostCellOfARow) {
    for (int x : {0, 2, 4, 6}) EXPECT_EQ(HexGridManager::GetStartRowByColumn(x), 15) << x;
    for (int x : {1, 3, 5}) EXPECT_EQ(HexGridManager::GetStartRowByColumn(x), 14) << x;
    EXPECT_EQ(HexGridManager::GetStartColumnByRow(0), 1);
    EXPECT_EQ(HexGridManager::GetStartColumnByRow(15), 0);
    EXPECT_EQ(HexGridManager::GetStartColumnByRow(8), 1);
    EXPECT_EQ(HexGridManager::GetStartColumnByRow(7), 0);
    // The top and leftmost cells really are cells.
    for (int x = 0; x < 7; ++x)
        EXPECT_TRUE(HexGridManager::IsHexGridPosCorrect(x, HexGridManager::GetStartRowByColumn(x)));
    for (int y = 0; y < 16; ++y)
        EXPECT_TRUE(HexGridManager::IsHexGridPosCorrect(HexGridManager::GetStartColumnByRow(y), y));
}

// Passing a range test does not make a position a cell: (0, 0) is in range but has an even sum.
// The ByX and ByY forms look at one coordinate only, so a row of 99 or a column of -5 does not
// matter to them.
TEST(Board, RangeTestsIgnoreParity) {
    EXPECT_TRUE(HexGridManager::InsideHexGrid(0, 0));
    EXPECT_TRUE(HexGridManager::InsideHexGrid(6, 14));
    EXPECT_FALSE(HexGridManager::InsideHexGrid(7, 3));
    EXPECT_FALSE(HexGridManager::InsideHexGrid(2, -1));
    EXPECT_TRUE(HexGridManager::InsideHexGridByX(HexGridPos(6, 99)));
    EXPECT_FALSE(HexGridManager::InsideHexGridByX(HexGridPos(-1, 3)));
    EXPECT_TRUE(HexGridManager::InsideHexGridByY(HexGridPos(-5, 15)));
    EXPECT_FALSE(HexGridManager::InsideHexGridByY(HexGridPos(3, 16)));
    EXPECT_TRUE(HexGridPos(0, 0).IsInGridRange());
    EXPECT_FALSE(HexGridPos(0, 16).IsInGridRange());
}

TEST(Board, CellPositionsAndTheirInverse) {
    // Six column steps of 0.64173 and fifteen row steps of 0.3705. The loop at the end also covers
    // the positions with an even sum, since the conversion itself does not look at parity.
    eng::Vec2 top = HexGridManager::GetPosition(HexGridPos(6, 15));
    EXPECT_NEAR(top.x, 3.85038f, 1e-5f);
    EXPECT_NEAR(top.y, 5.5575f, 1e-5f);
    HexGridPosPtr back = HexGridManager::GetHexGridPosition(top);
    EXPECT_TRUE(back->Equals(6, 15));
    EXPECT_EQ(back->flag, 0);
    EXPECT_EQ(back->distance, 0);
    // Every cell maps back onto itself.
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 16; ++y)
            EXPECT_TRUE(
                HexGridManager::GetHexGridPosition(HexGridManager::GetPosition(HexGridPos(x, y)))->Equals(x, y));
}

TEST(Board, NeighboursLieOneStepApart) {
    eng::Vec2 c = HexGridManager::GetPosition(HexGridPos(3, 6));
    // Up and down is two half steps, 2 * 0.3705 = 0.741. A diagonal is one column and one row, the
    // root of 0.64173² + 0.3705², which is again about 0.741. The match is not exact, hence the
    // tolerance.
    for (auto [dx, dy] : {std::pair{0, 2}, {0, -2}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        eng::Vec2 n = HexGridManager::GetPosition(HexGridPos(3 + dx, 6 + dy));
        EXPECT_NEAR(eng::Vec2::Distance(c, n), HexGridManager::yStep, 1e-4f) << dx << "," << dy;
    }
    // The nearest cells that are not neighbours are clearly farther.
    eng::Vec2 far = HexGridManager::GetPosition(HexGridPos(5, 6));
    // Two columns apart in the same row: 2 * 0.64173 = 1.28346.
    EXPECT_NEAR(eng::Vec2::Distance(c, far), 1.2835f, 1e-3f);
}

struct PointCase {
    float px, py;  // in steps: px columns, py rows
    int x, y;
};

class PointToCell : public ::testing::TestWithParam<PointCase> {};

// The result is neither clamped to the board nor moved to a cell with an odd sum, so a caller has
// to check it before using it as a cell. Halves to even means 0.5 gives 0, but 1.5 and 2.5 both
// give 2.
TEST_P(PointToCell, RoundsToTheNearestWithHalvesToEvenAndNeverCorrects) {
    const PointCase c = GetParam();
    HexGridPosPtr p = HexGridManager::GetHexGridPosition({c.px * kX, c.py * kY});
    EXPECT_EQ(p->x, c.x) << c.px << "," << c.py;
    EXPECT_EQ(p->y, c.y) << c.px << "," << c.py;
}

// The first two points are divided by the steps because they are given in world units: 0.1 is
// about 0.16 columns and 0.27 rows, which rounds to (0, 0), and -0.5 is about -0.78 columns, which
// rounds to -1.
INSTANTIATE_TEST_SUITE_P(Board, PointToCell,
                         ::testing::Values(
                             // (0.1, 0.1) and (-0.5, 0) in world units: an invalid cell, a cell outside.
                             PointCase{0.1f / kX, 0.1f / kY, 0, 0}, PointCase{-0.5f / kX, 0, -1, 0},
                             // exact halves go to the even neighbour, in both directions
                             PointCase{0.5f, 0, 0, 0}, PointCase{1.5f, 0, 2, 0}, PointCase{2.5f, 0, 2, 0},
                             PointCase{-0.5f, 0, 0, 0}, PointCase{-1.5f, 0, -2, 0}, PointCase{0, 0.5f, 0, 0},
                             PointCase{0, 2.5f, 0, 2}, PointCase{0, 1.5f, 0, 2}, PointCase{0, 13.5f, 0, 14},
                             // just past a half goes up
                             PointCase{0.51f, 2.51f, 1, 3}, PointCase{7.2f, 16.4f, 7, 16}));

// flag and distance are extra data on a position and take no part in Equals, whichever side
// carries them. A null pointer compares as unequal.
TEST(Board, PositionsCompareByCellOnly) {
    HexGridPos a(3, 4), b(3, 4);
    b.flag = 2;
    b.distance = 7;
    EXPECT_TRUE(a.Equals(&b));
    EXPECT_TRUE(b.Equals(&a));
    EXPECT_FALSE(a.Equals(nullptr));
    HexGridPos c(4, 3);
    EXPECT_FALSE(a.Equals(&c));
    EXPECT_TRUE(a.Equals(3, 4));
    EXPECT_FALSE(a.Equals(4, 3));
    HexGridPos fresh(5, 6);
    EXPECT_EQ(fresh.flag, 0);
    EXPECT_EQ(fresh.distance, 0);
}

// ------------------------------------------------------------------ with a board

class BoardGrid : public ::testing::Test {
protected:
    // Has to stay declared before g: members are initialised in this order, and g is bound to the
    // grid inside h.
    Harness h{3};
    HexGridManager& g = h.grid();

    // A tile written straight into an entry, as a landing would.
    eng::GameObject* Put(int x, int y, int number) {
        eng::GameObject* t = h.world->Instantiate(*g.hexagonPrefab, &g.gameObject());
        t->SetPosition({x * kX, y * kY, 0});
        t->GetComponent<Hex>()->HexNumber(number);
        // Put makes no parity check of its own, and the out-of-range test uses that to fill the
        // entry (1, 15), which is no cell.
        g.SetTile(x, y, t);
        return t;
    }
};

TEST_F(BoardGrid, IsValueTellsOccupiedCells) {
    Put(3, 4, 2);
    EXPECT_TRUE(HexGridPos(3, 4).IsValue(g));
    EXPECT_FALSE(HexGridPos(3, 6).IsValue(g));
    EXPECT_FALSE(HexGridPos(0, 0).IsValue(g));  // invalid cells never hold a tile
}

// With sixteen entries to a column, (2, -1) would give index 2 * 16 - 1 = 31, the entry of (1,
// 15), and (0, 16) would give 16, the entry of (1, 0). Those entries are filled, so a missing
// range check would show up as true.
TEST_F(BoardGrid, IsValueNeverReadsOutsideTheGrid) {
    // Fill the entries that an unchecked read of (2, -1), (0, 16), (-1, 15) or (7, 3)
    // would land on in the flat array.
    Put(1, 15, 1);
    Put(1, 0, 1);
    Put(6, 15, 1);
    Put(0, 3, 1);
    for (auto [x, y] : {std::pair{2, -1}, {0, 16}, {-1, 15}, {7, 3}, {-1, -1}, {7, 16}})
        EXPECT_FALSE(HexGridPos(x, y).IsValue(g)) << x << "," << y;
}

// The test never clears the entry itself. The grid has to see that the tile in it is gone, both
// for the single cell and for the whole board.
TEST_F(BoardGrid, ADestroyedTileReadsAsAnEmptyCell) {
    eng::GameObject* t = Put(2, 5, 4);
    EXPECT_TRUE(HexGridPos(2, 5).IsValue(g));
    h.world->Destroy(t);
    h.Step();
    EXPECT_FALSE(HexGridPos(2, 5).IsValue(g));
    EXPECT_TRUE(g.IsHexGridEmpty());
}

TEST_F(BoardGrid, EmptinessAndClearingTheBoard) {
    EXPECT_TRUE(g.IsHexGridEmpty());
    Put(6, 1, 3);
    EXPECT_FALSE(g.IsHexGridEmpty());
    g.DeleteAllHex();
    EXPECT_TRUE(g.IsHexGridEmpty());

    // Pairs of equal neighbours, so the board carries connectors.
    h.SetBoard(Harness::Board({"5.5....", ".5.....", "......."}));
    // The 5 at (1, 14) touches both 5s of the top row, which do not touch each other, so there are
    // two connectors.
    ASSERT_EQ(h.LiveConnectors().size(), 2u);
    std::vector<eng::ObjRef> tiles;
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 16; ++y)
            if (g.TileAt(x, y)) tiles.push_back(g.TileAt(x, y));
    // Without this count the loop over the tiles below could pass by checking nothing.
    ASSERT_EQ(tiles.size(), 3u);
    eng::GameObject* group = g.nextHexGroup.get();
    h.MarkPowerUps();

    g.DeleteAllHex();
    // Entries and connectors must read as gone at once, before any step. The tile objects are only
    // checked after one.
    EXPECT_TRUE(g.IsHexGridEmpty());
    EXPECT_TRUE(h.LiveConnectors().empty());
    h.Step();
    for (auto& t : tiles) EXPECT_FALSE(t) << "a tile outlived the clearing";
    // Nothing else is touched.
    EXPECT_EQ(g.nextHexGroup.get(), group);
    EXPECT_EQ(h.RefreshedSinceMark(), Harness::Refreshed{});
}

}  // namespace
}  // namespace ambrel::test
