// Keys drive the same pointer path as a finger: grab, move over columns, launch, return.
#include <gtest/gtest.h>

#include "app/keyboard_play.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

using test::Harness;

struct KeyFixture : ::testing::Test {
    Harness h{9};
    KeyboardPlay keys;
    void Frame(std::initializer_list<eng::Key> down = {}) {
        auto& in = h.world->input();
        in.BeginFrame();
        in.pointerHeld = false;
        for (eng::Key k : down) in.keyDown[static_cast<int>(k)] = true;
        keys.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

TEST_F(KeyFixture, ArrowsMoveTheGroupAndEnterLaunchesIt) {
    ASSERT_TRUE(h.SetNextGroup(0, {1, 2, 3}));
    Frame({eng::Key::Left});  // grab and rise over the column left of the pad's
    Frames(12);
    Frame({eng::Key::Left});
    Frames(6);
    ASSERT_TRUE(h.world->FindWithTag("HexGroup"));
    Frame({eng::Key::Enter});
    Frames(2);
    EXPECT_TRUE(h.grid().Spawnable());  // launched through the control's own release
    ASSERT_TRUE(h.RunUntilIdle());
    // The pad sits over column 3; two steps left put tile 0 over column 1.
    EXPECT_EQ(h.number(1, 14), 1);
    EXPECT_EQ(h.number(2, 15), 2);
    EXPECT_EQ(h.number(0, 15), 3);
}

TEST_F(KeyFixture, KeysLeaveTheGameAloneWhileAnAdvertCoversIt) {
    eng::GameObject* g = h.SetNextGroup(0, {1, 2, 3});
    h.fakeSdk.overlayShown = true;
    Frame({eng::Key::Left});
    Frames(12);
    Frame({eng::Key::Space});
    Frame({eng::Key::Enter});
    Frames(12);
    auto* hg = g->GetComponent<HexGroup>();
    EXPECT_EQ(hg->Action(), HexGroup::Actions::None);
    EXPECT_NEAR(eng::Vec3::Distance(g->position(), hg->DefaultPos()), 0, 1e-4);
    EXPECT_NEAR(g->eulerZ(), 0, 0.5);
    EXPECT_FALSE(h.grid().Spawnable());
}

TEST_F(KeyFixture, SpaceTurnsAndEscapeSendsTheGroupBack) {
    eng::GameObject* g = h.SetNextGroup(1, {1, 2, 3, 4});
    Frame({eng::Key::Space});
    Frames(6);
    EXPECT_NEAR(g->eulerZ(), 300, 0.5);  // 60 degrees clockwise
    Frame({eng::Key::Right});
    Frames(12);
    Frame({eng::Key::Escape});
    Frames(20);
    EXPECT_FALSE(h.grid().Spawnable());
    auto* hg = g->GetComponent<HexGroup>();
    EXPECT_EQ(hg->Action(), HexGroup::Actions::None);
    EXPECT_NEAR(eng::Vec3::Distance(g->position(), hg->DefaultPos()), 0, 1e-4);
    EXPECT_TRUE(h.grid().IsHexGridEmpty());
}

}  // namespace
}  // namespace ambrel::app
