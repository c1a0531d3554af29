/*
 * Keeps a queue of pointer steps and plays back one per call. Drive takes play keys only while the
 * queue is empty, appends the steps of the chosen action, then writes the front step into the
 * input. With no group grabbed, a key starts a tap or a grab; with one grabbed, keys shift its
 * column, release it or carry it back to the pad.
 */
#include "app/keyboard_play.h"

#include <algorithm>
#include <cmath>

#include "board/hex_grid_manager.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "pieces/hex_group.h"

namespace ambrel::app {

namespace {
constexpr float kHoverY = 7.5f;  // above the board: the group rises to its limit
}

// Starts from the last queued step, or from at_ when the queue is empty, so calls made in a row
// join into one path. With 4 frames the steps lie at a quarter, half, three quarters and the whole
// of the way.
void KeyboardPlay::MoveTo(eng::Vec2 to, int frames) {
    eng::Vec2 from = queue_.empty() ? at_ : queue_.back().p;
    for (int i = 1; i <= frames; ++i) queue_.push_back({from + (to - from) * (static_cast<float>(i) / frames), false, true, false});
}

void KeyboardPlay::Drive(eng::World& w) {
    auto& in = w.input();
    // An SDK overlay (advert, store sheet) covers the game: keys are its own (Escape).
    if (w.sdk().OverlayShown()) return;
    // Tab walks the buttons; with one focused, Enter and Space press it instead of
    // turning or launching the group.
    if (in.KeyDown(eng::Key::Tab)) w.ui().MoveFocus(in.shiftHeld ? -1 : 1);
    if ((in.KeyDown(eng::Key::Enter) || in.KeyDown(eng::Key::Space)) && w.ui().PressFocused()) {
        // Cleared so that the press spent on the button is not read again below as a play key.
        in.ClearKey(eng::Key::Enter);
        in.ClearKey(eng::Key::Space);
    }
    eng::GameObject* gridObj = w.Find("HexGridManager");
    HexGridManager* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    eng::GameObject* groupObj = grid ? grid->nextHexGroup.get() : nullptr;
    HexGroup* group = groupObj ? groupObj->GetComponent<HexGroup>() : nullptr;
    bool usable = group && group->isActiveAndEnabled() && queue_.empty();
    eng::Vec2 pad = group ? group->DefaultPos().xy() : eng::Vec2{};

    if (usable && !grabbed_) {
        if (in.KeyDown(eng::Key::Space) || in.KeyDown(eng::Key::R)) {
            // Press and release at the same point over two frames: a tap with no drag in it.
            queue_.push_back({pad, true, true, false});
            queue_.push_back({pad, false, false, true});
        } else if (in.KeyDown(eng::Key::Left) || in.KeyDown(eng::Key::Right) || in.KeyDown(eng::Key::Up)) {
            // Grab on the pad, then rise over the pad's column (or its neighbour).
            grabbed_ = true;
            at_ = pad;
            // The pad's nearest column, kept within 0 to 6. A pad at 3 * xStep gives 3, so Left
            // aims at 2, Right at 4 and Up at 3.
            column_ = std::clamp(eng::RoundToInt(pad.x / HexGridManager::xStep), 0, 6);
            if (in.KeyDown(eng::Key::Left)) column_ = std::max(0, column_ - 1);
            if (in.KeyDown(eng::Key::Right)) column_ = std::min(6, column_ + 1);
            queue_.push_back({pad, true, true, false});
            MoveTo({column_ * HexGridManager::xStep, pad.y}, 4);
            MoveTo({column_ * HexGridManager::xStep, kHoverY}, 6);
        }
    } else if (grabbed_ && queue_.empty()) {
        // The group went away or was switched off while held: the grab is dropped without queueing
        // a release.
        if (!group || !group->isActiveAndEnabled()) {
            grabbed_ = false;
        } else if (in.KeyDown(eng::Key::Left) || in.KeyDown(eng::Key::Right)) {
            column_ = std::clamp(column_ + (in.KeyDown(eng::Key::Left) ? -1 : 1), 0, 6);
            MoveTo({column_ * HexGridManager::xStep, kHoverY}, 4);
        } else if (in.KeyDown(eng::Key::Enter) || in.KeyDown(eng::Key::Up)) {
            // The queue is empty here, so at_ is where the last played step left the pointer.
            queue_.push_back({at_, false, false, true});
            grabbed_ = false;
        } else if (in.KeyDown(eng::Key::Escape)) {
            MoveTo(pad, 6);
            queue_.push_back({pad, false, false, true});
            grabbed_ = false;
        } else {
            // Without this step the queue would be empty below, and this frame would keep the
            // mouse's own pointer state instead of a held one.
            queue_.push_back({at_, false, true, false});  // keep holding
        }
    }
    if (queue_.empty()) return;
    Step s = queue_.front();
    queue_.pop_front();
    at_ = s.p;
    // Steps are kept in world coordinates and converted only when played, with the camera as it is
    // in that frame.
    eng::Vec3 screen = w.camera().WorldToScreenPoint({s.p.x, s.p.y, 0});
    in.pointer = {screen.x, screen.y};
    in.pointerDown = s.down;
    in.pointerHeld = s.held;
    in.pointerUp = s.up;
}

}  // namespace ambrel::app
