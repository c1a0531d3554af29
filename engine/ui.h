// The UI canvas: layout rectangles, images, texts, buttons, toggles, canvas groups and
// a vertical layout. UI objects live in screen pixels (origin bottom left); the canvas
// scales its reference resolution to the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/render.h"

namespace eng {

class World;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, screen pixels
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    // Off: the reference fits inside the screen. On: the scale follows the screen's width
    // (match 0), its height (match 1) or a blend of the two in between.
    bool matchWidthOrHeight = false;
    float match = 0;
    float scaleFactor = 1;  // screen pixels per canvas unit, set by the layout pass
};

// Places its object inside the parent's rectangle. Objects without one are placed by
// their position alone (flying coins, banners) and take their size from their graphic.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;     // canvas units
    Vec2 sizeDelta{100, 100};  // canvas units
    Rect rect;                 // result of the last layout pass, screen pixels

    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Stretches over the whole parent.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Its object and everything under it are one DrawLayer of the draw list: they move, scale
// and fade together (a popup's card).
class LayerGroup : public Component {};

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    Vec2 size{100, 100};  // canvas units, used when the object has no RectTransform
};

class Image : public Graphic {
public:
    Shape shape = Shape::Rect;
    float corner = 0;  // RoundRect corner radius, canvas units
    std::string icon;  // Shape::Icon
    bool preserveAspect = true;
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 48;  // canvas units
    bool bold = true;
    bool display = false;  // the rounded display face: the wordmark, scores, titles
    HAlign halign = HAlign::Center;
    VAlign valign = VAlign::Middle;
    // A drop shadow (canvas units of offset); it fades with the text's own alpha.
    Color shadow{0, 0, 0, 0};
    Vec2 shadowOffset{4, -4};
};

class Button : public Component {
public:
    std::function<void()> onClick;
    bool interactable = true;
    Color disabledTint{0.55f, 0.55f, 0.55f, 0.6f};
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    bool pressed() const { return pressed_; }
    // What a click does (also used by tests that click by name).
    void Click() {
        if (interactable && onClick) onClick();
    }

private:
    friend class UiSystem;
    bool pressed_ = false;
};

class Toggle : public Component {
public:
    bool isOn = true;
    GameObject* graphic = nullptr;  // shown while on
    std::function<void(bool)> onValueChanged;
    bool interactable = true;
    void SetIsOn(bool on, bool notify = true);
    void Start() override { SetIsOn(isOn, false); }
};

class VerticalLayout : public Component {
public:
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    float spacing = 0;
};

class UiSystem {
public:
    explicit UiSystem(World& w) : world_(w) {}
    // Lays the canvas out and turns this frame's pointer edges into clicks.
    void ProcessInput();
    // Lays out every canvas (rectangles, positions, scale factor).
    void Layout();
    // Appends the canvas to the list in hierarchy order.
    void Draw(DrawList& list);
    // Appends what o (a child of the canvas, usually hidden) draws when shown, laid out
    // as it would be then (its components' OnDrawAhead first); nothing else is drawn, and
    // hit targets stay as they were. A renderer can make its text and icons before it opens.
    void DrawHidden(GameObject& o, DrawList& list);
    // The text commands of the canvas's hidden panels (the popups), as they show once
    // open and at rest, rectangles left empty: what a renderer can make before they open.
    void HiddenTexts(DrawList& list);
    // The rectangle a graphic occupies on screen (after Layout).
    Rect RectOf(const GameObject& o) const;
    // The button under a screen point, if any, honouring what blocks the pointer.
    Button* ButtonAt(Vec2 screen);

    // Keyboard focus, over the buttons a click could reach now (so the topmost popup's
    // alone), in reading order. A pointer press clears it.
    void MoveFocus(int step);  // +1 the next button, -1 the one before
    Button* Focused();         // null when none, or when the focused one is out of reach
    // Clicks the focused button in this frame's input pass; false when none is focused.
    bool PressFocused();
    // Focuses this button if a click could reach it now; false (focus unchanged) if not.
    bool Focus(Button& b);
    void ClearFocus() { focused_.reset(); }
    // The buttons a click could reach now, in reading order (what focus walks over).
    std::vector<Button*> ReachableButtons() { return Reachable(); }
    float scaleFactor() const { return scale_; }

private:
    struct Hit {
        Rect rect;
        GameObject* obj;
    };
    // Calls OnDrawAhead over o's subtree.
    void ShowLookAhead(GameObject& o);
    void LayoutObject(GameObject* o, const Rect& parentRect);
    void DrawObject(GameObject* o, DrawList& list, float alpha);
    void CollectHits(GameObject* o, bool blocks, bool interactable);
    std::vector<Button*> Reachable();
    void DrawFocus(DrawList& list);
    Canvas* FindCanvas() const;

    World& world_;
    float scale_ = 1;
    std::vector<Hit> hits_;  // raycast targets in drawing order
    std::vector<bool> hitInteractable_;
    ObjRef pressedButton_;
    ObjRef pressedToggle_;
    ObjRef focused_;
    bool pressFocused_ = false;
    GameObject* hidden_ = nullptr;  // laid out and drawn as if shown (DrawHidden)
};

}  // namespace eng
