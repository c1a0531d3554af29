// Buttons click on press and release over the same button; what is drawn above blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
    eng::GameObject* MakeButton(const std::string& name, eng::Vec2 pos, int* clicks,
                                eng::GameObject* parent = nullptr) {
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
    MakeButton("A", {0, 0}, &a);  // canvas units; centre of the screen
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

// A hidden popup drawn ahead (so its images can be made before it opens) comes out as it
// will be drawn once shown, alone, and the screen under it keeps its clicks.
TEST_F(UiFixture, AHiddenPopupDrawsAsShownAndTakesNoClicks) {
    int under = 0, onPopup = 0;
    MakeButton("Under", {0, 0}, &under);
    auto* popup = world.CreateObject("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    auto* card = world.CreateObject("Card", popup);
    auto* rt = card->AddComponent<eng::RectTransform>();
    rt->sizeDelta = {400, 200};
    auto* text = card->AddComponent<eng::Text>();
    text->text = "Paused";
    text->fontSize = 60;
    auto* hiddenRow = world.CreateObject("Row", card);
    hiddenRow->AddComponent<eng::RectTransform>()->Stretch();
    hiddenRow->AddComponent<eng::Text>()->text = "not shown";
    hiddenRow->SetActive(false);
    MakeButton("Ok", {0, 0}, &onPopup, popup);
    popup->SetActive(false);

    eng::DrawList shown;
    popup->SetActive(true);
    eng::BuildDrawList(world, shown);
    popup->SetActive(false);
    eng::DrawList ahead;
    world.ui().DrawHidden(*popup, ahead);
    EXPECT_FALSE(popup->activeSelf());
    // The shown list has the button under it first; the rest is the popup's.
    ASSERT_EQ(shown.cmds.size(), ahead.cmds.size() + 1);
    for (size_t i = 0; i < ahead.cmds.size(); ++i) {
        const eng::DrawCmd &a = ahead.cmds[i], &b = shown.cmds[i + 1];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.text, b.text);
        EXPECT_FLOAT_EQ(a.fontPx, b.fontPx);
        EXPECT_FLOAT_EQ(a.rect.x, b.rect.x);
        EXPECT_FLOAT_EQ(a.rect.y, b.rect.y);
    }
    EXPECT_TRUE(
        std::any_of(ahead.cmds.begin(), ahead.cmds.end(), [](const eng::DrawCmd& c) { return c.text == "Paused"; }));

    eng::Vec2 c{270, 480};
    Press(c);
    Release(c);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(onPopup, 0);
}

// What a popup's opening shows (a row its OnEnable turns on) is set before it is drawn
// ahead, by OnDrawAhead on the popup's active objects, parents first; nothing of the
// opening itself runs, and what stays hidden is not asked.
struct Row : eng::Component {
    eng::GameObject* row = nullptr;  // turned on as the popup opens
    int awake = 0, enabled = 0, ahead = 0;
    void Awake() override { ++awake; }
    void OnEnable() override { ++enabled; }
    void OnDrawAhead() override {
        ++ahead;
        if (row) row->SetActive(true);
    }
};

TEST_F(UiFixture, AHiddenPopupTakesItsOpeningsLookBeforeItIsDrawnAhead) {
    auto* popup = world.CreateObject("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    auto* shows = popup->AddComponent<Row>();
    auto* row = world.CreateObject("Row", popup);
    row->AddComponent<eng::RectTransform>()->Stretch();
    row->AddComponent<eng::Text>()->text = "Install app";
    auto* inRow = row->AddComponent<Row>();  // on an object a parent's hook turns on
    auto* off = world.CreateObject("Off", popup);
    auto* hidden = off->AddComponent<Row>();
    off->SetActive(false);
    auto* disabled = popup->AddComponent<Row>();
    disabled->SetEnabled(false);
    row->SetActive(false);
    shows->row = row;
    popup->SetActive(false);
    for (Row* r : {shows, inRow}) r->awake = r->enabled = 0;

    eng::DrawList ahead;
    world.ui().DrawHidden(*popup, ahead);
    EXPECT_TRUE(std::any_of(ahead.cmds.begin(), ahead.cmds.end(),
                            [](const eng::DrawCmd& c) { return c.text == "Install app"; }));
    EXPECT_EQ(shows->ahead, 1);
    EXPECT_EQ(inRow->ahead, 1);
    EXPECT_EQ(hidden->ahead, 0);
    EXPECT_EQ(disabled->ahead, 0);
    EXPECT_EQ(shows->awake + shows->enabled + inRow->awake + inRow->enabled, 0);
    EXPECT_FALSE(popup->activeSelf());

    // The texts made ahead for every hidden popup take the same look.
    row->SetActive(false);
    eng::DrawList texts;
    world.ui().HiddenTexts(texts);
    EXPECT_TRUE(std::any_of(texts.cmds.begin(), texts.cmds.end(),
                            [](const eng::DrawCmd& c) { return c.text == "Install app"; }));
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

namespace {

// Curves are cut finely enough for the size they are drawn at: the middle of every chord
// stays within a quarter pixel of the true arc, from a badge to a full-screen disc.
TEST(Shapes, CurvesShowNoFacetsAtAnyDrawnSize) {
    struct Case {
        eng::Shape shape;
        float w, h, corner, pixelsPerUnit;
    } cases[] = {
        {eng::Shape::Circle, 20, 20, 0, 1},
        {eng::Shape::Circle, 300, 300, 0, 1},
        {eng::Shape::Circle, 2400, 2400, 0, 1},
        {eng::Shape::Circle, 2.1f, 2.1f, 0, 160},
        {eng::Shape::RoundRect, 660, 140, 70, 1},
        {eng::Shape::RoundRect, 900, 900, 450, 1},
        {eng::Shape::RoundRect, 1.0f, 0.5f, 0.2f, 900},
    };
    std::vector<eng::Vec2> pts;
    for (const Case& c : cases) {
        eng::ShapePoints(c.shape, c.w, c.h, c.corner, pts, c.pixelsPerUnit);
        float r = (c.shape == eng::Shape::Circle ? c.w * 0.5f : c.corner) * c.pixelsPerUnit;
        // A corner's arc centre, for the points on it; the sides between arcs are straight.
        auto arcCentre = [&](eng::Vec2 p) {
            float hw = c.w * 0.5f - (c.shape == eng::Shape::Circle ? c.w * 0.5f : c.corner);
            float hh = c.h * 0.5f - (c.shape == eng::Shape::Circle ? c.h * 0.5f : c.corner);
            return eng::Vec2{p.x < 0 ? -hw : hw, p.y < 0 ? -hh : hh};
        };
        for (size_t i = 0; i < pts.size(); ++i) {
            eng::Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            eng::Vec2 ca = arcCentre(a), cb = arcCentre(b);
            if (!(ca == cb)) continue;  // a straight side
            eng::Vec2 mid = (a + b) * 0.5f - ca;
            EXPECT_GE(mid.Length() * c.pixelsPerUnit, r - 0.26f) << static_cast<int>(c.shape) << " " << c.w << "x"
                                                                 << c.h << " at " << c.pixelsPerUnit << ", chord " << i;
        }
    }
}

}  // namespace

// The focus ring follows the control's shape: around a round button every point of the
// ring is as far from the centre as every other; around a rounded one it keeps to the
// rounded outline, not the box's corners.
TEST_F(UiFixture, TheFocusRingFollowsTheButtonsShape) {
    int clicks = 0;
    auto* round = MakeButton("Round", {0, 0}, &clicks);
    round->GetComponent<eng::RectTransform>()->sizeDelta = {200, 200};
    round->GetComponent<eng::Image>()->shape = eng::Shape::Circle;
    auto* pill = MakeButton("Pill", {0, -600}, &clicks);
    pill->GetComponent<eng::Image>()->shape = eng::Shape::RoundRect;
    pill->GetComponent<eng::Image>()->corner = 50;
    auto& ui = world.ui();
    struct Case {
        eng::GameObject* button;
        float corner;  // pixels, of the button's own outline
    } cases[] = {{round, 50}, {pill, 25}};
    for (const Case& c : cases) {
        ui.MoveFocus(1);
        ASSERT_TRUE(ui.Focused());
        while (&ui.Focused()->gameObject() != c.button) ui.MoveFocus(1);
        eng::DrawList without, with;
        ui.ClearFocus();
        eng::BuildDrawList(world, without);
        while (!ui.Focused() || &ui.Focused()->gameObject() != c.button) ui.MoveFocus(1);
        eng::BuildDrawList(world, with);
        eng::Rect r = ui.RectOf(*c.button);
        eng::Vec2 centre{r.x + r.w * 0.5f, 960 - (r.y + r.h * 0.5f)};
        float hw = r.w * 0.5f - c.corner, hh = r.h * 0.5f - c.corner;
        ASSERT_GT(with.vertices.size(), without.vertices.size()) << c.button->name();
        float nearest = 1e9f, farthest = 0;
        for (size_t i = without.vertices.size(); i < with.vertices.size(); ++i) {
            const eng::Vertex& v = with.vertices[i];
            if (v.color.a < 0.5f) continue;  // the feathered rims
            // Distance from the button's own rounded outline.
            float dx = std::max(std::fabs(v.x - centre.x) - hw, 0.0f),
                  dy = std::max(std::fabs(v.y - centre.y) - hh, 0.0f);
            float d = std::hypot(dx, dy) - c.corner;
            nearest = std::min(nearest, d);
            farthest = std::max(farthest, d);
        }
        EXPECT_GT(nearest, 0) << c.button->name() << ": the ring stays off the button";
        EXPECT_LT(farthest, 12) << c.button->name() << ": the ring keeps close to the outline all round";
    }
}

// A card marked as a layer is drawn where it rests, its growth and fade carried by the
// list's layer; flattened, the list is the one drawn as shown, command for command.
TEST_F(UiFixture, ALayerIsDrawnAtRestAndFlattensToThePictureAsShown) {
    auto* popup = world.CreateObject("Popup", canvas);
    popup->AddComponent<eng::RectTransform>()->Stretch();
    popup->AddComponent<eng::CanvasGroup>()->alpha = 0.5f;
    auto* card = world.CreateObject("Card", popup);
    auto* rt = card->AddComponent<eng::RectTransform>();
    rt->anchoredPosition = {0, 100};
    rt->sizeDelta = {600, 400};
    card->AddComponent<eng::Image>()->color = eng::Color(0.2f, 0.4f, 0.6f, 1);
    card->AddComponent<eng::LayerGroup>();
    auto* label = world.CreateObject("Label", card);
    label->AddComponent<eng::RectTransform>()->sizeDelta = {400, 100};
    label->AddComponent<eng::Text>()->text = "Paused";
    auto* after = world.CreateObject("After", popup);
    after->AddComponent<eng::RectTransform>()->sizeDelta = {300, 80};
    after->AddComponent<eng::Text>()->text = "below the card";
    card->SetLocalScale({0.8f, 0.8f, 1});

    eng::DrawList atRest, shown;
    eng::BuildDrawList(world, atRest, true);
    eng::BuildDrawList(world, shown);
    ASSERT_EQ(atRest.layers.size(), 1u);
    EXPECT_TRUE(shown.layers.empty());
    const eng::DrawLayer layer = atRest.layers[0];
    EXPECT_FLOAT_EQ(layer.scale, 0.8f);
    EXPECT_FLOAT_EQ(layer.alpha, 0.5f);
    // The card's own commands, its label among them, and not the popup's text after it.
    ASSERT_LT(layer.firstCmd, layer.endCmd);
    auto textAt = [&](const std::string& text) {
        for (size_t i = 0; i < atRest.cmds.size(); ++i)
            if (atRest.cmds[i].text == text) return i;
        return atRest.cmds.size();
    };
    EXPECT_GE(textAt("Paused"), layer.firstCmd);
    EXPECT_LT(textAt("Paused"), layer.endCmd);
    EXPECT_GE(textAt("below the card"), layer.endCmd);
    // At rest the card is drawn at full strength; the layer fades it.
    const eng::DrawCmd& fill = atRest.cmds[layer.firstCmd];
    ASSERT_EQ(fill.kind, eng::DrawCmd::Kind::Triangles);
    const eng::Vertex& corner = atRest.vertices[atRest.indices[fill.first]];
    EXPECT_FLOAT_EQ(corner.color.a, 1.0f);

    eng::FlattenLayers(atRest);
    EXPECT_TRUE(atRest.layers.empty());
    ASSERT_EQ(atRest.cmds.size(), shown.cmds.size());
    ASSERT_EQ(atRest.vertices.size(), shown.vertices.size());
    for (size_t i = 0; i < shown.vertices.size(); ++i) {
        EXPECT_NEAR(atRest.vertices[i].x, shown.vertices[i].x, 1e-3f) << i;
        EXPECT_NEAR(atRest.vertices[i].y, shown.vertices[i].y, 1e-3f) << i;
        EXPECT_NEAR(atRest.vertices[i].color.a, shown.vertices[i].color.a, 1e-5f) << i;
    }
    for (size_t i = 0; i < shown.cmds.size(); ++i) {
        const eng::DrawCmd &a = atRest.cmds[i], &b = shown.cmds[i];
        EXPECT_EQ(a.text, b.text);
        EXPECT_NEAR(a.fontPx, b.fontPx, 1e-3f) << a.text;
        EXPECT_NEAR(a.color.a, b.color.a, 1e-5f) << a.text;
        EXPECT_NEAR(a.rect.x, b.rect.x, 1e-3f) << a.text;
        EXPECT_NEAR(a.rect.y, b.rect.y, 1e-3f) << a.text;
        EXPECT_NEAR(a.rect.w, b.rect.w, 1e-3f) << a.text;
    }
}
