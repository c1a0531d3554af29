// Connectors between equal neighbours, on the board and inside the next group.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render.h"
#include "tests/pieces/fixture.h"

namespace ambrel::test {
namespace {

// Starts each test with a loaded scene whose next group is ready. h must stay declared above g,
// because members are initialised in that order and g is taken from h.
class Connectors : public ::testing::Test {
protected:
    Harness h{61};
    HexGridManager& g = h.grid();
    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }

    // A board text with the given tiles.
    static std::string With(std::initializer_list<std::tuple<int, int, int>> tiles) {
        // Cells not named stay 0, which is empty. Rows run from y = 0 upwards, so {0, 1, 6}
        // becomes the first number after the first semicolon. Coordinates index the array directly
        // and must lie on the board, and a cell named twice keeps its last value.
        int n[HexGridManager::column][HexGridManager::row] = {};
        for (auto [x, y, v] : tiles) n[x][y] = v;
        std::string text;
        for (int y = 0; y < HexGridManager::row; ++y) {
            if (y) text += ';';
            for (int x = 0; x < HexGridManager::column; ++x) {
                if (x) text += ',';
                text += std::to_string(n[x][y]);
            }
        }
        return text;
    }
    // Board connectors (the next group's sit under the group).
    std::vector<eng::GameObject*> OnBoard() const {
        // A landed group's connectors are left out as well, since their parent still carries a
        // HexGroup.
        std::vector<eng::GameObject*> out;
        for (auto* c : h.LiveConnectors())
            if (!c->parent() || !c->parent()->GetComponent<HexGroup>()) out.push_back(c);
        return out;
    }
    std::vector<eng::GameObject*> InGroup(HexGroup* grp) const {
        std::vector<eng::GameObject*> out;
        for (auto* c : h.LiveConnectors())
            if (c->parent() == &grp->gameObject()) out.push_back(c);
        return out;
    }
    static int Sorting(eng::GameObject* c) { return c->GetComponent<eng::SpriteRenderer>()->sortingOrder; }
    static ConnectionController* Ids(eng::GameObject* c) { return c->GetComponent<ConnectionController>(); }
    // Euler z in -180..180.
    static float Angle(eng::GameObject* c) {
        // 300 becomes -60 and 240 becomes -120, while 180 stays as it is.
        float z = c->eulerZ();
        return z > 180 ? z - 360 : z;
    }
    // Lets the next group's routine draw its connector.
    void Settle() { h.Step(15); }
};

struct PairCase {
    // The first tile must be the left one, or the lower one in a column, because the test expects
    // its id in numberInstanceId1.
    int x1, y1, x2, y2;
    // 0 for a link straight up, -60 for one to the upper right and 60 for one to the lower right.
    float angle;
};

class BoardPair : public Connectors, public ::testing::WithParamInterface<PairCase> {};

TEST_P(BoardPair, OneConnectorHalfwayAtTheLinksAngle) {
    const PairCase c = GetParam();
    h.SetBoard(With({{c.x1, c.y1, 4}, {c.x2, c.y2, 4}}));
    auto on = OnBoard();
    ASSERT_EQ(on.size(), 1u);
    eng::GameObject* conn = on[0];
    EXPECT_NEAR(Angle(conn), c.angle, 0.01f);
    // For (3, 4) and (4, 5) this is 3.5 column steps across and 4.5 half rows up.
    EXPECT_NEAR(conn->position().x, (c.x1 + c.x2) * 0.5f * kX, 1e-5f);
    EXPECT_NEAR(conn->position().y, (c.y1 + c.y2) * 0.5f * kY, 1e-5f);
    EXPECT_EQ(conn->position().z, 0);
    EXPECT_EQ(Sorting(conn), 0);
    EXPECT_EQ(conn->name(), "Connection4(Clone)");
    // Always from the left tile, or the lower one in a column.
    EXPECT_EQ(Ids(conn)->numberInstanceId1, g.TileAt(c.x1, c.y1)->GetInstanceID());
    EXPECT_EQ(Ids(conn)->numberInstanceId2, g.TileAt(c.x2, c.y2)->GetInstanceID());
}

// The first three pairs cover the three directions inside the board. The others repeat them at its
// borders, in columns 0 and 6 and in rows 0 and 15.
INSTANTIATE_TEST_SUITE_P(Pieces, BoardPair,
                         ::testing::Values(PairCase{3, 4, 3, 6, 0}, PairCase{3, 4, 4, 5, -60}, PairCase{3, 4, 4, 3, 60},
                                           PairCase{0, 13, 0, 15, 0}, PairCase{5, 0, 6, 1, -60},
                                           PairCase{5, 14, 6, 13, 60}));

TEST_F(Connectors, OnlyEqualNeighboursAreJoinedEachPairOnce) {
    // (3, 6) with equal neighbours above, upper right and lower left, and a different
    // number lower right.
    h.SetBoard(With({{3, 6, 2}, {3, 8, 2}, {4, 7, 2}, {2, 5, 2}, {4, 5, 3}, {5, 6, 2}}));
    auto on = OnBoard();
    // (3,6)-(3,8), (3,6)-(4,7), (2,5)-(3,6), (3,8)-(4,7), (4,7)-(5,6)
    EXPECT_EQ(on.size(), 5u);
    for (auto* c : on) EXPECT_EQ(c->name(), "Connection2(Clone)");

    // Rebuilding replaces, never adds.
    g.connectionManager->MakeConnections();
    // Counted before a frame has run: OnBoard skips connectors marked destroyed. The manager's own
    // list has no such filter, so its size is checked only after a step.
    EXPECT_EQ(OnBoard().size(), 5u);
    h.Step();
    EXPECT_EQ(h.connections().Connections().size(), 5u) << "nothing is kept twice";
}

TEST_F(Connectors, BombTilesAreJoinedToo) {
    // 10 is the number of a bomb tile, and (1, 2) and (2, 3) are diagonal neighbours.
    h.SetBoard(With({{1, 2, 10}, {2, 3, 10}}));
    auto on = OnBoard();
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0]->name(), "Connection10(Clone)");
}

TEST_F(Connectors, RemovingATileRemovesAllItsConnectorsAtOnce) {
    // The 5 at (3, 6) is linked to each of the other three 5s, which do not touch one another.
    // With the pair of 7s that makes four connectors.
    h.SetBoard(With({{3, 6, 5}, {3, 8, 5}, {4, 5, 5}, {2, 5, 5}, {6, 1, 7}, {6, 3, 7}}));
    ASSERT_EQ(OnBoard().size(), 4u);
    eng::GameObject* centre = g.TileAt(3, 6);
    // Only the connectors go and the tile stays on the board, so its id can be used again below.
    g.connectionManager->RemoveConnection(centre->GetInstanceID());
    auto left = OnBoard();
    ASSERT_EQ(left.size(), 1u) << "only the 7s stay joined";
    EXPECT_EQ(left[0]->name(), "Connection7(Clone)");
    // An id that is on no connector changes nothing.
    g.connectionManager->RemoveConnection(centre->GetInstanceID());
    g.connectionManager->RemoveConnection(-5);
    EXPECT_EQ(OnBoard().size(), 1u);
}

TEST_F(Connectors, AConnectorDestroyedElsewhereIsPassedOver) {
    h.SetBoard(With({{0, 1, 6}, {0, 3, 6}, {4, 1, 6}, {4, 3, 6}}));
    ASSERT_EQ(OnBoard().size(), 2u);
    // The test counts on entry 0 being the pair in column 0, so that the removal below takes the
    // other pair and none is left.
    eng::GameObject* first = h.connections().Connections()[0].get();
    h.world->Destroy(first);
    // No frame runs after Destroy, so the manager may still have the destroyed connector in its
    // list when it searches for this id.
    g.connectionManager->RemoveConnection(g.TileAt(4, 1)->GetInstanceID());
    EXPECT_TRUE(h.LiveConnectors().empty());
}

TEST_F(Connectors, ALandedGroupsConnectorsHangUnderItsHolder) {
    h.SetBoard(With({{3, 14, 6}}));
    h.SetNextGroup(0, {6, 1, 2});
    // Kept before the drop, because nextGroup() will name a different group once this one has
    // landed.
    HexGroup* grp = h.nextGroup();
    DropOver(h, 3);  // tile 0 (6) lands at (3, 12), under the 6 at (3, 14)
    ASSERT_EQ(h.number(3, 12), 6);
    // OnBoard cannot be used here, as it drops connectors whose parent is a group. Only those of
    // the new next group are filtered out.
    std::vector<eng::GameObject*> on;
    for (auto* c : h.LiveConnectors())
        if (c->parent() != g.nextHexGroup.get()) on.push_back(c);
    ASSERT_EQ(on.size(), 1u);
    // Made from the lower tile, whose grandparent is the landed group's holder.
    EXPECT_EQ(on[0]->parent(), &grp->gameObject());
    EXPECT_NEAR(Angle(on[0]), 0, 0.01f);
}

// ------------------------------------------------------------------ the next group

struct GroupCase {
    int templ;
    // One number per tile in child order: three for the line, four for the star.
    std::vector<int> numbers;
    int partner;  // -1: no connector
    float angle;
};

class NextGroup : public Connectors, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(NextGroup, OnlyTileZerosEqualPartnerIsJoined) {
    const GroupCase& c = GetParam();
    eng::GameObject* o = h.SetNextGroup(c.templ, c.numbers);
    HexGroup* grp = h.nextGroup();
    // 15 frames are a quarter of a second, longer than the tenth of a second the group waits
    // before it draws its connector.
    Settle();
    auto mine = InGroup(grp);
    if (c.partner < 0) {
        EXPECT_TRUE(mine.empty());
        // InGroup sees only what the manager lists, so the child count also catches a connector
        // that hangs under the group without being listed.
        EXPECT_EQ(o->childCount(), 2);
        return;
    }
    ASSERT_EQ(mine.size(), 1u);
    eng::GameObject* conn = mine[0];
    EXPECT_EQ(o->GetChild(2), conn) << "the group's connector follows its two own children";
    // One above the 0 of board connectors, so the group's connector draws in front of them.
    EXPECT_EQ(Sorting(conn), 1);
    EXPECT_NEAR(Angle(conn), c.angle, 0.01f);
    eng::Vec3 a = TileOf(grp, 0)->position(), b = TileOf(grp, c.partner)->position();
    EXPECT_NEAR(conn->position().x, (a.x + b.x) * 0.5f, 1e-5f);
    EXPECT_NEAR(conn->position().y, (a.y + b.y) * 0.5f, 1e-5f);
    EXPECT_EQ(Ids(conn)->numberInstanceId1, TileOf(grp, 0)->GetInstanceID());
    EXPECT_EQ(Ids(conn)->numberInstanceId2, TileOf(grp, c.partner)->GetInstanceID());
}

// {5, 2, 2} and {4, 1, 1, 2} hold two equal tiles, but neither is tile 0, so no connector is
// expected. In the line both partners give -60, because they lie on opposite sides of tile 0 on
// one straight line.
INSTANTIATE_TEST_SUITE_P(Pieces, NextGroup,
                         ::testing::Values(GroupCase{0, {2, 2, 5}, 1, -60}, GroupCase{0, {2, 5, 2}, 2, -60},
                                           GroupCase{0, {5, 2, 2}, -1, 0}, GroupCase{0, {1, 2, 3}, -1, 0},
                                           GroupCase{1, {3, 3, 1, 2}, 1, 0}, GroupCase{1, {3, 1, 3, 2}, 2, 60},
                                           GroupCase{1, {3, 1, 2, 3}, 3, -60}, GroupCase{1, {4, 1, 1, 2}, -1, 0}));

TEST_F(Connectors, TheNextGroupsConnectorWaitsForTheNumbersAndATenthOfASecond) {
    h.world->Destroy(g.nextHexGroup.get());
    eng::GameObject* group = h.world->Instantiate(*g.hexGroupPrefabs[0]);
    // Spawned directly because SetNextGroup also waits for the group to be ready, and the frames
    // it uses would hide the delay under test.
    g.Spawn(group);
    // Its tiles draw on the next frame; then 0.1 s must pass.
    h.Step(1);
    EXPECT_TRUE(InGroup(h.nextGroup()).empty());
    // Whatever was drawn, at most one connector comes, and only after the wait.
    h.Step(3);
    // Four frames have passed, about 0.067 s, which is still short of 0.1 s. The 12 frames that
    // follow bring it to about 0.27 s.
    EXPECT_TRUE(InGroup(h.nextGroup()).empty());
    h.Step(12);
    auto* hexs = h.nextGroup()->hexs;
    int n0 = hexs->GetChild(0)->GetComponent<Hex>()->HexNumber();
    // The tiles carry drawn numbers, so the expected count is worked out from them, each
    // comparison adding 0 or 1.
    int equal = (hexs->GetChild(1)->GetComponent<Hex>()->HexNumber() == n0) +
                (hexs->GetChild(2)->GetComponent<Hex>()->HexNumber() == n0);
    EXPECT_EQ(InGroup(h.nextGroup()).size(), static_cast<size_t>(equal));
}

TEST_F(Connectors, TheGroupsConnectorTurnsWithItAndGoesWhenItFliesUp) {
    h.SetNextGroup(0, {2, 2, 5});
    HexGroup* grp = h.nextGroup();
    Settle();
    ASSERT_EQ(InGroup(grp).size(), 1u);
    eng::GameObject* conn = InGroup(grp)[0];
    Turn(h);
    // One turn takes the link from -60 to -120, 60 degrees clockwise. The tolerance is wider than
    // elsewhere because the angle is reached by a turn.
    EXPECT_NEAR(Angle(conn), -120, 0.5f);

    HoldAt(h, {3 * kX, 2.0f});
    EXPECT_EQ(InGroup(grp).size(), 1u) << "still there while dragged";
    // Released at the point where it was held, so the launch comes from the release and not from a
    // further move.
    h.Release({3 * kX, 2.0f});
    ASSERT_TRUE(h.RunUntil([&] { return grp->Action() == HexGroup::Actions::Up; }, 30, "the flight"));
    EXPECT_TRUE(InGroup(grp).empty());
    // Back to its two own children, so the connector has also left the hierarchy and not just the
    // manager's list.
    EXPECT_EQ(grp->gameObject().childCount(), 2);
}

TEST_F(Connectors, RebuildingTheBoardClearsTheNextGroupsConnector) {
    h.SetNextGroup(1, {3, 3, 1, 2});
    HexGroup* grp = h.nextGroup();
    Settle();
    ASSERT_EQ(InGroup(grp).size(), 1u);
    // The rebuild clears the whole list, the next group's connector included, and makes links for
    // board tiles only.
    g.connectionManager->MakeConnections();
    // Half a second is well past the tenth of a second wait, so a connector made again would have
    // shown up by now.
    h.Step(30);
    EXPECT_TRUE(InGroup(grp).empty()) << "not made again until a new next group";
    h.SetNextGroup(1, {3, 3, 1, 2});
    Settle();
    EXPECT_EQ(InGroup(h.nextGroup()).size(), 1u);
}

TEST_F(Connectors, ClearingTheBoardRemovesItsConnectors) {
    // The three 6s all touch one another, which gives three connectors, and the two 1s add the
    // fourth.
    h.SetBoard(With({{0, 1, 6}, {0, 3, 6}, {1, 2, 6}, {5, 4, 1}, {6, 5, 1}}));
    ASSERT_EQ(OnBoard().size(), 4u);
    g.DeleteAllHex();
    // Checked without a step in between: the connectors must be marked destroyed by the call
    // itself.
    EXPECT_TRUE(OnBoard().empty());
}

}  // namespace
}  // namespace ambrel::test
