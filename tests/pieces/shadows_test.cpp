// The landing preview: one shadow per tile, on the cell where that tile would rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "pieces/shadows_controller.h"
#include "tests/pieces/fixture.h"

namespace ambrel::test {
namespace {

// Holds a group over the board without releasing it and checks which landing shadows are shown and
// on which cells. Group() sets the shape and numbers, HoldAt drags the group into place, and the
// shadows are then read through the group's control, which leads to its shadows controller.
// Shadows are told apart by number, so most tests give each tile its own. The expected cells are
// where the tiles would come to rest, often far above the held group.
class Preview : public ::testing::Test {
protected:
    Harness h{51};
    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }

    HexGroup* Group(int templateIndex, const std::vector<int>& numbers) {
        h.SetNextGroup(templateIndex, numbers);
        return h.nextGroup();
    }
    static ShadowsController* Shadows(HexGroup* g) {
        return g->gameObject().GetComponent<HexGroupControl>()->shadowsController;
    }
    static int NumberOf(eng::GameObject* shadow) { return shadow->GetComponent<HexShadow>()->hexNumber; }
    static std::vector<eng::GameObject*> Shown(HexGroup* g) {
        std::vector<eng::GameObject*> out;
        // Hidden shadows stay in the controller's list, so the active flag is what tells whether
        // one is on show.
        for (auto* s : Shadows(g)->HexShadows())
            if (s->activeSelf()) out.push_back(s);
        return out;
    }
    // The shown shadow of a number (the only one of it).
    static eng::GameObject* ShadowOf(HexGroup* g, int number) {
        // Searches only the shown shadows, so a hidden one gives nullptr. If two tiles share a
        // number this returns just the first, and such tests must compare cells instead.
        for (auto* s : Shown(g))
            if (NumberOf(s) == number) return s;
        return nullptr;
    }
    static void ExpectAt(eng::GameObject* s, int x, int y) {
        // A missing shadow ends only this helper, before it is dereferenced; the calling test goes
        // on with its other checks.
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->position().x, x * kX, 1e-4f) << "column " << x;
        EXPECT_NEAR(s->position().y, y * kY, 1e-4f) << "row " << y;
    }
};

TEST_F(Preview, EachTileHasAHiddenShadowOfItsNumber) {
    HexGroup* g = Group(1, {2, 2, 1, 5});
    const auto& shadows = Shadows(g)->HexShadows();
    ASSERT_EQ(shadows.size(), 4u);
    std::vector<int> numbers;
    for (auto* s : shadows) {
        numbers.push_back(NumberOf(s));
        EXPECT_FALSE(s->activeSelf());
        EXPECT_EQ(s->parent(), &Shadows(g)->gameObject());
        EXPECT_FLOAT_EQ(s->localScale().x, 0.5f);
    }
    // The shadows come in tile order, and a number used twice gets two shadows of its own.
    EXPECT_EQ(numbers, (std::vector<int>{2, 2, 1, 5}));
    EXPECT_EQ(shadows[0]->name(), "HexShadow2(Clone)");
    EXPECT_EQ(shadows[3]->name(), "HexShadow5(Clone)");
}

TEST_F(Preview, AnUprightLineOverAnEmptyColumnZeroShowsRowsFifteenThirteenEleven) {
    HexGroup* g = Group(0, {1, 2, 3});
    Turn(h);
    Turn(h);
    // At y = 2.0 the tiles are well below row 11, so the rows expected next can only come from the
    // landing and not from where the tiles are now.
    HoldAt(h, {0.0f, 2.0f});
    ASSERT_EQ(Shown(g).size(), 3u);
    ExpectAt(ShadowOf(g, 3), 0, 15);  // tile 2 on top
    ExpectAt(ShadowOf(g, 1), 0, 13);
    ExpectAt(ShadowOf(g, 2), 0, 11);
}

TEST_F(Preview, ShadowsStandOnTheLandingRowsOfAFilledColumn) {
    h.SetBoard(Harness::Board({"4.5", ".6", "5.4", "", "..6"}));  // column 2 down to row 11
    HexGroup* g = Group(0, {1, 2, 3});
    Turn(h);
    Turn(h);
    HoldAt(h, {2 * kX, 0.5f});
    // The lowest tile of column 2 is on row 11, so the group fills the next cells down, two rows
    // apart: 9, 7 and 5.
    ExpectAt(ShadowOf(g, 3), 2, 9);
    ExpectAt(ShadowOf(g, 1), 2, 7);
    ExpectAt(ShadowOf(g, 2), 2, 5);
}

TEST_F(Preview, TheLowerOfTwoTilesInOneColumnIsShownOneCellBelow) {
    // The star: tile 1 above tile 0 in column 3, tiles 2 and 3 in columns 4 and 2.
    HexGroup* g = Group(1, {1, 2, 3, 4});
    HoldAt(h, {3 * kX, 2.0f});
    ASSERT_EQ(Shown(g).size(), 4u);
    // Numbers are one more than the tile index, so number 2 is tile 1, the upper of the pair. It
    // takes row 14, the top cell of the odd column 3, and tile 0 gets row 12.
    ExpectAt(ShadowOf(g, 2), 3, 14);
    ExpectAt(ShadowOf(g, 1), 3, 12);
    ExpectAt(ShadowOf(g, 3), 4, 15);
    ExpectAt(ShadowOf(g, 4), 2, 15);
    EXPECT_NEAR(ShadowOf(g, 2)->position().y - ShadowOf(g, 1)->position().y, HexGridManager::yStep, 1e-4f);
}

TEST_F(Preview, TwoTilesOfOneNumberUseTheirTwoShadows) {
    HexGroup* g = Group(0, {2, 2, 5});
    HoldAt(h, {3 * kX, 2.0f});
    auto shown = Shown(g);
    ASSERT_EQ(shown.size(), 3u);
    // Keyed by cell because number 2 appears twice and either of its shadows may serve either
    // tile.
    std::map<std::pair<int, int>, int> at;  // cell -> number shown there
    for (auto* s : shown) at[CellOf(s)] = NumberOf(s);
    // Tile 0 (2) over column 3, tile 1 (2) over column 4, tile 2 (5) over column 2.
    EXPECT_EQ(at, (std::map<std::pair<int, int>, int>{{{3, 14}, 2}, {{4, 15}, 2}, {{2, 15}, 5}}));
    // The placed flag is clear on all three after the frame, even though each of them is shown on
    // a cell.
    for (auto* s : Shadows(g)->HexShadows()) EXPECT_FALSE(s->GetComponent<HexShadow>()->IsPlaced());
}

TEST_F(Preview, ShadowsFollowTheColumnNotTheFinger) {
    HexGroup* g = Group(0, {1, 2, 3});
    HoldAt(h, {3 * kX, 1.0f});
    ExpectAt(ShadowOf(g, 1), 3, 14);
    // Up and down the same column: the shadows stay on their cells.
    for (float y : {1.5f, 2.5f, 0.6f}) {
        // The 0.05 sideways is far less than half a column (about 0.32), so the nearest column
        // stays 3 while the height changes.
        h.Drag({3 * kX + 0.05f, y});
        ExpectAt(ShadowOf(g, 1), 3, 14);
        ExpectAt(ShadowOf(g, 2), 4, 15);
    }
    // Another column: the next drag frame moves them.
    h.Drag({5 * kX, 1.0f});
    ExpectAt(ShadowOf(g, 1), 5, 14);
    ExpectAt(ShadowOf(g, 2), 6, 15);
    ExpectAt(ShadowOf(g, 3), 4, 15);
}

TEST_F(Preview, ShadowsAreHiddenWhereAReleaseWouldNotLaunchAndAtEveryRelease) {
    HexGroup* g = Group(0, {1, 2, 3});
    HoldAt(h, {3 * kX, 1.0f});
    EXPECT_EQ(Shown(g).size(), 3u);
    // Down near the pad, below y = -0.4: no launch, no preview.
    for (int i = 0; i < 3; ++i) h.Drag({0.3f, -2.2f});
    ASSERT_LE(g->gameObject().position().y, -0.4f);
    EXPECT_TRUE(Shown(g).empty());
    // One drag back over the board is enough to show the shadows again.
    h.Drag({3 * kX, 1.0f});
    EXPECT_EQ(Shown(g).size(), 3u);
    h.Release({3 * kX, 1.0f});
    EXPECT_TRUE(Shown(g).empty()) << "hidden at the release that launches";

    h.RunUntilIdle();
    HexGroup* next = Group(0, {1, 2, 3});
    HoldAt(h, {1 * kX, 1.0f});
    EXPECT_EQ(Shown(next).size(), 3u);
    for (int i = 0; i < 3; ++i) h.Drag({0.3f, -2.2f});
    // Brings the preview back for one frame, so the shadows have to be hidden again by the single
    // drag and the release that follow.
    h.Drag({1 * kX, 1.0f});
    h.Drag({0.3f, -2.2f});
    h.Release({0.3f, -2.2f});
    EXPECT_TRUE(Shown(next).empty()) << "hidden at the release that sends it back";
}

}  // namespace
}  // namespace ambrel::test
