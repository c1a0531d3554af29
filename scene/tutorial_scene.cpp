/*
 * Builds the tutorial thumb and animates it in code instead of from stored clips.
 * BuildTutorialOverlay creates the objects and an Animator with one looping state, whose frame
 * function runs DragFrame or TapFrame depending on the "Tap" bool. Both look the parts up by name
 * and write position, size and opacity as plain functions of clip time. They pose the same
 * objects, so each must set whatever the other may have changed.
 */
#include "scene/tutorial_scene.h"

#include <algorithm>
#include <cmath>

#include "board/scene_names.h"
#include "engine/animator.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "scene/art.h"
#include "session/tip_controller.h"

namespace ambrel {

namespace {

using eng::GameObject;
using eng::Vec2;

constexpr float kHandSize = 230;
// The fingertip of the thumb picture lies above its centre and a little to the left.
constexpr Vec2 kFingertip{-0.055f * kHandSize, 0.45f * kHandSize};
// How far the drag hint carries the hand up: from the pad well into the board.
constexpr float kDragRise = 560;
// Must stay a whole multiple of kTapLength, or the loop would cut the last tap short.
constexpr float kDragLength = 1.6f;
constexpr float kTapLength = 0.8f;  // two taps per loop of the clip

GameObject* Ui(eng::World& w, const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = w.CreateObject(name, parent);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

// The pictures are no raycast targets, so they don't take touches meant for the board or pad.
eng::Image* Img(GameObject* o, eng::Shape shape, eng::Color c, const char* icon = "") {
    auto* img = o->AddComponent<eng::Image>();
    img->shape = shape;
    img->color = c;
    img->icon = icon;
    img->raycastTarget = false;
    return img;
}

// The clamp lets callers pass times outside their phase: 0 before it begins, 1 once it is over,
// and for example 0.156 at a quarter.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Parts {
    eng::RectTransform* hand = nullptr;
    eng::Image* handImg = nullptr;
    eng::RectTransform* ring = nullptr;
    eng::Image* ringImg = nullptr;
    eng::Image* trail = nullptr;
};

// The names must match those given in BuildTutorialOverlay. All pointers stay null without the
// thumb, and the frame functions test only the hand, so Hand, Ring and Trail have to be built
// together.
Parts Find(GameObject& overlay) {
    Parts p;
    GameObject* root = overlay.FindChild("ThumbRoot");
    GameObject* thumb = root ? root->FindChild("Thumb") : nullptr;
    if (!thumb) return p;
    if (auto* h = thumb->FindChild("Hand")) {
        p.hand = h->GetComponent<eng::RectTransform>();
        p.handImg = h->GetComponent<eng::Image>();
    }
    if (auto* r = thumb->FindChild("Ring")) {
        p.ring = r->GetComponent<eng::RectTransform>();
        p.ringImg = r->GetComponent<eng::Image>();
    }
    if (auto* t = thumb->FindChild("Trail")) p.trail = t->GetComponent<eng::Image>();
    return p;
}

// Drag: the hand presses on the group, carries it up into the board, lets go and fades.
void DragFrame(GameObject& overlay, float t) {
    Parts p = Find(overlay);
    if (!p.hand) return;
    float k = t / kDragLength;
    // Still until k = 0.2 while the hand presses, then up until k = 0.75. Halfway, at k = 0.475,
    // the rise is 0.5 and the hand is 280 up.
    float rise = Smooth((k - 0.2f) / 0.55f);
    // The smaller of a fade-in and a fade-out: full from k = 0.12 to 0.82 and zero at both ends,
    // which hides the hand's jump back to the start of the loop.
    float alpha = std::min(Smooth(k / 0.12f), 1 - Smooth((k - 0.82f) / 0.18f));
    float press = k < 0.2f ? 1 - 0.12f * Smooth(k / 0.2f) : 0.88f;
    // Subtracting the fingertip's offset puts the fingertip, not the picture's centre, on the
    // ring.
    p.hand->anchoredPosition = {-kFingertip.x, -kFingertip.y + rise * kDragRise};
    p.hand->sizeDelta = {kHandSize * press, kHandSize * press};
    p.handImg->color.a = alpha;
    p.ring->anchoredPosition = {0, rise * kDragRise};
    p.ringImg->color.a = 0.45f * alpha;
    p.ring->sizeDelta = {120, 120};
    // Swells from 0.35 to 0.75 and back, so the loop's ends meet.
    p.trail->color.a = 0.35f + 0.4f * std::sin(k * eng::kPi);
    p.trail->gameObject().SetActive(true);
}

// Tap: the hand presses and lifts on the spot while a ring spreads from the fingertip.
void TapFrame(GameObject& overlay, float t) {
    Parts p = Find(overlay);
    if (!p.hand) return;
    float k = t / kTapLength;
    // Fully down at k = 0.35, where both branches give 1, and up again by 0.65; the rest of the
    // tap is a pause.
    float down = k < 0.35f ? Smooth(k / 0.35f) : 1 - Smooth((k - 0.35f) / 0.3f);
    float press = 1 - 0.14f * down;
    p.hand->anchoredPosition = {-kFingertip.x, -kFingertip.y - 18 * down};
    p.hand->sizeDelta = {kHandSize * press, kHandSize * press};
    // A drag may have stopped part-way through its fade.
    p.handImg->color.a = 1;
    float spread = std::clamp((k - 0.3f) / 0.6f, 0.0f, 1.0f);
    p.ring->anchoredPosition = {0, 0};
    p.ring->sizeDelta = {90 + 260 * spread, 90 + 260 * spread};
    // Until k = 0.3 the ring brightens with the press; then it grows from 90 to 350 and is gone by
    // k = 0.9.
    p.ringImg->color.a = k < 0.3f ? 0.5f * down : 0.6f * (1 - spread);
    p.trail->gameObject().SetActive(false);
}

}  // namespace

GameObject* BuildTutorialOverlay(eng::World& w, GameObject* parent, GameObject* follow, const Palette& skin) {
    GameObject* overlay = Ui(w, names::kTipOverlay, parent, {0, 0}, {0, 0});
    auto* tip = overlay->AddComponent<TipController>();
    // The controller places the overlay kOverlayLift above the followed point, so its
    // contents sit that far below their parent.
    GameObject* root = Ui(w, "ThumbRoot", overlay, {0, -TipController::kOverlayLift}, {0, 0});
    GameObject* thumb = Ui(w, "Thumb", root, {0, 0}, {0, 0});
    Img(Ui(w, "Trail", thumb, {0, 330}, {170, 170}), eng::Shape::Icon, skin.accent, "swipe_up");
    Img(Ui(w, "Ring", thumb, {0, 0}, {120, 120}), eng::Shape::Circle, eng::Color(1, 1, 1, 0.45f));
    Img(Ui(w, "Hand", thumb, {-kFingertip.x, -kFingertip.y}, {kHandSize, kHandSize}), eng::Shape::Icon,
        eng::Color(1, 1, 1, 1), "thumb");
    thumb->SetActive(false);

    auto* anim = overlay->AddComponent<eng::Animator>();
    anim->AddState("Stopped", eng::AnimClip{0.1f, false, nullptr, ""});
    anim->AddState("TipThumb", eng::AnimClip{kDragLength, true,
                                             [](GameObject& o, float t) {
                                                 // The bool is read on each frame, since both
                                                 // triggers below lead to this one state and don't
                                                 // themselves choose the gesture.
                                                 auto* a = o.GetComponent<eng::Animator>();
                                                 if (a && a->GetBool("Tap"))
                                                     TapFrame(o, std::fmod(t, kTapLength));
                                                 else
                                                     DragFrame(o, t);
                                             },
                                             ""});
    for (const char* trigger : {"TipThumbDrag", "TipThumbTap"}) {
        eng::Animator::Transition show;
        show.to = "TipThumb";
        show.trigger = trigger;
        anim->AddTransition(show);
    }
    eng::Animator::Transition stop;
    stop.to = "Stopped";
    stop.trigger = "Stop";
    anim->AddTransition(stop);
    anim->SetDefaultState("Stopped");

    tip->animator = anim;
    tip->thumb = thumb;
    tip->rotateArrowAnimation = follow;
    return overlay;
}

}  // namespace ambrel
