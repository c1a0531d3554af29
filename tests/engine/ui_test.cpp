// Buttons click on press and release over the same button; what is drawn above blocks.
#include <gtest/gtest.h>

#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "platform/headless/headless.h"

namespace {

struct UiFixture : ::testing::Test {
    plat::MemorySettings settings;
    eng::World world{eng::WorldServices{&settings}};
    eng::GameObject* canvas = nullptr;
    void SetUp() override {
        world.SetScreenSize(540, 960);
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<eng::Canvas>();
    }
    eng::GameObject* MakeButton(const std::string& name, eng::Vec2 pos, int* clicks, eng::GameObject* parent = nullptr) {
        auto* o = world.CreateObject(name, parent ? parent : canvas);
        auto* rt = o->AddComponent<eng::RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = {200, 100};
        o->AddComponent<eng::Image>();
        o->AddComponent<eng::Button>()->onClick = [clicks] { ++*clicks; };
        return o;
    }
    void Press(eng::Vec2 p) { Pointer(p, true, false); }
    void Release(eng::Vec2 p) { Pointer(p, false, true); }
    void Pointer(eng::Vec2 p, bool down, bool up, bool cancelled = false) {
        auto& in = world.input();
        in.BeginFrame();
        in.pointer = p;
        in.pointerDown = down;
        in.pointerUp = up;
        in.pointerCancelled = cancelled;
        in.pointerHeld = down;
        world.Frame(1.0 / 60);
    }
};

TEST_F(UiFixture, ClickNeedsPressAndReleaseOnTheSameButton) {
    int a = 0, b = 0;
    MakeButton("A", {0, 0}, &a);       // canvas units; centre of the screen
    MakeButton("B", {0, 300}, &b);
    eng::Vec2 centreA{270, 480}, centreB{270, 480 + 300 * 0.5f};
    Press(centreA);
    Release(centreA);
    EXPECT_EQ(a, 1);
    Press(centreA);
    Release(centreB);  // slid off
    Press(centreB);
    Release({10, 10});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    eng::Rect r = world.ui().RectOf(*world.Find("A"));
    EXPECT_FLOAT_EQ(r.w, 100);  // 200 canvas units at half scale
    EXPECT_FLOAT_EQ(r.x, 220);
    // A release the system made (a gesture took the pointer) clicks nothing.
    Press(centreA);
    Pointer(centreA, false, true, true);
    EXPECT_EQ(a, 1);
}

TEST_F(UiFixture, APopupAboveBlocksAndDisabledButtonsDoNotClick) {
    int under = 0, onPopup = 0;
    auto* btn = MakeButton("Under", {0, 0}, &under);
    auto* popup = world.CreateObject("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    popup->AddComponent<eng::Image>()->color = {0, 0, 0, 0.5f};
    MakeButton("Ok", {0, -400}, &onPopup, popup);
    eng::Vec2 c{270, 480};
    Press(c);
    Release(c);
    EXPECT_EQ(under, 0);
    popup->SetActive(false);
    Press(c);
    Release(c);
    EXPECT_EQ(under, 1);
    btn->GetComponent<eng::Button>()->interactable = false;
    Press(c);
    Release(c);
    EXPECT_EQ(under, 1);
}

TEST_F(UiFixture, CanvasGroupAlphaAndScaleReachTheDrawList) {
    auto* panel = world.CreateObject("Panel", canvas);
    auto* rt = panel->AddComponent<eng::RectTransform>();
    rt->sizeDelta = {400, 400};
    panel->AddComponent<eng::CanvasGroup>()->alpha = 0.5f;
    auto* label = world.CreateObject("Label", panel);
    label->AddComponent<eng::RectTransform>()->Stretch();
    auto* text = label->AddComponent<eng::Text>();
    text->text = "COMBO!";
    text->fontSize = 80;
    panel->SetLocalScale({0.5f, 0.5f, 1});
    eng::DrawList list;
    eng::BuildDrawList(world, list);
    ASSERT_EQ(list.cmds.size(), 1u);
    const auto& cmd = list.cmds[0];
    EXPECT_EQ(cmd.kind, eng::DrawCmd::Kind::Text);
    EXPECT_FLOAT_EQ(cmd.color.a, 0.5f);
    EXPECT_FLOAT_EQ(cmd.fontPx, 80 * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(cmd.rect.w, 100);  // 400 units, half scale canvas, half scale panel
    EXPECT_FLOAT_EQ(cmd.rect.x, 220);
}

}  // namespace

// Keyboard focus walks the buttons a click could reach, in reading order, and presses
// the focused one in the next input pass.
TEST_F(UiFixture, FocusWalksReachableButtonsInReadingOrder) {
    int top = 0, left = 0, right = 0, popupClicks = 0;
    MakeButton("Left", {-250, 0}, &left);
    MakeButton("Right", {250, 0}, &right);
    MakeButton("Top", {0, 400}, &top);
    auto& ui = world.ui();
    auto focusedName = [&] { return ui.Focused() ? ui.Focused()->gameObject().name() : std::string("none"); };
    EXPECT_EQ(focusedName(), "none");
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Top");
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Left");
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Right");
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Top");  // wraps
    ui.MoveFocus(-1);
    EXPECT_EQ(focusedName(), "Right");
    EXPECT_TRUE(ui.PressFocused());
    EXPECT_EQ(right, 0);  // pressed in the frame's input pass, not at once
    world.Frame(1.0 / 60);
    EXPECT_EQ(right, 1);

    // A popup that blocks the screen: only its own button can be focused.
    auto* popup = world.CreateObject("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    popup->AddComponent<eng::Image>()->color = eng::Color(0, 0, 0, 0.5f);
    MakeButton("Ok", {0, -300}, &popupClicks, popup);
    EXPECT_EQ(focusedName(), "none");  // the focused button is now out of reach
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Ok");
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Ok");

    // A disabled button is skipped; a pointer press clears the focus.
    popup->SetActive(false);
    world.Find("Top")->GetComponent<eng::Button>()->interactable = false;
    ui.MoveFocus(1);
    EXPECT_EQ(focusedName(), "Left");
    Press({5, 5});
    EXPECT_EQ(focusedName(), "none");
    EXPECT_FALSE(ui.PressFocused());
}
