// Controllers through SDL's game controller API: the button table, the stick's presses,
// and a virtual controller plugged in, pressed and pulled out under a running platform.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/sdl/pad_map.h"
#include "platform/sdl/sdl_platform.h"

namespace plat::sdl {
namespace {

using P = eng::Pad;

TEST(PadMap, ButtonsAreTheGamesNames) {
    struct Case {
        int button;
        std::optional<P> pad;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, P::Left},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, P::Right},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, P::Up},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, P::Down},
        {SDL_CONTROLLER_BUTTON_A, P::A},
        {SDL_CONTROLLER_BUTTON_B, P::B},
        {SDL_CONTROLLER_BUTTON_X, P::X},
        {SDL_CONTROLLER_BUTTON_Y, P::Y},
        {SDL_CONTROLLER_BUTTON_START, P::Start},
        {SDL_CONTROLLER_BUTTON_BACK, P::B},
        {SDL_CONTROLLER_BUTTON_GUIDE, std::nullopt},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, std::nullopt},
        {SDL_CONTROLLER_BUTTON_INVALID, std::nullopt},
        {SDL_CONTROLLER_BUTTON_MAX, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PadForButton(c.button), c.pad) << "button " << c.button;
}

TEST(PadMap, TheStickPressesOnceEachTimeItIsPushedOver) {
    StickPresses s;
    const int x = SDL_CONTROLLER_AXIS_LEFTX, y = SDL_CONTROLLER_AXIS_LEFTY;
    EXPECT_EQ(s.Axis(x, 9000), std::nullopt);  // short of half way
    EXPECT_EQ(s.Axis(x, 20000), P::Right);
    EXPECT_EQ(s.Axis(x, 32767), std::nullopt);  // still held over
    EXPECT_EQ(s.Axis(x, 12000), std::nullopt);  // eased back, not yet under a quarter
    EXPECT_EQ(s.Axis(x, 20000), std::nullopt);
    EXPECT_EQ(s.Axis(x, 2000), std::nullopt);  // back in the middle
    EXPECT_EQ(s.Axis(x, 17000), P::Right);
    EXPECT_EQ(s.Axis(x, -32768), P::Left);  // straight across
    EXPECT_EQ(s.Axis(y, -20000), P::Up);    // SDL's y grows downwards
    EXPECT_EQ(s.Axis(y, 0), std::nullopt);
    EXPECT_EQ(s.Axis(y, 30000), P::Down);
    EXPECT_EQ(s.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), std::nullopt);  // the right stick is not used
    EXPECT_EQ(s.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), std::nullopt);
}

TEST(PadPlatform, AVirtualControllerIsFoundPressedAndPulledOut) {
    Options o;
    o.headless = true;
    o.audio = false;
    std::string error;
    auto platform = Platform::Create(o, &error);
    ASSERT_TRUE(platform) << error;
    eng::InputState in;
    AppEvents ev;
    platform->PollEvents(in, ev);  // starts the controllers
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "no controller mapping for SDL's virtual joystick";
    SDL_Joystick* stick = SDL_JoystickOpen(index);  // our handle on its inputs
    ASSERT_TRUE(stick);
    platform->PollEvents(in, ev);  // plugged in while the game runs: opened
    auto pressAndPoll = [&](int button) {
        SDL_JoystickSetVirtualButton(stick, button, 1);
        platform->PollEvents(in, ev);
        bool any = in.AnyPadDown();
        SDL_JoystickSetVirtualButton(stick, button, 0);
        platform->PollEvents(in, ev);
        return any;
    };
    EXPECT_TRUE(pressAndPoll(SDL_CONTROLLER_BUTTON_A));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 1);
    platform->PollEvents(in, ev);
    EXPECT_TRUE(in.PadDown(P::Start));
    EXPECT_FALSE(in.PadDown(P::A));
    platform->PollEvents(in, ev);
    EXPECT_FALSE(in.PadDown(P::Start)) << "a held button went down once";
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_START, 0);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    platform->PollEvents(in, ev);
    EXPECT_TRUE(in.PadDown(P::Left));
    EXPECT_FALSE(pressAndPoll(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    // Pulled out and plugged in again: the platform lets go of it and takes the new one.
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    platform->PollEvents(in, ev);
    index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_TRUE(stick);
    platform->PollEvents(in, ev);
    EXPECT_TRUE(pressAndPoll(SDL_CONTROLLER_BUTTON_DPAD_DOWN));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    platform->PollEvents(in, ev);
}

}  // namespace
}  // namespace plat::sdl
