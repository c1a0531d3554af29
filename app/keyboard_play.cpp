#include "app/keyboard_play.h"

#include <algorithm>
#include <cmath>

#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
constexpr float kHoverY = 7.5f;  // above the board: the group rises to its limit
}

void KeyboardPlay::MoveTo(eng::Vec2 to, int frames) {
    eng::Vec2 from = queue_.empty() ? at_ : queue_.back().p;
    for (int i = 1; i <= frames; ++i)
        queue_.push_back({from + (to - from) * (static_cast<float>(i) / frames), false, true, false});
}

bool KeyboardPlay::PadToKeys(eng::World& w, bool groupInPlay) {
    auto& in = w.input();
    if (!in.AnyPadDown()) return false;
    auto press = [&](eng::Key k) { in.keyDown[static_cast<int>(k)] = true; };
    eng::UiSystem& ui = w.ui();
    const bool focused = ui.Focused() != nullptr;
    // Up and down always walk the buttons; left and right move a group in hand, or one in
    // play while no button is focused, else they walk the buttons too.
    if (in.PadDown(eng::Pad::Up)) ui.MoveFocus(-1);
    if (in.PadDown(eng::Pad::Down)) ui.MoveFocus(1);
    const bool moveGroup = grabbed_ || (groupInPlay && !focused);
    if (in.PadDown(eng::Pad::Left)) moveGroup ? press(eng::Key::Left) : ui.MoveFocus(-1);
    if (in.PadDown(eng::Pad::Right)) moveGroup ? press(eng::Key::Right) : ui.MoveFocus(1);
    bool launch = false;
    if (in.PadDown(eng::Pad::A)) {
        if (focused || grabbed_)
            press(eng::Key::Enter);  // presses the focused button, or launches the group in hand
        else
            launch = groupInPlay;
    }
    if (in.PadDown(eng::Pad::X) || in.PadDown(eng::Pad::Y)) press(eng::Key::R);
    if (in.PadDown(eng::Pad::B)) press(eng::Key::Escape);
    if (GameSession* session = GameSession::CurrentIn(w); in.PadDown(eng::Pad::Start) && session) {
        // Start pauses through the HUD's own button, and on a paused game it is Back, which
        // resumes from the pause popup (or the welcome back) on top.
        auto* gm = dynamic_cast<GameManager*>(session);
        if (session->IsPlay()) {
            eng::GameObject* pause = w.Find(names::kPauseButton);
            eng::Button* b = pause ? pause->GetComponent<eng::Button>() : nullptr;
            if (b && ui.Focus(*b)) ui.PressFocused();
        } else if (gm && gm->IsPause()) {
            in.backDown = true;
        }
    }
    return launch;
}

void KeyboardPlay::Drive(eng::World& w) {
    auto& in = w.input();
    // B is Back everywhere, on an advert or the store sheet too.
    if (in.PadDown(eng::Pad::B)) in.backDown = true;
    // An SDK overlay (advert, store sheet) covers the game: keys are its own (Escape).
    if (w.sdk().OverlayShown()) return;
    eng::GameObject* gridObj = w.Find(names::kHexGridManager);
    HexGridManager* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    eng::GameObject* groupObj = grid ? grid->nextHexGroup.get() : nullptr;
    HexGroup* group = groupObj ? groupObj->GetComponent<HexGroup>() : nullptr;
    bool usable = group && group->isActiveAndEnabled() && queue_.empty();
    eng::Vec2 pad = group ? group->DefaultPos().xy() : eng::Vec2{};
    GameSession* session = GameSession::CurrentIn(w);
    const bool launchFromPad = PadToKeys(w, grabbed_ || (usable && session && session->IsPlay()));
    // Tab walks the buttons; with one focused, Enter and Space press it instead of
    // turning or launching the group.
    if (in.KeyDown(eng::Key::Tab)) w.ui().MoveFocus(in.shiftHeld ? -1 : 1);
    if ((in.KeyDown(eng::Key::Enter) || in.KeyDown(eng::Key::Space)) && w.ui().PressFocused()) {
        in.ClearKey(eng::Key::Enter);
        in.ClearKey(eng::Key::Space);
    }

    if (usable && !grabbed_ && launchFromPad) {
        // Up over the pad's column and let go: the launch a flick straight up makes.
        eng::Vec2 over{std::clamp(eng::RoundToInt(pad.x / HexGridManager::xStep), 0, 6) * HexGridManager::xStep,
                       kHoverY};
        queue_.push_back({pad, true, true, false});
        MoveTo({over.x, pad.y}, 4);
        MoveTo(over, 6);
        queue_.push_back({over, false, false, true});
    } else if (usable && !grabbed_) {
        if (in.KeyDown(eng::Key::Space) || in.KeyDown(eng::Key::R)) {
            queue_.push_back({pad, true, true, false});
            queue_.push_back({pad, false, false, true});
        } else if (in.KeyDown(eng::Key::Left) || in.KeyDown(eng::Key::Right) || in.KeyDown(eng::Key::Up)) {
            // Grab on the pad, then rise over the pad's column (or its neighbour).
            grabbed_ = true;
            at_ = pad;
            column_ = std::clamp(eng::RoundToInt(pad.x / HexGridManager::xStep), 0, 6);
            if (in.KeyDown(eng::Key::Left)) column_ = std::max(0, column_ - 1);
            if (in.KeyDown(eng::Key::Right)) column_ = std::min(6, column_ + 1);
            queue_.push_back({pad, true, true, false});
            MoveTo({column_ * HexGridManager::xStep, pad.y}, 4);
            MoveTo({column_ * HexGridManager::xStep, kHoverY}, 6);
        }
    } else if (grabbed_ && queue_.empty()) {
        if (!group || !group->isActiveAndEnabled()) {
            grabbed_ = false;
        } else if (in.KeyDown(eng::Key::Left) || in.KeyDown(eng::Key::Right)) {
            column_ = std::clamp(column_ + (in.KeyDown(eng::Key::Left) ? -1 : 1), 0, 6);
            MoveTo({column_ * HexGridManager::xStep, kHoverY}, 4);
        } else if (in.KeyDown(eng::Key::Enter) || in.KeyDown(eng::Key::Up)) {
            queue_.push_back({at_, false, false, true});
            grabbed_ = false;
        } else if (in.KeyDown(eng::Key::Escape)) {
            MoveTo(pad, 6);
            queue_.push_back({pad, false, false, true});
            grabbed_ = false;
        } else {
            queue_.push_back({at_, false, true, false});  // keep holding
        }
    }
    if (queue_.empty()) return;
    Step s = queue_.front();
    queue_.pop_front();
    at_ = s.p;
    eng::Vec3 screen = w.camera().WorldToScreenPoint({s.p.x, s.p.y, 0});
    in.pointer = {screen.x, screen.y};
    in.pointerDown = s.down;
    in.pointerHeld = s.held;
    in.pointerUp = s.up;
}

}  // namespace ambrel::app
