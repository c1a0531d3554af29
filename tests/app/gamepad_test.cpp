// A controller plays through the keyboard's path: its presses become keys and focus steps
// (the whole game through SDL's virtual controller is in tests/sdl/pad_game_test.cpp).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/keyboard_play.h"
#include "tests/game/harness.h"

namespace ambrel::app {
namespace {

using test::Harness;
using P = eng::Pad;
using S = GameManager::States;

// Feeds pad presses to KeyboardPlay and checks what the game does with them. Each test goes
// through Frame, which sets the input, lets KeyboardPlay translate it and then steps the world, so
// a press acts within the frame that carries it. What a button does depends on the state: with no
// button focused the pad steers, turns and launches the group, with one focused it walks and
// presses buttons, and under a popup or an advert B goes back.
struct PadFixture : ::testing::Test {
    Harness h{9, false};
    KeyboardPlay keys;
    void Frame(std::initializer_list<P> down = {}) {
        auto& in = h.world->input();
        in.BeginFrame();
        in.pointerHeld = false;
        for (P p : down) in.padDown[static_cast<int>(p)] = true;
        keys.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    std::string Focused() {
        eng::Button* b = h.world->ui().Focused();
        // An empty name means nothing has the focus, so tests can compare against "" instead of
        // handling null.
        return b ? b->gameObject().name() : "";
    }
    // Walks the focus with the d-pad until the named button has it.
    bool FocusWithPad(const std::string& name) {
        // Presses before it looks, so even a button that already has the focus is stepped off
        // first; gives up after 30 presses.
        for (int i = 0; i < 30; ++i) {
            Frame({P::Down});
            if (Focused() == name) return true;
        }
        return false;
    }
};

TEST_F(PadFixture, AOnThePadLaunchesStraightUpAndXTurns) {
    h.LoadScene();
    eng::GameObject* g = h.SetNextGroup(1, {1, 2, 3, 4});
    ASSERT_TRUE(g);
    Frame({P::X});
    Frames(6);
    EXPECT_NEAR(g->eulerZ(), 300, 0.5);  // 60 degrees clockwise, as Space turns it
    Frame({P::Y});
    Frames(6);
    // Y turns the same way as X: 360 - 60 = 300 after the first press, 300 - 60 = 240 after the
    // second.
    EXPECT_NEAR(g->eulerZ(), 240, 0.5);
    Frame({P::A});
    Frames(14);
    EXPECT_TRUE(h.grid().Spawnable());
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_FALSE(h.grid().IsHexGridEmpty());
}

TEST_F(PadFixture, BSendsTheGroupBackAndIsBackOnPopups) {
    h.LoadScene();
    eng::GameObject* g = h.SetNextGroup(0, {1, 2, 3});
    // Takes the group off the pad first, so that B has something to send back.
    Frame({P::Right});
    Frames(12);
    Frame({P::B});
    Frames(20);
    auto* hg = g->GetComponent<HexGroup>();
    EXPECT_EQ(hg->Action(), HexGroup::Actions::None);
    EXPECT_NEAR(eng::Vec3::Distance(g->position(), hg->DefaultPos()), 0, 1e-4);
    EXPECT_TRUE(h.grid().IsHexGridEmpty());
    // On the pause popup B is Back: it resumes.
    Frame({P::Start});
    Frames(30);
    ASSERT_EQ(h.game().GameState(), S::Pause);
    Frame({P::B});
    EXPECT_TRUE(h.RunUntil([&] { return h.game().GameState() == S::Play; }, 600, "resume"));
}

TEST_F(PadFixture, WithAButtonFocusedLeftAndRightWalkTheButtonsAndAPressesIt) {
    h.LoadScene();
    eng::GameObject* g = h.SetNextGroup(0, {1, 2, 3});
    ASSERT_TRUE(FocusWithPad("PauseButton"));
    Frame({P::Left});
    EXPECT_NE(Focused(), "");
    EXPECT_NE(Focused(), "PauseButton");
    Frame({P::Right});
    EXPECT_EQ(Focused(), "PauseButton");
    // Time for a grab to show, had Left or Right also reached the group.
    Frames(12);
    auto* hg = g->GetComponent<HexGroup>();
    EXPECT_EQ(hg->Action(), HexGroup::Actions::None);  // the group stayed on the pad
    Frame({P::A});
    Frames(30);
    EXPECT_EQ(h.game().GameState(), S::Pause);
    EXPECT_TRUE(h.grid().IsHexGridEmpty());
}

TEST_F(PadFixture, BClosesAnAdvertAndNothingElseMovesUnderIt) {
    h.LoadScene();
    eng::GameObject* g = h.SetNextGroup(0, {1, 2, 3});
    h.fakeSdk.overlayShown = true;
    Frame({P::Left});
    Frame({P::A});
    Frames(12);
    auto* hg = g->GetComponent<HexGroup>();
    EXPECT_EQ(hg->Action(), HexGroup::Actions::None);
    EXPECT_FALSE(h.grid().Spawnable());
    // Done by hand because Frame would step the world after Drive, and the flag is to be read as
    // Drive leaves it.
    auto& in = h.world->input();
    in.BeginFrame();
    in.padDown[static_cast<int>(P::B)] = true;
    keys.Drive(*h.world);
    EXPECT_TRUE(in.backDown);  // what the advert's close reads
}

}  // namespace
}  // namespace ambrel::app
