// The group by itself: cells under points, the lift, turns, glides and the flight up.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render.h"
#include "engine/sound.h"
#include "tests/pieces/fixture.h"
#include "powerups/powerups.h"

namespace ambrel::test {
namespace {

// Checks the group's own geometry and movement: which cell a point belongs to, how far a group is
// lifted onto the board, and how it turns, glides and flies up. Some tests set the position
// directly and query the group at once, so no drag limit gets in the way. Others go through the
// pointer and count frames until Action() changes. A launch passes through ToTarget and Up before
// the tiles belong to the grid, and a refused release passes through ToDefault back to None.
class GroupMotion : public ::testing::Test {
protected:
    Harness h{31};
    HexGridManager& g = h.grid();
    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }
    HexGroup* Line(std::vector<int> n = {1, 2, 3}) {
        h.SetNextGroup(0, n);
        return h.nextGroup();
    }
    int Count(const std::string& clip) const {
        const auto& log = h.world->sound().playLog();
        return static_cast<int>(std::count(log.begin(), log.end(), clip));
    }
};

TEST_F(GroupMotion, TheNearestCellCorrectsParityTowardThePoint) {
    HexGroup* grp = Line();
    struct Case {
        float x, y;
        int c, r;
    };
    // A cell exists only where column plus row is odd. Both coordinates are rounded first; if the
    // row does not fit the column, it moves one up when the point lies above it, otherwise one
    // down. Example: (-1.2, -2.9) in steps rounds to (-1, -3), which does not exist, and -2.9 is
    // above -3, so the row becomes -2.
    const Case cases[] = {
        {0, 0.3705f, 0, 1},
        {0.64173f, 0.3705f, 1, 0},  // exactly on row 1 of an odd column: moves down
        {0.64173f, 0.4f, 1, 2},     // slightly higher: moves up
        {0, 0, 0, -1},              // row 0 of an even column, nothing above the point
        {0, 0.01f, 0, 1},
        {0.5f * kX, 2.5f * kY, 0, 3},  // halves to even in both, then up toward fy
        {2.5f * kX, 3.0f * kY, 2, 3},
        {-1.2f * kX, -2.9f * kY, -1, -2},  // not clamped to the board
        {7.0f * kX, 16.0f * kY, 7, 16},
    };
    for (const Case& c : cases) {
        HexGridPos p = grp->GetNearestHexGridPosition({c.x, c.y});
        EXPECT_TRUE(p.Equals(c.c, c.r)) << "(" << c.x << ", " << c.y << ") gave (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(GroupMotion, TheLiftBringsTheLowestTileOntoTheBoard) {
    HexGroup* grp = Line();
    // The line's lowest tile, tile 2, sits one column left of and one row below tile 0.
    struct Case {
        int lowX, lowY;  // the cell of the lowest tile
        int lift;
    };
    // The lift is counted in rows and is even, so every tile keeps a row that exists in its
    // column. The lowest row is 1 in even columns and 0 in odd ones: a tile on (2, -3) needs 4 to
    // reach row 1, and one on (1, -2) needs 2 to reach row 0. A tile already on the board gets 0.
    const Case cases[] = {{2, -1, 2}, {1, -2, 2}, {2, 1, 0}, {1, 0, 0}, {2, -3, 4}, {3, 4, 0}, {4, -5, 6}};
    for (const Case& c : cases) {
        // Converts the lowest tile's cell to that of tile 0, which is the group's origin.
        eng::Vec2 origin = CellPoint(c.lowX + 1, c.lowY + 1);
        grp->gameObject().SetPosition({origin.x, origin.y, 0});
        EXPECT_EQ(grp->GetDistY(), c.lift) << c.lowX << "," << c.lowY;
        eng::Vec3 target = grp->GetNearestTargetPos();
        EXPECT_NEAR(target.x, (c.lowX + 1) * kX, 1e-4f);
        EXPECT_NEAR(target.y, (c.lowY + 1 + c.lift) * kY, 1e-4f);
    }
    EXPECT_EQ(HexGroup::GetMinYByX(0), 1);
    EXPECT_EQ(HexGroup::GetMinYByX(5), 0);
}

TEST_F(GroupMotion, FreeCellsAreTestedAfterTheLift) {
    HexGroup* grp = Line();
    h.SetBoard(Harness::Board({"1......"}));  // only (0, 15)
    // Places tile 0 on the cell and asks straight away, with no frame in between that could move
    // the group.
    auto at = [&](int x, int y) {
        eng::Vec2 p = CellPoint(x, y);
        grp->gameObject().SetPosition({p.x, p.y, 0});
        return grp->IsValidNearestHexGridPosByGroup();
    };
    EXPECT_TRUE(at(3, 0));    // lifted to tile 2 on (2, 1)
    EXPECT_TRUE(at(1, 14));   // tiles on (0, 13), (1, 14), (2, 15)
    EXPECT_FALSE(at(1, 16));  // tile 2 on the occupied (0, 15)
    EXPECT_FALSE(at(0, 2));   // tile 2 in column -1
    EXPECT_FALSE(at(6, 2));   // tile 1 in column 7
}

TEST_F(GroupMotion, ATapDuringATurnAddsAnotherSixtyDegrees) {
    HexGroup* grp = Line();
    eng::GameObject& o = grp->gameObject();
    h.world->sound().ClearLog();
    h.Tap(h.pad());
    EXPECT_EQ(grp->Action(), HexGroup::Actions::Rotate);
    // The new turn has to add to the angle aimed for, not to the one reached so far, or the group
    // would end short of -120.
    h.Tap(h.pad());  // the first turn is still running
    ASSERT_TRUE(h.RunUntil([&] { return grp->Action() == HexGroup::Actions::None; }, 60, "the turns"));
    // Compares rotations by the angle between them, so it does not matter whether the result reads
    // as -120 or 240.
    EXPECT_NEAR(eng::Quat::Angle(o.rotation(), eng::Quat::AboutZ(-120)), 0, 0.5f);
    // The tiles counter-turn, so the numbers stay upright.
    for (auto* t : grp->hexs->children()) EXPECT_NEAR(eng::Quat::Angle(t->rotation(), eng::Quat()), 0, 0.5f);
    EXPECT_EQ(Count("rotate"), 2);
    EXPECT_EQ(o.position(), grp->DefaultPos());
    // Turned twice clockwise the line stands upright: tile 2 on top, tile 1 at the bottom.
    const auto& ordered = grp->OrderedChildren();
    // Stops the test before the indexing below if the list is shorter. The order runs from the top
    // tile to the bottom one.
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0], TileOf(grp, 2));
    EXPECT_EQ(ordered[1], TileOf(grp, 0));
    EXPECT_EQ(ordered[2], TileOf(grp, 1));
}

TEST_F(GroupMotion, ATurnTakesAboutThreeFrames) {
    HexGroup* grp = Line();
    h.Tap(h.pad());
    int frames = 0;
    // The cap ends the loop if the turn never finishes; the upper bound below then fails the test.
    while (grp->Action() == HexGroup::Actions::Rotate && frames < 30) {
        h.Idle();
        ++frames;
    }
    EXPECT_LE(frames, 4);
    EXPECT_GE(frames, 2);
    EXPECT_NEAR(eng::Quat::Angle(grp->gameObject().rotation(), eng::Quat::AboutZ(-60)), 0, 0.5f);
}

// One landing of an upright line: the column it is dropped over, the board before it, and the rows
// where its three tiles must stop.
struct LandingCase {
    int column;
    std::string board;
    int top, middle, bottom;
};

// TEST_P needs a fixture that also carries the parameter, so the scene setup is inherited and the
// parameter interface added.
class UprightLanding : public GroupMotion, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(UprightLanding, EachTileStopsBelowTheLowestTileOfItsColumn) {
    const LandingCase& c = GetParam();
    h.SetBoard(c.board);
    HexGroup* grp = Line({1, 2, 3});
    Turn(h);
    Turn(h);
    h.world->sound().ClearLog();
    DropOver(h, c.column);
    // Tile 2 (3) on top, tile 0 (1) in the middle, tile 1 (2) at the bottom.
    EXPECT_EQ(h.number(c.column, c.top), 3);
    EXPECT_EQ(h.number(c.column, c.middle), 1);
    EXPECT_EQ(h.number(c.column, c.bottom), 2);
    // One sound for the whole group, not one per tile.
    EXPECT_EQ(Count("land"), 1);
    EXPECT_FALSE(grp->enabled());
    EXPECT_FALSE(grp->gameObject().GetComponent<HexGroupControl>()->enabled());
}

// Tiles in one column stack two rows apart. An empty even column fills from row 15 (15, 13, 11)
// and an odd one from row 14 (14, 12, 10). With tiles down to row 9 the stack starts at row 7.
INSTANTIATE_TEST_SUITE_P(Pieces, UprightLanding,
                         ::testing::Values(LandingCase{0, Harness::EmptyBoard(), 15, 13, 11},
                                           LandingCase{1, Harness::EmptyBoard(), 14, 12, 10},
                                           // column 0 holds tiles down to row 9
                                           LandingCase{0, Harness::Board({"4", "", "5", "", "4", "", "5"}), 7, 5, 3}));

TEST_F(GroupMotion, AfterLandingTheGridHoldsExactlyTheGroupsTilesOnTheirCells) {
    HexGroup* grp = Line({1, 2, 3});
    // Taken before the drop, because afterwards the next group is a different object.
    eng::GameObject* o = &grp->gameObject();
    DropOver(h, 3);
    int tiles = 0;
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 16; ++y)
            if (eng::GameObject* t = g.TileAt(x, y)) {
                ++tiles;
                // Landing enters the tiles in the grid but leaves them children of the group that
                // brought them.
                EXPECT_EQ(t->parent(), grp->hexs);
                EXPECT_NEAR(t->position().x, x * kX, 1e-6f);
                EXPECT_NEAR(t->position().y, y * kY, 1e-6f);
                // Back on the board's own layer; a dragged face is drawn at order 1.
                EXPECT_EQ(t->GetChild(0)->GetComponent<eng::SpriteRenderer>()->sortingOrder, 0);
            }
    // The whole board was scanned, so an extra entry in a wrong cell would show up here.
    EXPECT_EQ(tiles, 3);
    EXPECT_EQ(h.number(3, 14), 1);
    EXPECT_EQ(h.number(4, 15), 2);
    EXPECT_EQ(h.number(2, 15), 3);
    // The holder stays behind; its components take no more frames.
    EXPECT_FALSE(o->destroyed());
    EXPECT_FALSE(grp->enabled());
    EXPECT_FALSE(o->GetComponent<HexGroupControl>()->enabled());
    EXPECT_NE(h.grid().nextHexGroup.get(), o) << "a new group is on offer";
}

TEST_F(GroupMotion, AReleaseBelowTheBoardGlidesBackInTenFrames) {
    HexGroup* grp = Line();
    HoldAt(h, {0.4f, -2.0f}, 5, 0);
    eng::Vec3 away = grp->gameObject().position();
    // Makes sure there is a real distance to cover; a group already at the pad would prove nothing
    // about the glide.
    ASSERT_GT(eng::Vec3::Distance(away, grp->DefaultPos()), 0.5f);
    h.Release({0.4f, -2.0f});
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToDefault);
    EXPECT_EQ(grp->CurrentPos(), away);
    // The release frame only starts the glide. Nine more frames leave it unfinished and the tenth
    // ends it.
    h.Idle(9);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToDefault);
    EXPECT_GT(eng::Vec3::Distance(grp->gameObject().position(), grp->DefaultPos()), 1e-3f);
    h.Idle(1);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::None);
    EXPECT_NEAR(eng::Vec3::Distance(grp->gameObject().position(), grp->DefaultPos()), 0, 1e-5f);
    EXPECT_FALSE(g.Spawnable());
}

TEST_F(GroupMotion, ALaunchedGroupGlidesToItsSnappedPlaceThenFliesUp) {
    HexGroup* grp = Line();
    // The extra 0.1 is less than half a column, so the target must snap back to column 3. On an
    // exact column the snapping would not be visible.
    HoldAt(h, {3 * kX + 0.1f, 3.0f});
    h.Release({3 * kX + 0.1f, 3.0f});
    ASSERT_EQ(grp->Action(), HexGroup::Actions::ToTarget);
    eng::Vec3 target = grp->TargetPos();
    EXPECT_NEAR(target.x, 3 * kX, 1e-5f);
    EXPECT_NEAR(std::fmod(target.y / kY + 100, 1.0f), 0, 1e-3f) << "snapped to a row";
    h.Idle(9);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToTarget);
    h.Idle(1);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::Up);
    // The flight begins from the snapped place, so the tiles are already in line with their
    // columns when they rise.
    EXPECT_NEAR(eng::Vec3::Distance(grp->gameObject().position(), target), 0, 1e-5f);
    // Each tile knows where it stops.
    EXPECT_NEAR(TileOf(grp, 0)->GetComponent<Hex>()->targetPos.y, 14 * kY, 1e-5f);
    // Each stop is the highest free cell of the tile's own column: row 15 in columns 2 and 4, row
    // 14 in column 3. The tiles therefore do not keep the shape they had in the group.
    EXPECT_NEAR(TileOf(grp, 1)->GetComponent<Hex>()->targetPos.y, 15 * kY, 1e-5f);
    EXPECT_NEAR(TileOf(grp, 2)->GetComponent<Hex>()->targetPos.y, 15 * kY, 1e-5f);
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.number(3, 14), 1);
}

}  // namespace
}  // namespace ambrel::test
