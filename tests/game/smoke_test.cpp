// A first move through the whole scene: offered, dragged, launched, landed.
#include <gtest/gtest.h>

#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

TEST(Scene, AFirstGroupIsOfferedOnThePadAndLandsAtTheTopOfItsColumn) {
    Harness h(7);
    ASSERT_TRUE(h.WaitForGroup());
    EXPECT_TRUE(h.grid().IsHexGridEmpty());
    eng::GameObject* group = h.SetNextGroup(0, {1, 2, 3});
    EXPECT_EQ(group->name(), "HexGroup3(Clone)");
    // Tile 0 over column 3: the line's tiles stand in columns 2, 3 and 4.
    h.DragAndRelease({3 * HexGridManager::xStep, 6.5f});
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.number(3, 14), 1);
    EXPECT_EQ(h.number(4, 15), 2);
    EXPECT_EQ(h.number(2, 15), 3);  // each tile rises in its own column
    EXPECT_NE(h.grid().nextHexGroup.get(), group);
}

}  // namespace
}  // namespace ambrel::test
