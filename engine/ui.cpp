/*
 * Lays out the canvas tree, turns pointer and focus input into clicks, and writes the draw
 * commands. Layout derives each rectangle from its parent's, in pixels with y upwards, and fills
 * hits_ in drawing order with hitInteractable_ matching it entry by entry. Hit tests read both
 * lists from the end, so they hold for the tree as the last Layout saw it. Draw walks the tree in
 * the same order, uses the rectangles Layout left and flips them to y downwards. While hidden_ is
 * set, both walks treat that one inactive object as active.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"

namespace eng {

// Does not compare with the old value: setting the same state again still calls the handler when
// notify is true.
void Toggle::SetIsOn(bool on, bool notify) {
    isOn = on;
    if (graphic) graphic->SetActive(on);
    if (notify && onValueChanged) onValueChanged(on);
}

namespace {
// Light enough (WCAG relative luminance) for a dark shadow to help it.
bool LightInk(Color c) {
    // Undoes the sRGB curve before the channels are weighted. A grey of 0.5 comes to about 0.21
    // and fails the test, one of 0.8 to about 0.60 and passes.
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b) >= 0.5f;
}

// Display transform: shown = raw * s + t (UI scale animations scale whole subtrees).
struct Xf {
    float s = 1;
    Vec2 t;
    Rect Apply(const Rect& r) const { return {r.x * s + t.x, r.y * s + t.y, r.w * s, r.h * s}; }
};

struct LayoutCtx {
    float scale;
    std::vector<std::pair<Rect, GameObject*>>* hits;
    std::vector<bool>* inter;
};

// Returns the rectangle before any display scaling. Anchors pick a span of the parent and
// sizeDelta is added to it: in a parent 1000 wide at scale 1, anchors 0 and 1 with sizeDelta -40
// give 960, while both anchors at 0.5 with sizeDelta 200 give 200. With pivot 0.5 and
// anchoredPosition 100 the latter puts the pivot at 600 and the rectangle from 500 to 700.
Rect OwnRect(GameObject* o, float scale, const Rect& parentRect, bool* hasRect) {
    if (auto* rt = o->GetComponent<RectTransform>()) {
        float ax0 = parentRect.x + parentRect.w * rt->anchorMin.x;
        float ax1 = parentRect.x + parentRect.w * rt->anchorMax.x;
        float ay0 = parentRect.y + parentRect.h * rt->anchorMin.y;
        float ay1 = parentRect.y + parentRect.h * rt->anchorMax.y;
        float w = (ax1 - ax0) + rt->sizeDelta.x * scale;
        float h = (ay1 - ay0) + rt->sizeDelta.y * scale;
        Vec2 ref{ax0 + (ax1 - ax0) * rt->pivot.x, ay0 + (ay1 - ay0) * rt->pivot.y};
        Vec2 p = ref + rt->anchoredPosition * scale;
        rt->rect = {p.x - w * rt->pivot.x, p.y - h * rt->pivot.y, w, h};
        // The object's position follows its layout; children placed by position move with it.
        o->SetPosition({p.x, p.y, 0});
        *hasRect = true;
        return rt->rect;
    }
    *hasRect = false;
    // Without a RectTransform the parent's rectangle plays no part: the object stays where it is,
    // and the rectangle is centred on it with the Graphic's size, or empty without one.
    Vec3 p = o->position();
    Vec2 size{0, 0};
    if (auto* g = o->GetComponent<Graphic>()) size = g->size * scale;
    return {p.x - size.x * 0.5f, p.y - size.y * 0.5f, size.x, size.y};
}
}  // namespace

// Looks at the roots only, and the first active one with a Canvas wins.
Canvas* UiSystem::FindCanvas() const {
    for (auto* r : world_.roots())
        if (r->activeSelf())
            if (auto* c = r->GetComponent<Canvas>()) return c;
    return nullptr;
}

void UiSystem::Layout() {
    // Cleared before the canvas check, so without a canvas no old target can still be hit.
    hits_.clear();
    hitInteractable_.clear();
    Canvas* canvas = FindCanvas();
    if (!canvas) return;
    float sw = static_cast<float>(world_.camera().screenWidth), sh = static_cast<float>(world_.camera().screenHeight);
    float byWidth = sw / canvas->referenceResolution.x, byHeight = sh / canvas->referenceResolution.y;
    if (canvas->matchWidthOrHeight) {
        float m = std::clamp(canvas->match, 0.0f, 1.0f);
        // Blends the ratios by their logarithms, so doubling one and halving the other cancel out
        // at 0.5. Ratios of 2 and 1 with match 0.5 give about 1.41; match 0 takes the width's
        // ratio, 1 the height's.
        scale_ = std::exp(std::log(byWidth) * (1 - m) + std::log(byHeight) * m);
    } else {
        // The smaller ratio keeps the whole reference area on the screen.
        scale_ = std::min(byWidth, byHeight);
    }
    canvas->scaleFactor = scale_;
    GameObject* root = &canvas->gameObject();
    root->SetPosition({0, 0, 0});
    Rect screen{0, 0, sw, sh};
    LayoutObject(root, screen);
}

// Lays out o's children inside r (o's raw rectangle), collecting raycast targets with
// their displayed rectangles.
void UiSystem::LayoutObject(GameObject* o, const Rect& r) {
    struct Frame {
        GameObject* o;
        Rect raw;
        Xf xf;
        bool blocks, inter;
    };
    // Depth first in hierarchy (drawing) order.
    std::vector<Frame> stack;
    auto pushChildren = [&](const Frame& f) {
        GameObject* g = f.o;
        // Vertical layout stacks the children from the top.
        if (auto* vl = g->GetComponent<VerticalLayout>()) {
            // Writes the children's anchors and offsets before they are pushed, since OwnRect
            // reads them when each child is popped. With top padding 10, spacing 5 and heights 40
            // and 30, the children start at -10 and -55. A child without a RectTransform takes no
            // room in the stack.
            float cursor = vl->paddingTop;
            for (auto* c : g->children()) {
                if (!c->activeSelf() && c != hidden_) continue;
                auto* rt = c->GetComponent<RectTransform>();
                if (!rt) continue;
                rt->anchorMin = {0, 1};
                rt->anchorMax = {1, 1};
                rt->pivot = {0.5f, 1};
                rt->anchoredPosition = {(vl->paddingLeft - vl->paddingRight) * 0.5f, -cursor};
                rt->sizeDelta.x = -(vl->paddingLeft + vl->paddingRight);
                cursor += rt->sizeDelta.y + vl->spacing;
            }
        }
        // Pushed last to first, so the first child is popped first and later siblings land further
        // back in hits_, on top of earlier ones.
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) {
            GameObject* c = *it;
            if (!c->activeSelf() && c != hidden_) continue;
            stack.push_back({c, f.raw, f.xf, f.blocks, f.inter});
        }
    };
    // The root itself never goes on the stack, so its own scale, CanvasGroup and Graphic have no
    // effect here; Draw starts at its children too.
    Frame rootFrame{o, r, Xf{}, true, true};
    pushChildren(rootFrame);
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        bool hasRect;
        // Has to come before the position is read below, because OwnRect moves an object with a
        // RectTransform to its new pivot.
        Rect raw = OwnRect(f.o, scale_, f.raw, &hasRect);
        // Scale about the pivot (the object's position).
        Vec3 k = f.o->localScale();
        Vec2 pivot = f.o->position().xy();
        Xf xf;
        xf.s = f.xf.s * k.x;
        // Chosen so that the pivot stays where the parent's transform shows it. With an unscaled
        // parent, pivot 100 and scale 0.5, s is 0.5 and t is 50: point 100 stays at 100 and point
        // 200 shows at 150. Children get the raw rectangle and this transform separately, so the
        // scale is not applied to them twice.
        xf.t = pivot * f.xf.s - pivot * (f.xf.s * k.x) + f.xf.t;
        bool blocks = f.blocks, inter = f.inter;
        // Both flags are combined with the parent's, so a group can switch its subtree off but not
        // back on inside a parent that is off.
        if (auto* cg = f.o->GetComponent<CanvasGroup>()) {
            blocks = blocks && cg->blocksRaycasts;
            inter = inter && cg->interactable;
        }
        if (auto* g = f.o->GetComponent<Graphic>(); g && g->enabled()) {
            Rect shown = xf.Apply(raw);
            // Stored in reference units, from the raw rectangle, so a scale animation does not
            // change it.
            g->size = hasRect ? Vec2{raw.w / scale_, raw.h / scale_} : g->size;
            if (g->raycastTarget && blocks) {
                // A target that is not interactable is still recorded, so that it covers what lies
                // beneath it. The two lists must grow together, as they share an index.
                hits_.push_back({shown, f.o});
                hitInteractable_.push_back(inter);
            }
        }
        Frame next{f.o, raw, xf, blocks, inter};
        pushChildren(next);
    }
}

// Gives the raw rectangle, without the display scaling of the object or its parents; with a
// RectTransform it is the one the last Layout stored.
Rect UiSystem::RectOf(const GameObject& o) const {
    if (auto* rt = o.GetComponent<RectTransform>()) return rt->rect;
    Vec3 p = o.position();
    Vec2 size;
    if (auto* g = o.GetComponent<Graphic>()) size = g->size * scale_;
    return {p.x - size.x * 0.5f, p.y - size.y * 0.5f, size.x, size.y};
}

// The topmost target containing the point decides alone. If it is not interactable or belongs to
// no Button, the answer is null, even with a button underneath.
Button* UiSystem::ButtonAt(Vec2 p) {
    for (size_t i = hits_.size(); i-- > 0;) {
        if (!hits_[i].rect.Contains(p)) continue;
        if (!hitInteractable_[i]) return nullptr;
        return hits_[i].obj->GetComponentInParent<Button>();
    }
    return nullptr;
}

// Runs Layout first, so callers get fresh hit targets as well. A button counts when the centre of
// one of its targets leads back to it, so one covered only at its edge stays in the list, and one
// with several targets is listed once.
std::vector<Button*> UiSystem::Reachable() {
    Layout();
    std::vector<Button*> out;
    for (size_t i = 0; i < hits_.size(); ++i) {
        Button* b = hits_[i].obj->GetComponentInParent<Button>();
        if (!b || !b->interactable || !hitInteractable_[i]) continue;
        // Something above it would take the click.
        if (ButtonAt(hits_[i].rect.Center()) != b) continue;
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    // Reading order: rows from the top, then left to right. Rows are a tenth of a button
    // apart, so a row of slightly uneven buttons reads as one.
    auto key = [this](Button* b) {
        // The row is negated because y points up and the sort is ascending. Centres at y 398 and
        // 410 both round to row 10 and are ordered by x; one at 430 is in row 11 and comes before
        // them.
        Rect r = RectOf(b->gameObject());
        return std::pair<float, float>{-std::round(r.Center().y / 40.0f), r.Center().x};
    };
    std::stable_sort(out.begin(), out.end(), [&](Button* a, Button* b) { return key(a) < key(b); });
    return out;
}

void UiSystem::MoveFocus(int step) {
    std::vector<Button*> all = Reachable();
    if (all.empty()) {
        focused_.reset();
        return;
    }
    Button* current = focused_ ? focused_->GetComponent<Button>() : nullptr;
    auto it = std::find(all.begin(), all.end(), current);
    int n = static_cast<int>(all.size());
    // Adding n before the second remainder keeps the index from going negative: from 0 with step
    // -1 and three buttons it is 2. When the current button is not in the list, a forward step
    // starts at the first and a backward step at the last.
    int i = it == all.end() ? (step > 0 ? 0 : n - 1) : ((static_cast<int>(it - all.begin()) + step) % n + n) % n;
    focused_ = ObjRef(&all[static_cast<size_t>(i)]->gameObject());
}

// Checks the focus anew at each call and drops it once the button is gone from Reachable, for
// instance when something covers it. It therefore costs a full Layout and can change focused_.
Button* UiSystem::Focused() {
    if (!focused_) return nullptr;
    Button* b = focused_->GetComponent<Button>();
    std::vector<Button*> all = Reachable();
    if (std::find(all.begin(), all.end(), b) == all.end()) {
        focused_.reset();
        return nullptr;
    }
    return b;
}

// A button that cannot be reached is refused, and the earlier focus stays as it was.
bool UiSystem::Focus(Button& b) {
    std::vector<Button*> all = Reachable();
    if (std::find(all.begin(), all.end(), &b) == all.end()) return false;
    focused_ = ObjRef(&b.gameObject());
    return true;
}

bool UiSystem::PressFocused() {
    if (!Focused()) return false;
    // Only noted here; the click itself happens in the next ProcessInput.
    pressFocused_ = true;
    return true;
}

void UiSystem::ProcessInput() {
    const InputState& in = world_.input();
    if (pressFocused_) {
        // Cleared before the click, so a press asked for by the click's handler is kept for the
        // next call. The focus is looked up again, since the button may have been covered in the
        // meantime.
        pressFocused_ = false;
        if (Button* b = Focused()) b->Click();
    }
    if (in.pointerDown) focused_.reset();
    if (!in.pointerDown && !in.pointerUp) return;
    // Comes after the focused click, whose handler may have changed the tree, so the pointer is
    // tested against the current screen.
    Layout();
    auto toggleAt = [&](Vec2 p) -> Toggle* {
        for (size_t i = hits_.size(); i-- > 0;) {
            if (!hits_[i].rect.Contains(p)) continue;
            if (!hitInteractable_[i]) return nullptr;
            return hits_[i].obj->GetComponentInParent<Toggle>();
        }
        return nullptr;
    };
    // Down is handled before up, so a tap with both in one call still clicks. A toggle is looked
    // for only when no button is at the point.
    if (in.pointerDown) {
        Button* b = ButtonAt(in.pointer);
        pressedButton_ = b ? ObjRef(&b->gameObject()) : ObjRef();
        if (b) b->pressed_ = true;
        pressedToggle_ = nullptr;
        if (!b)
            if (Toggle* t = toggleAt(in.pointer)) pressedToggle_ = ObjRef(&t->gameObject());
    }
    if (in.pointerUp) {
        // A click needs the release to hit the same button as the press. The pressed look ends in
        // any case, also when the pointer was cancelled or has moved away.
        if (pressedButton_) {
            Button* pressed = pressedButton_->GetComponent<Button>();
            pressed->pressed_ = false;
            if (!in.pointerCancelled && ButtonAt(in.pointer) == pressed) pressed->Click();
        } else if (pressedToggle_) {
            Toggle* t = pressedToggle_->GetComponent<Toggle>();
            if (!in.pointerCancelled && toggleAt(in.pointer) == t && t->interactable) t->SetIsOn(!t->isOn);
        }
        pressedButton_.reset();
        pressedToggle_.reset();
    }
}

// Relies on a Layout done beforehand for the rectangles, the positions and scale_, and appends to
// the list without clearing it.
void UiSystem::Draw(DrawList& list) {
    Canvas* canvas = FindCanvas();
    if (!canvas) return;
    float H = static_cast<float>(world_.camera().screenHeight);
    // With H 1000, a rectangle at y 100 and 50 high gets its top edge at 850.
    auto toTopLeft = [&](const Rect& r) { return RectPx{r.x, H - (r.y + r.h), r.w, r.h}; };
    std::vector<Vec2> pts;
    std::vector<Vec2> scratch;
    struct Frame {
        GameObject* o;
        Xf xf;
        float alpha;
        bool drawn;  // not only walked through on the way to the hidden one
    };
    std::vector<Frame> stack;
    GameObject* root = &canvas->gameObject();
    // With a hidden object set, only that child of the canvas starts as drawn; the flag passes
    // down unchanged, so the other subtrees add no commands.
    for (auto it = root->children().rbegin(); it != root->children().rend(); ++it)
        if ((*it)->activeSelf() || *it == hidden_) stack.push_back({*it, Xf{}, 1, !hidden_ || *it == hidden_});
    // The open layer (LayerGroup) ends where the walk leaves its subtree.
    DrawLayer layer;
    size_t layerDepth = 0;
    bool layerOpen = false;
    auto closeLayer = [&] {
        layerOpen = false;
        layer.endCmd = static_cast<uint32_t>(list.cmds.size());
        list.joinFrom = list.cmds.size();
        if (layer.endCmd > layer.firstCmd) list.layers.push_back(layer);
    };
    while (!stack.empty()) {
        // layerDepth is the stack size just after the layer's object was popped. Anything above it
        // belongs to the layer's subtree, so being back at that size means the subtree is
        // finished. The check must come before the next pop.
        if (layerOpen && stack.size() <= layerDepth) closeLayer();
        Frame f = stack.back();
        stack.pop_back();
        GameObject* o = f.o;
        Vec3 k = o->localScale();
        Vec2 pivot = o->position().xy();
        Xf xf;
        xf.s = f.xf.s * k.x;
        xf.t = pivot * f.xf.s - pivot * (f.xf.s * k.x) + f.xf.t;
        float alpha = f.alpha;
        if (auto* cg = o->GetComponent<CanvasGroup>()) alpha *= cg->alpha;
        // Layers do not nest: a LayerGroup inside an open layer is drawn like any other object,
        // with its scale and alpha in its commands.
        if (f.drawn && !layerOpen && alpha > 0.001f && std::fabs(k.x) > 1e-4f && o->GetComponent<LayerGroup>()) {
            // Drawn where it rests (its own scale 1) at full strength; the layer says how it
            // is shown: its scale about its pivot, in the list's top-left pixels, and its alpha.
            Vec2 t = xf.t - f.xf.t * k.x;
            layer = {};
            layer.firstCmd = static_cast<uint32_t>(list.cmds.size());
            layer.scale = k.x;
            layer.dx = t.x;
            // The layer maps a resting y to scale * y + dy, with y from the top. With H 1000, an
            // unscaled parent, scale 0.5 and a pivot 400 from the bottom, t.y is 200 and dy 300;
            // the pivot, 600 from the top, stays at 600.
            layer.dy = H * (1 - k.x) - t.y;
            layer.alpha = alpha;
            layerDepth = stack.size();
            layerOpen = true;
            list.joinFrom = list.cmds.size();
            // The layer now carries this object's scale and the alpha gathered so far, so its
            // commands must leave both out or they would count twice.
            xf = f.xf;
            alpha = 1;
        }
        if (f.drawn && alpha > 0.001f && std::fabs(xf.s) > 1e-4f) {
            Rect shown = xf.Apply(RectOf(*o));
            if (auto* img = o->GetComponent<Image>(); img && img->enabled()) {
                Color c = img->color;
                // Only a Button on the same object tints the image, and the disabled tint goes
                // before the pressed one.
                if (auto* b = o->GetComponent<Button>()) {
                    if (!b->interactable)
                        c = c * b->disabledTint;
                    else if (b->pressed())
                        c = c * b->pressedTint;
                }
                c.a *= alpha;
                if (img->shape == Shape::Icon) {
                    DrawCmd cmd;
                    cmd.kind = DrawCmd::Kind::Icon;
                    cmd.text = img->icon;
                    cmd.color = c;
                    cmd.rect = toTopLeft(shown);
                    list.cmds.push_back(std::move(cmd));
                } else {
                    float corner = img->corner * scale_ * xf.s;
                    ShapePoints(img->shape, shown.w, shown.h, corner, scratch);
                    Vec2 centre = shown.Center();
                    pts.clear();
                    // The points are offsets from the centre with y upwards, so y is flipped along
                    // with the centre.
                    for (auto& p : scratch) pts.push_back({centre.x + p.x, H - (centre.y + p.y)});
                    FillConvex(list, pts, c);
                }
            }
            if (auto* tx = o->GetComponent<Text>(); tx && tx->enabled() && !tx->text.empty()) {
                DrawCmd cmd;
                cmd.kind = DrawCmd::Kind::Text;
                cmd.text = tx->text;
                cmd.fontPx = tx->fontSize * scale_ * xf.s;
                cmd.bold = tx->bold;
                cmd.display = tx->display;
                cmd.color = tx->color;
                cmd.color.a *= alpha;
                cmd.halign = tx->halign;
                cmd.valign = tx->valign;
                Rect r = shown;
                if (!o->GetComponent<RectTransform>()) {
                    // A free text gets room around its position.
                    float w = std::max(r.w, cmd.fontPx * 12), h = std::max(r.h, cmd.fontPx * 1.5f);
                    Vec2 c = r.Center();
                    r = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
                }
                cmd.rect = toTopLeft(r);
                // Text less than a pixel high is left out together with its shadow.
                if (cmd.fontPx >= 1) {
                    // A dark shadow lifts light text off its ground; under dark or mid-tone
                    // text it only smears the letters, so such text goes without.
                    if (tx->shadow.a > 0 && LightInk(tx->color)) {
                        DrawCmd sh = cmd;
                        sh.color = tx->shadow;
                        sh.color.a *= tx->color.a * alpha;
                        sh.rect.x += tx->shadowOffset.x * scale_ * xf.s;
                        // The offset counts y upwards but the rectangle is in top-left pixels,
                        // hence the minus. The shadow is added before the text so that it lies
                        // under it.
                        sh.rect.y -= tx->shadowOffset.y * scale_ * xf.s;
                        list.cmds.push_back(std::move(sh));
                    }
                    list.cmds.push_back(std::move(cmd));
                }
            }
        }
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            if ((*it)->activeSelf() || *it == hidden_) stack.push_back({*it, xf, alpha, f.drawn});
    }
    // A layer whose subtree ends the walk is still open here, as no further pop came to close it.
    if (layerOpen) closeLayer();
    // Skipped for a hidden object: finding the focus tests reachability against a layout that
    // includes that object, which could cover the focused button and make it lose the focus.
    if (!hidden_) DrawFocus(list);
}

// Calls the hooks on o even if it is inactive, but below it only on active children. What the
// hooks change is not undone here.
void UiSystem::ShowLookAhead(GameObject& o) {
    std::vector<GameObject*> walk{&o};
    while (!walk.empty()) {
        GameObject* g = walk.back();
        walk.pop_back();
        for (const auto& c : g->components())
            if (c->enabled()) c->OnDrawAhead();
        // What a parent's hook turned on is walked too.
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            if ((*it)->activeSelf()) walk.push_back(*it);
    }
}

// The object must be a direct child of the canvas, because Draw marks the drawn subtree at that
// level only. The hooks run first, so that Layout and Draw see what they turned on.
void UiSystem::DrawHidden(GameObject& o, DrawList& list) {
    ShowLookAhead(o);
    hidden_ = &o;
    Layout();
    Draw(list);
    hidden_ = nullptr;
    Layout();  // the shown screen's own rectangles and hit targets again
}

// Collects the texts below the canvas's inactive children as commands with font size and colour
// but no rectangle, and without group alpha. It runs no Layout, so scale_ must come from an
// earlier one. Children are pushed first to last, so siblings come out in reverse and not in
// drawing order.
void UiSystem::HiddenTexts(DrawList& list) {
    Canvas* canvas = FindCanvas();
    if (!canvas) return;
    list.width = world_.camera().screenWidth;
    list.height = world_.camera().screenHeight;
    struct Frame {
        GameObject* o;
        float s;
    };
    std::vector<Frame> stack;
    for (GameObject* c : canvas->gameObject().children())
        if (!c->activeSelf()) {
            ShowLookAhead(*c);
            stack.push_back({c, 1});
        }
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        GameObject* o = f.o;
        // A layer rests at its own scale 1, whatever its last closing left.
        float s = f.s * (o->GetComponent<LayerGroup>() ? 1 : o->localScale().x);
        if (auto* tx = o->GetComponent<Text>(); tx && tx->enabled() && !tx->text.empty()) {
            DrawCmd cmd;
            cmd.kind = DrawCmd::Kind::Text;
            cmd.text = tx->text;
            cmd.fontPx = tx->fontSize * scale_ * s;
            cmd.bold = tx->bold;
            cmd.display = tx->display;
            cmd.color = tx->color;
            if (tx->shadow.a > 0 && LightInk(tx->color)) {
                DrawCmd sh = cmd;
                sh.color = tx->shadow;
                list.cmds.push_back(std::move(sh));
            }
            list.cmds.push_back(std::move(cmd));
        }
        for (GameObject* c : o->children())
            if (c->activeSelf()) stack.push_back({c, s});
    }
}

void UiSystem::DrawFocus(DrawList& list) {
    Button* b = Focused();
    if (!b) return;
    Rect r = RectOf(b->gameObject());
    float H = static_cast<float>(world_.camera().screenHeight);
    // The ring follows the control's own shape: round around a round button, with rounded
    // corners around a rounded one; a square picture (an icon) counts as round.
    Shape shape = Shape::RoundRect;
    float corner = 0;
    if (auto* img = b->gameObject().GetComponent<Image>()) {
        if (img->shape == Shape::Circle || (img->shape == Shape::Icon && std::fabs(r.w - r.h) < 1))
            shape = Shape::Circle;
        else if (img->shape == Shape::RoundRect)
            corner = img->corner * scale_;
    }
    Vec2 centre{r.x + r.w * 0.5f, H - (r.y + r.h * 0.5f)};
    std::vector<Vec2> outline;
    // A light ring inside a dark one, so it shows on both skins and on any button.
    auto ring = [&](float grow, float width, Color c) {
        // The corner radius grows with the ring, which keeps the gap to the button even around the
        // corners.
        ShapePoints(shape, r.w + 2 * grow, r.h + 2 * grow, corner + grow, outline);
        for (Vec2& p : outline) p = {centre.x + p.x, centre.y - p.y};
        StrokeConvex(list, outline, width, c, 0.5f);
    };
    // At scale 1 the unit is 5: the dark ring lies 11 outside the button and is 7 wide, the light
    // one 6 outside and 5 wide. The lower limit of 2 takes over below scale 0.4 and keeps the ring
    // from getting too thin. The dark ring comes first, so the light one covers it where they
    // overlap.
    float unit = std::max(2.0f, 5 * scale_);
    ring(unit * 2.2f, unit * 1.4f, Color(0.05f, 0.05f, 0.08f, 0.9f));
    ring(unit * 1.2f, unit, Color(1.0f, 0.85f, 0.3f, 1));
}

}  // namespace eng
