// The player's control of the next group: grab, tap, drag limits, the pull zone, release.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render.h"
#include "engine/sound.h"
#include "tests/pieces/fixture.h"
#include "powerups/powerups.h"

namespace ambrel::test {
namespace {

// Drives the group on offer with pointer input, one frame per call, and compares what the group,
// its control and the grid report afterwards. SetUp gives every test a fresh scene with a group
// already waiting. The tests then swap in a group with known numbers, press, drag and release. A
// release ends in a turn, a glide back to the pad or a launch. Action() tells the three apart, and
// only a launch makes the grid spawnable and disables the control. Sound counts start from a
// cleared log.
class Control : public ::testing::Test {
protected:
    Harness h{41};
    // Bound to the grid inside h, so it must stay declared after h: members are initialised in
    // declaration order.
    HexGridManager& g = h.grid();
    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }
    // The number list must fit the template: three tiles for the line, four for the star. Tile k
    // carries the k-th number, so tile 0 is 1, which the landing checks rely on. The returned
    // group stops being the one on offer at the next call.
    HexGroup* Group(int templateIndex = 0) {
        h.SetNextGroup(templateIndex, templateIndex == 0 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2, 3, 4});
        return h.nextGroup();
    }
    eng::Vec3 Pos(HexGroup* grp) const { return grp->gameObject().position(); }
    HexGroupControl* ControlOf(HexGroup* grp) const { return grp->gameObject().GetComponent<HexGroupControl>(); }
    // Measures tiles in world space, so a turned group is judged as it stands now. The start value
    // lies far beyond the board, so the first tile replaces it.
    float MinTileX(HexGroup* grp) const {
        float m = 1e9f;
        for (auto* t : grp->hexs->children()) m = std::min(m, t->position().x);
        return m;
    }
    float MaxTileX(HexGroup* grp) const {
        float m = -1e9f;
        for (auto* t : grp->hexs->children()) m = std::max(m, t->position().x);
        return m;
    }
    // Counts since the last ClearLog, so tests clear the log right before the input they judge.
    int Count(const std::string& clip) const {
        const auto& log = h.world->sound().playLog();
        return static_cast<int>(std::count(log.begin(), log.end(), clip));
    }
};

TEST_F(Control, APressGrabsTheGroupOnlyWithinPointEightOfThePad) {
    struct Case {
        eng::Vec2 offset;
        bool grabbed;
    };
    // The distance is a straight line, not a limit per axis: (0.6, 0.6) is about 0.85 away and
    // misses although both parts are below 0.8. Exactly 0.8 still grabs.
    const Case cases[] = {{{0, 0.8f}, true},    {{0, 0.81f}, false},  {{-0.799f, 0}, true},
                          {{0, -0.81f}, false}, {{0.3f, 0.2f}, true}, {{0.6f, 0.6f}, false}};
    for (const Case& c : cases) {
        HexGroup* grp = Group();
        eng::Vec3 start = Pos(grp);
        eng::Vec2 at = h.pad() + c.offset;
        h.Press(at);
        EXPECT_EQ(ControlOf(grp)->IsGrabed(), c.grabbed) << c.offset.x << "," << c.offset.y;
        h.Drag(at + eng::Vec2{0.5f, 1.5f});
        h.Drag(at + eng::Vec2{0.5f, 2.0f});
        EXPECT_EQ(Pos(grp) != start, c.grabbed) << c.offset.x << "," << c.offset.y;
        h.Drag({0.4f, -2.5f});  // below the board, so the release sends it back
        h.Release({0.4f, -2.5f});
        EXPECT_NEAR(eng::Quat::Angle(grp->gameObject().rotation(), eng::Quat()), 0, 0.1f) << "no turn";
        EXPECT_FALSE(g.Spawnable());
        // Twelve frames outlast the ten-frame glide home, so the next case starts with nothing
        // moving.
        h.Idle(12);
    }
}

TEST_F(Control, ATapTurnsTheGroupClockwiseAndDoesNotLaunchIt) {
    HexGroup* grp = Group();
    h.world->sound().ClearLog();
    eng::Vec2 at = h.pad() + eng::Vec2{0.05f, 0.05f};  // a small wobble is still a tap
    h.Press(h.pad());
    h.Drag(at);
    EXPECT_EQ(Pos(grp), grp->DefaultPos()) << "the group does not move during a tap";
    h.Release(at);
    EXPECT_FALSE(ControlOf(grp)->IsGrabed());
    ASSERT_TRUE(h.RunUntil([&] { return grp->Action() == HexGroup::Actions::None; }, 30, "the turn"));
    // The angle reads as a positive value, so a turn of -60 shows up as 300.
    EXPECT_NEAR(grp->gameObject().eulerZ(), 300, 0.5f);  // -60: clockwise on screen
    EXPECT_EQ(Count("rotate"), 1);
    EXPECT_FALSE(g.Spawnable());
    EXPECT_TRUE(ControlOf(grp)->enabled());
    EXPECT_EQ(h.grid().nextHexGroup.get(), &grp->gameObject());
}

TEST_F(Control, MovingAwayAndBackIsADragNotATap) {
    HexGroup* grp = Group();
    h.world->sound().ClearLog();
    eng::Vec2 pad = h.pad();
    h.Press(pad);
    // 0.3 is enough to count as a drag, while the wobble of about 0.07 in the tap test is not.
    h.Drag(pad + eng::Vec2{0.3f, 0});
    // Dragged faces are drawn above the board.
    EXPECT_EQ(TileOf(grp, 0)->GetChild(0)->GetComponent<eng::SpriteRenderer>()->sortingOrder, 1);
    // The pointer ends exactly where it was pressed, so the distance at release cannot tell this
    // from a tap; the control has to remember that a drag took place.
    h.Drag(pad);
    h.Release(pad);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToDefault);
    EXPECT_EQ(Count("rotate"), 0);
    h.Idle(12);
    EXPECT_NEAR(eng::Quat::Angle(grp->gameObject().rotation(), eng::Quat()), 0, 0.1f);
    EXPECT_EQ(Pos(grp), grp->DefaultPos());
}

TEST_F(Control, TheGroupMustBeAboveMinusPointFourToLaunch) {
    struct Case {
        float y;
        bool launched;
    };
    // The limit is strict: -0.4 itself goes back and -0.39 launches. The launch in the middle
    // leaves three tiles at the top of the board, far from the cells the last case is tested on.
    for (const Case& c : {Case{-0.4f, false}, Case{-0.39f, true}, Case{-1.0f, false}}) {
        HexGroup* grp = Group();
        // A marker that a launch overwrites with the saved group. If it is still there after the
        // release, no undo state was written.
        h.world->settings().SetString(UndoController::PrefsSavedHexGroup, "none");
        HoldAt(h, {3 * kX, 1.0f}, 5, 1);
        // Put the group exactly where the release is judged (the control reads its position).
        grp->gameObject().SetPosition({3 * kX, c.y, 0});
        // Shows that the cells are free after the lift, so a refusal below can only come from the
        // height.
        ASSERT_TRUE(grp->IsValidNearestHexGridPosByGroup());
        h.Release({3 * kX, 1.0f});
        EXPECT_EQ(grp->Action(), c.launched ? HexGroup::Actions::ToTarget : HexGroup::Actions::ToDefault) << c.y;
        EXPECT_EQ(g.Spawnable(), c.launched) << c.y;
        EXPECT_EQ(ControlOf(grp)->enabled(), !c.launched) << c.y;
        EXPECT_EQ(h.GetString(UndoController::PrefsSavedHexGroup) != "none", c.launched) << c.y;
        // With y = -0.39, tile 0 is nearest to row -1, which column 3 lacks, and the point lies
        // lower, so it takes row -2. Tile 2 is then on (2, -3) and needs a lift of four rows to
        // reach row 1, which puts tile 0 on row 2.
        if (c.launched) {
            // Lifted onto the board: tile 2 on (2, 1).
            EXPECT_NEAR(grp->TargetPos().y, 2 * kY, 1e-5f);
            ASSERT_TRUE(h.RunUntilIdle());
            EXPECT_EQ(h.number(3, 14), 1);
            EXPECT_EQ(h.number(4, 15), 2);
            EXPECT_EQ(h.number(2, 15), 3);
        } else {
            h.Idle(12);
            EXPECT_EQ(Pos(grp), grp->DefaultPos());
        }
    }
}

// A system gesture or palm rejection takes the pointer: the player chose no move.
TEST_F(Control, ACancelledPressNeitherLaunchesNorTurnsTheGroup) {
    // Both ways a release could act are cut off: a drag held over free cells, which would launch,
    // and a press without movement, which would turn the group.
    for (bool drag : {true, false}) {
        HexGroup* grp = Group();
        float angle = grp->gameObject().eulerZ();
        if (drag) {
            HoldAt(h, {3 * kX, 7.0f});
            ASSERT_TRUE(grp->IsValidNearestHexGridPosByGroup()) << "a release here would launch";
            h.Cancel({3 * kX, 7.0f});
        } else {
            h.Press(h.pad());
            h.Cancel(h.pad());
        }
        EXPECT_FALSE(ControlOf(grp)->IsGrabed()) << drag;
        EXPECT_FALSE(g.Spawnable()) << drag;
        EXPECT_TRUE(ControlOf(grp)->enabled()) << drag;
        h.Idle(30);
        EXPECT_LT(eng::Vec3::Distance(Pos(grp), grp->DefaultPos()), 1e-4f) << drag << ": back on the pad";
        EXPECT_NEAR(grp->gameObject().eulerZ(), angle, 0.5f) << drag << ": not turned";
        EXPECT_EQ(h.grid().nextHexGroup.get(), &grp->gameObject());
    }
}

TEST_F(Control, AReleaseOverOccupiedCellsSendsTheGroupBack) {
    h.SetBoard(Harness::Board({"4.4.4.4", ".5.5.5."}));  // rows 15 and 14 full
    HexGroup* grp = Group();
    HoldAt(h, {3 * kX, 7.0f});
    // Held at the limit, the group stands on free cells.
    EXPECT_TRUE(grp->IsValidNearestHexGridPosByGroup());
    // Dragging cannot bring the group here because the limit stops it below the tiles, so the
    // position is set directly. Tile 0 is then on the occupied (3, 14).
    grp->gameObject().SetPosition({3 * kX, 14 * kY, 0});  // on the full rows
    h.Release({3 * kX, 7.0f});
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToDefault);
    EXPECT_FALSE(g.Spawnable());
}

TEST_F(Control, WhileTheBoardIsStillResolvingAReleaseSendsTheGroupBack) {
    // Three equal tiles: a merge chain to run while the group waits (as after a hammer).
    h.SetBoard(Harness::Board({"2.2....", ".2....."}));
    HexGroup* grp = Group();
    // Starts the chain by hand, since no group has landed to set it off.
    g.StartDeleteHexs();
    ASSERT_TRUE(g.IsChainRunning());
    // A short hold of seven frames, so that the release still falls within the chain; the check
    // after it confirms this. Columns 4 to 6 are empty, so occupied cells cannot be the reason for
    // the refusal.
    HoldAt(h, {5 * kX, 3.0f}, 5, 1);
    ASSERT_TRUE(g.IsChainRunning());
    h.Release({5 * kX, 3.0f});
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToDefault);
    EXPECT_FALSE(g.Spawnable());
    ASSERT_TRUE(h.RunUntil([&] { return !g.IsChainRunning(); }, 600, "the chain"));
    h.Idle(12);
    EXPECT_EQ(h.grid().nextHexGroup.get(), &grp->gameObject()) << "the chain spawns nothing";
    // Once the board is still, the same group launches.
    HoldAt(h, {5 * kX, 3.0f});
    h.Release({5 * kX, 3.0f});
    // The drop point is the same as for the refused release, so the running chain was the only
    // obstacle.
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToTarget);
}

TEST_F(Control, TheGroupStaysWithinTheBoardsColumns) {
    for (int templ : {0, 1}) {
        // Turning changes how far the tiles reach to each side of the origin, so the limit has to
        // follow the tiles and not the group's own position.
        for (int turns : {0, 1, 2}) {
            HexGroup* grp = Group(templ);
            for (int i = 0; i < turns; ++i) Turn(h);
            HoldAt(h, {-6.0f, 2.0f});
            EXPECT_NEAR(MinTileX(grp), 0, 1e-4f) << templ << " turned " << turns;
            // The limits come from the previous frame, so the group needs several frames at the
            // far side before it settles against the edge.
            for (int i = 0; i < 10; ++i) h.Drag({10.0f, 2.0f});
            // The last column is 6, and 6 * 0.64173 = 3.85038.
            EXPECT_NEAR(MaxTileX(grp), 3.85038f, 1e-4f) << templ << " turned " << turns;
            h.Drag({10.0f, -3.0f});  // below the board, so the release sends it back
            h.Release({10.0f, -3.0f});
            h.Idle(12);
        }
    }
}

TEST_F(Control, OnAnEmptyBoardTheGroupRisesUntilATileReachesItsTopCell) {
    HexGroup* grp = Group();
    // The target is far above the board, so only the limit decides where the group stops.
    HoldAt(h, {3 * kX, 20.0f}, 10, 6);
    // Tile 1 (column 4) stands on row 15; tile 0 (column 3) on row 14.
    EXPECT_NEAR(Pos(grp).y, 14 * kY, 1e-4f);
    EXPECT_NEAR(TileOf(grp, 1)->position().y, 15 * kY, 1e-4f);
    // Pushed against the left edge: tile 2 in column 0, tile 1 still tops out at row 15.
    HoldAt(h, {-2.0f, 20.0f}, 6, 6);
    EXPECT_NEAR(TileOf(grp, 1)->position().y, 15 * kY, 1e-4f);
    EXPECT_NEAR(MinTileX(grp), 0, 1e-4f);
}

TEST_F(Control, AnUprightLineStopsAboveTheLowestTileOfItsColumn) {
    // The 4s and 5s alternate down the column, so no two equal tiles touch and nothing merges.
    h.SetBoard(Harness::Board({"4", "", "5", "", "4", "", "5"}));  // column 0 down to row 9
    HexGroup* grp = Group();
    Turn(h);
    Turn(h);
    HoldAt(h, {0.0f, 20.0f}, 10, 6);
    // Cells of one column are two rows apart, so the first free one under row 9 is row 7. Tile 0
    // follows on row 5 and tile 1 on row 3.
    EXPECT_NEAR(TileOf(grp, 2)->position().y, 7 * kY, 1e-3f);  // the top tile
    EXPECT_NEAR(Pos(grp).y, 5 * kY, 1e-3f);
    EXPECT_TRUE(grp->IsValidNearestHexGridPosByGroup());
}

TEST_F(Control, InThePullZoneTheGroupSinksOntoTheFingerAndRisesAgainOutside) {
    HexGroup* grp = Group();
    // Outside the zone the lowest tile floats one unit above the finger: the origin is 1.3705
    // above it and that tile 0.3705 lower.
    const float spaceY = kY + 1;  // the line's lowest tile is one row below its origin
    eng::Vec2 pad = h.pad();
    eng::Vec2 inZone = pad + eng::Vec2{0.3f, 0.2f};
    h.Press(pad);
    for (int k = 1; k <= 16; ++k) {
        h.Drag(inZone);
        // The pull grows by 0.1 per frame: 1.3 after 13 frames, then capped at 1.3705 on the 14th.
        // The last two frames show that it goes no further.
        float pulled = std::min(0.1f * k, spaceY);
        EXPECT_NEAR(Pos(grp).y, inZone.y + spaceY - pulled, 1e-4f) << "frame " << k;
    }
    EXPECT_NEAR(Pos(grp).y, inZone.y, 1e-4f) << "it sits on the finger";
    // Above the zone's top edge the group floats back up, 0.2 per frame.
    eng::Vec2 outside{inZone.x, -1.3f};
    for (int k = 1; k <= 8; ++k) {
        h.Drag(outside);
        // The pull is used up on the seventh frame, since 7 * 0.2 exceeds 1.3705; the eighth shows
        // that it stops at zero.
        float pulled = std::max(spaceY - 0.2f * k, 0.0f);
        EXPECT_NEAR(Pos(grp).y, outside.y + spaceY - pulled, 1e-4f) << "frame " << k;
    }
    // Beside the zone (x more than 1.4 from its centre) counts as outside too.
    eng::Vec2 beside{1.9035f - 1.45f, -2.0f};
    // If this point counted as inside, three frames would already have pulled the group down by
    // 0.3.
    for (int k = 0; k < 3; ++k) h.Drag(beside);
    EXPECT_NEAR(Pos(grp).y, beside.y + spaceY, 1e-4f);
    h.Release(beside);
}

TEST_F(Control, ALaunchedGroupTakesNoMoreInput) {
    HexGroup* grp = Group();
    HoldAt(h, {3 * kX, 3.0f});
    h.Release({3 * kX, 3.0f});
    ASSERT_EQ(grp->Action(), HexGroup::Actions::ToTarget);
    EXPECT_FALSE(ControlOf(grp)->enabled());
    h.world->sound().ClearLog();
    // The tap and the drag take five frames together, fewer than the ten of the glide, so the
    // group must still be on its way to the target afterwards.
    h.Tap(h.pad());
    h.Press(h.pad());
    h.Drag({0, 0});
    h.Release({0, 0});
    EXPECT_EQ(Count("rotate"), 0);
    EXPECT_EQ(grp->Action(), HexGroup::Actions::ToTarget);
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.number(3, 14), 1);
}

TEST_F(Control, InputIsIgnoredOutsideThePlayState) {
    HexGroup* grp = Group();
    h.game().State(GameManager::States::Pause);
    h.world->sound().ClearLog();
    h.Tap(h.pad());
    HoldAt(h, {3 * kX, 3.0f});
    h.Release({3 * kX, 3.0f});
    h.Idle(5);
    EXPECT_EQ(Pos(grp), grp->DefaultPos());
    EXPECT_EQ(grp->Action(), HexGroup::Actions::None);
    EXPECT_EQ(Count("rotate"), 0);
    EXPECT_FALSE(g.Spawnable());
    h.game().State(GameManager::States::Play);
    Turn(h);
    // Exactly one: the tap made during the pause was dropped, not kept for later.
    EXPECT_EQ(Count("rotate"), 1);
}

}  // namespace
}  // namespace ambrel::test
