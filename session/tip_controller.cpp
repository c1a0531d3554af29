/*
 * Walks a new player through two taught moves and keeps the progress as one stored number that can
 * only rise until a reset. Awake decides whether the launch counts as a tutorial, and Start then
 * removes the component, leaves just the merge watch, or begins tip 1. From there Update polls the
 * pointer: a release during tip 1 starts a coroutine that checks for a launch and leads into tip
 * 2, and a tap during tip 2 turns the group. The merge count finally ends the tutorial, and time
 * scale is changed on the way, so both places that slow it must bring it back to 1.
 */
#include "session/tip_controller.h"

#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/animator.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "services/analytics_events.h"

namespace ambrel {

void TipController::ResetTip(eng::World& w) {
    eng::Settings::Batch b;
    ResetTip(b);
    w.settings().Write(b);
}

// Status 0 makes all three completion checks false. The intro flag of 1 makes the next Start that
// teaches tip 1 report itself as MIDGAME instead of INTRO.
void TipController::ResetTip(eng::Settings::Batch& b) { b.SetInt(KeyTipStatus, 0).SetInt(KeyIsTipIntro, 1); }

// The stored number is the highest tip completed, so these checks are thresholds: a 2 passes the
// first two and fails the third.
bool TipController::IsTip1Completed(eng::World& w) { return w.settings().GetInt(KeyTipStatus, 0) > 0; }
bool TipController::IsTip2Completed(eng::World& w) { return w.settings().GetInt(KeyTipStatus, 0) > 1; }
bool TipController::IsTipCompleted(eng::World& w) { return w.settings().GetInt(KeyTipStatus, 0) > 2; }

// Writes only a higher status. With 1 stored, tip 1 is taught again and its completion leaves the
// setting as it is.
void TipController::ChangeTipStatus(TipStatus status) {
    int v = static_cast<int>(status);
    if (v > world().settings().GetInt(KeyTipStatus, 0)) world().settings().SetInt(KeyTipStatus, v);
}

// Status 2 takes neither branch at the end, so the launch flag keeps the value it already had.
void TipController::Awake() {
    if (auto* g = world().Find(names::kHexGridManager)) {
        hexGridManagerObj = g;
        hexGridManager = g->GetComponent<HexGridManager>();
    }
    if (auto* c = world().Find(names::kConnectionManager)) connectionManager = c->GetComponent<ConnectionManager>();
    if (auto* c = world().Find(names::kCanvas)) canvas = c->GetComponent<eng::Canvas>();
    // The overlay wakes as the HUD is shown for a game, in the step that reports the
    // game's start: the flag is set here so that report already says whether it teaches.
    if (IsTipCompleted(world()))
        Launch(world()).isMissionTutorial = false;
    else if (!IsTip2Completed(world()))
        Launch(world()).isMissionTutorial = true;
}

void TipController::Start() {
    if (IsTipCompleted(world())) {
        world().Destroy(&gameObject());
        return;
    }
    // With tip 2 done no group is taught: both group references stay empty, and Update is left
    // with the merge watch.
    if (IsTip2Completed(world())) {
        StopAnimator();
    } else {
        // Tip 1 is taught again even when it was done before: tip 2 follows only a launch.
        if (world().settings().GetInt(KeyIsTipIntro, 0) == 1) {
            // Cleared as it is used, so one reset gives one MIDGAME run. The type must be set
            // before Tip1, whose report carries it.
            world().settings().SetInt(KeyIsTipIntro, 0);
            tutorialType = "MIDGAME";
        }
        Tip1();
    }
    if (rotateArrowAnimation && canvas)
        if (auto* rt = gameObject().GetComponent<eng::RectTransform>()) {
            eng::Vec3 p = GetScreenPosition(rotateArrowAnimation->position(), *canvas);
            rt->anchoredPosition = {p.x, p.y};
        }
}

// Maps a world point to canvas units measured from the screen's centre. At a width of 1080 and a
// scale factor of 2, W is 540, and a point at pixel 810 gives 405 - 270 = 135.
eng::Vec3 TipController::GetScreenPosition(eng::Vec3 p, const eng::Canvas& c) const {
    const eng::Camera& cam = world().camera();
    // The canvas covers the screen; its size in canvas units follows the screen's shape.
    float scale = c.scaleFactor > 0 ? c.scaleFactor : 1;
    float W = static_cast<float>(cam.screenWidth) / scale, H = static_cast<float>(cam.screenHeight) / scale;
    eng::Vec3 s = cam.WorldToScreenPoint(p);
    float x = W * s.x / static_cast<float>(cam.screenWidth) - W / 2;
    float y = H * s.y / static_cast<float>(cam.screenHeight) - H / 2 + kOverlayLift;
    return {x, y, 0};
}

void TipController::Tip1() {
    if (!tip1HexGroup && hexGridManager && !hexGridManager->hexGroupPrefabs.empty()) {
        // The group the board manager offered makes way for the taught one.
        for (auto* child : hexGridManagerObj->children())
            for (const auto* t : hexGridManager->hexGroupPrefabs)
                if (t && child->name() == t->name + "(Clone)") world().Destroy(child);
        eng::GameObject* group = world().Instantiate(*hexGridManager->hexGroupPrefabs[0]);
        tip1HexGroup = group;
        hexGridManager->Spawn(group);
    }
    ShowTip1();
}

void TipController::ShowTip1() {
    if (thumb) thumb->SetActive(true);
    if (animator) {
        // Tap is set before the trigger here and in ShowTip2, so the animator has the right value
        // when the trigger is taken.
        animator->SetBool("Tap", false);
        animator->SetTrigger("TipThumbDrag");
    }
    Report("01started", 1);
}

// Clears the groups below y = -1.5 and leaves higher ones alone. With fewer than two prefabs it
// stops there, and tip 2 is not taught.
void TipController::Tip2() {
    for (auto* g : world().FindGameObjectsWithTag("HexGroup"))
        if (g->position().y < -1.5f) world().Destroy(g);
    if (!hexGridManager || hexGridManager->hexGroupPrefabs.size() < 2) return;
    eng::GameObject* group = world().Instantiate(*hexGridManager->hexGroupPrefabs[1]);
    tip2HexGroup = group;
    // The group's own control stays off until Update has accepted a tap.
    if (auto* control = group->GetComponent<HexGroupControl>()) control->SetEnabled(false);
    hexGridManager->Spawn(group);
    Invoke([this] { ShowTip2(); }, 0.3);
}

void TipController::ShowTip2() {
    if (thumb) thumb->SetActive(true);
    if (animator) {
        animator->SetBool("Tap", true);
        animator->SetTrigger("TipThumbTap");
    }
    Report("01started", 2);
}

void TipController::StopAnimator() {
    // Update calls this in each frame of a long drag, so a hint that has already stopped must
    // return early.
    if (!animator || animator->state() == "Stopped") return;
    animator->SetTrigger("Stop");
    if (thumb) thumb->SetActive(false);
}

void TipController::Finish() {
    ChangeTipStatus(TipStatus::Tip3Completed);
    world().Destroy(&gameObject());
}

eng::Vec2 TipController::PointerWorld() const {
    const eng::InputState& in = world().input();
    return world().camera().ScreenToWorldPoint({in.pointer.x, in.pointer.y, 0}).xy();
}

void TipController::Update() {
    const eng::InputState& in = world().input();
    // Release is handled before press, so a frame that carries both ends with the pointer held.
    if (in.pointerUp) isHold = false;
    if (in.pointerDown) isHold = true;

    if (tip1HexGroup && hexGridManager && !hexGridManager->hexGroupPrefabs.empty()) {
        eng::Vec3 home = hexGridManager->hexGroupPrefabs[0]->position;
        if (isHold && eng::Vec3::Distance(tip1HexGroup->position(), home) > kDragHintDistance) StopAnimator();
        if (in.pointerUp) StartCoroutine(IsSuccesTip1());
    }

    if (tip2HexGroup && animator && animator->state() == "TipThumb") {
        auto* group = tip2HexGroup->GetComponent<HexGroup>();
        eng::Vec2 rest = group->DefaultPos().xy();
        if (in.pointerDown) {
            touchStartPosition = PointerWorld();
            // Press and release are both tested: a press 0.5 away and a release 0.9 away turns
            // nothing, and the flag is cleared for the next try.
            if (eng::Vec2::Distance(touchStartPosition, rest) <= kTapDistance) isRotate = true;
        }
        if (in.pointerUp) {
            if (!in.pointerCancelled && eng::Vec2::Distance(PointerWorld(), rest) <= kTapDistance && isRotate) {
                tip2HexGroup->SetPosition(group->DefaultPos());
                auto* control = tip2HexGroup->GetComponent<HexGroupControl>();
                control->SetEnabled(true);
                control->Rotate();
                // Dropping the reference closes this branch, so a later tap is not taken for the
                // tip again.
                tip2HexGroup.reset();
                StopAnimator();
                ChangeTipStatus(TipStatus::Tip2Completed);
                Report("02completed", 2);
            }
            isRotate = false;
        }
    }

    // The merge watch: the third merge plays slowly, the fifth completes the tutorial.
    int m = hexGridManager ? hexGridManager->MergeCount() : 0;
    if (m < 3) return;
    // Slow motion needs a frame that sees exactly 3; a count that jumps from 2 to 4 skips it.
    if (m == 3 && !isMatchTextShowed) {
        isMatchTextShowed = true;
        world().time().timeScale = 0.6f;
    }
    if (m >= 4) world().time().timeScale = 1;
    if (m > 4) Invoke([this] { Finish(); }, 0.2);
}

// Runs after a release and looks at the group's action a moment later. Anything but Up or ToTarget
// means no launch, and the hint is shown and reported again.
eng::Routine TipController::IsSuccesTip1() {
    co_await eng::Seconds(0.02);
    eng::GameObject* first = world().FindWithTag("HexGroup");
    auto* group = first ? first->GetComponent<HexGroup>() : nullptr;
    using A = HexGroup::Actions;
    if (!group || (group->Action() != A::Up && group->Action() != A::ToTarget)) {
        ShowTip1();
        co_return;
    }
    eng::Time& time = world().time();
    time.timeScale = 0.99f;
    // With the reference gone, Update starts no further check for tip 1.
    tip1HexGroup.reset();
    // A short breath after the first launch: 0.99, 0.83, ... 0.19, then full speed.
    while (time.timeScale != 1) {
        // The loop ends on exact equality, which is safe because 1 is assigned, not reached by
        // sums. It takes five steps, the last from 0.35 to 0.19.
        time.timeScale -= 0.16f;
        co_await eng::Seconds(0.017);
        if (time.timeScale < 0.2f) time.timeScale = 1;
    }
    while (world().FindGameObjectsWithTag("HexGroup").size() < 2) co_await eng::Seconds(0.01);
    ChangeTipStatus(TipStatus::Tip1Completed);
    Report("02completed", 1);
    Tip2();
}

void TipController::Report(const std::string& step, int stepId) { analytics::Tutorial(step, stepId, tutorialType); }

}  // namespace ambrel
