// The whole game driven by SDL's virtual controller: its buttons go through the platform's
// events, the controller play and the scene, from the home screen to a launch, a pause and
// the resume.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/keyboard_play.h"
#include "platform/sdl/sdl_platform.h"
#include "tests/game/harness.h"

namespace plat::sdl {
namespace {

using ambrel::test::Harness;
using S = ambrel::GameManager::States;

class VirtualPadGame : public ::testing::Test {
protected:
    void SetUp() override {
        Options o;
        o.headless = true;
        o.audio = false;
        std::string error;
        platform = Platform::Create(o, &error);
        ASSERT_TRUE(platform) << error;
        h.LoadScene(Harness::Begin::AsLaunched);
        Frame();  // the platform starts its controllers
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_TRUE(stick);
        Frame();  // plugged in while the game runs
    }
    void TearDown() override {
        if (stick) SDL_JoystickClose(stick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    // One frame as the game runs it: the platform's events, then the controller play.
    void Frame() {
        platform->PollEvents(h.world->input(), events);
        keys.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Press(SDL_GameControllerButton b, int framesAfter = 6) {
        SDL_JoystickSetVirtualButton(stick, b, 1);
        Frame();
        SDL_JoystickSetVirtualButton(stick, b, 0);
        Frames(framesAfter);
    }
    std::string Focused() {
        eng::Button* b = h.world->ui().Focused();
        return b ? b->gameObject().name() : "";
    }
    bool Until(const std::function<bool()>& cond, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (cond()) return true;
            Frame();
        }
        return cond();
    }

    Harness h{9, false};
    std::unique_ptr<Platform> platform;
    AppEvents events;
    ambrel::app::KeyboardPlay keys;
    int index = -1;
    SDL_Joystick* stick = nullptr;
};

TEST_F(VirtualPadGame, HomePlayLaunchPauseAndResume) {
    ASSERT_EQ(h.game().GameState(), S::Start);
    // The home screen has no group to move: the d-pad walks its buttons, A presses one.
    for (int i = 0; i < 30 && Focused() != "PlayButton"; ++i) Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    ASSERT_EQ(Focused(), "PlayButton");
    Press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(Until([&] { return h.game().GameState() == S::Play; }));
    ASSERT_TRUE(h.RunUntilIdle());
    ASSERT_TRUE(h.SetNextGroup(0, {1, 2, 3}));
    // The stick left twice, then A: the group goes up two columns left of the pad's.
    for (int i = 0; i < 2; ++i) {
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
        Frame();
        SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
        Frames(12);
    }
    Press(SDL_CONTROLLER_BUTTON_A, 2);
    EXPECT_TRUE(h.grid().Spawnable());
    ASSERT_TRUE(h.RunUntilIdle());
    EXPECT_EQ(h.number(1, 14), 1);
    EXPECT_EQ(h.number(2, 15), 2);
    EXPECT_EQ(h.number(0, 15), 3);

    Press(SDL_CONTROLLER_BUTTON_START, 30);
    EXPECT_EQ(h.game().GameState(), S::Pause);
    EXPECT_TRUE(h.Shown("PausePanel"));
    const std::string board = h.BoardText();
    Press(SDL_CONTROLLER_BUTTON_A, 30);  // nothing focused on the popup: A does not play under it
    EXPECT_EQ(h.BoardText(), board);
    EXPECT_EQ(h.game().GameState(), S::Pause);
    Press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(Until([&] { return h.game().GameState() == S::Play; }));
}

}  // namespace
}  // namespace plat::sdl
