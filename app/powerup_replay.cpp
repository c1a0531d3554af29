/*
 * Reads recorded power-up uses back and performs them as pointer input. Start turns a use into a
 * queue of steps, and Drive, called before each frame, runs the front step once and drops it when
 * it reports that it is done. Presses and taps take two frames, and waits sit between them where
 * the game needs time to react. Nothing here checks the outcome; a use counts as played once its
 * steps have run out.
 */
#include "app/powerup_replay.h"

#include <memory>

#include "app/json_fields.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "powerups/powerups.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"

namespace ambrel::app {

namespace {
HexGridManager* Grid(eng::World& w) {
    eng::GameObject* g = w.Find(names::kHexGridManager);
    return g ? g->GetComponent<HexGridManager>() : nullptr;
}
}  // namespace

// Fills a local line and moves it to out at the very end, so a refused line leaves out untouched.
// Only the fields of the named power-up are required; the others keep their defaults, such as -1
// for turns and column.
bool ParsePowerUpLine(const std::string& json, PowerUpLine* out) {
    PowerUpLine l;
    std::string v;
    if (!Field(json, "powerup", &l.powerup)) return false;
    if (!powerups::ByRecordName(l.powerup)) return false;
    if (l.powerup == powerups::kHint.record) {
        // Turns run from 0 to 5 and columns from 0 to 6; anything else cannot be a ghost's place.
        if (!Field(json, "turns", &v) || !Int(v, &l.turns) || l.turns < 0 || l.turns > 5) return false;
        if (!Field(json, "column", &v) || !Int(v, &l.column) || l.column < 0 || l.column > 6) return false;
    }
    if (l.powerup == powerups::kHammer.record) {
        std::vector<int> cell;
        if (!Field(json, "cell", &v) || !Ints(v, &cell) || cell.size() != 2) return false;
        l.x = cell[0];
        l.y = cell[1];
        if (!HexGridManager::IsHexGridPosCorrect(l.x, l.y)) return false;
    }
    if (l.powerup == powerups::kReplace.record) {
        if (!Field(json, "shape", &l.shape) || !Field(json, "group", &v) || !Ints(v, &l.group)) return false;
    }
    if (l.powerup == powerups::kSurpriseBox.record) {
        if (!Field(json, "prize", &l.prize) || !Field(json, "amount", &v) || !Int(v, &l.amount)) return false;
    }
    if (!Field(json, "before", &l.before) || !Field(json, "after", &l.after)) return false;
    for (auto [key, field] : {std::pair{"scoreBefore", &l.scoreBefore}, std::pair{"scoreAfter", &l.scoreAfter},
                              std::pair{"coinsBefore", &l.coinsBefore}, std::pair{"coinsAfter", &l.coinsAfter}})
        if (!Field(json, key, &v) || !Int(v, field)) return false;
    *out = std::move(l);
    return true;
}

// Presses on the first frame and releases on the second. The counter sits behind a shared pointer
// because std::function may copy the step, and copies have to count together. A name that is not
// found ends the step without a press.
PowerUpReplay::Step PowerUpReplay::Click(const std::string& name) {
    auto frame = std::make_shared<int>(0);
    return [name, frame](eng::World& w) {
        eng::GameObject* o = w.Find(name);
        if (!o) return true;
        // Laid out anew on both frames, so the pointer follows a control that has moved since the
        // press.
        w.ui().Layout();
        eng::Vec2 c = w.ui().RectOf(*o).Center();
        auto& in = w.input();
        in.pointer = c;
        in.pointerDown = in.pointerHeld = *frame == 0;
        in.pointerUp = *frame == 1;
        return ++*frame >= 2;
    };
}

PowerUpReplay::Step PowerUpReplay::Tap(eng::Vec2 world) {
    auto frame = std::make_shared<int>(0);
    return [world, frame](eng::World& w) {
        // Converted on each frame, so the release lands on the same world point even if the camera
        // has moved.
        eng::Vec3 s = w.camera().WorldToScreenPoint({world.x, world.y, 0});
        auto& in = w.input();
        in.pointer = {s.x, s.y};
        in.pointerDown = in.pointerHeld = *frame == 0;
        in.pointerUp = *frame == 1;
        return ++*frame >= 2;
    };
}

// Running out of frames ends the wait just as success does: the next step goes ahead either way,
// and a use that went wrong shows up later as a difference, not as a hang.
PowerUpReplay::Step PowerUpReplay::WaitFor(std::function<bool(eng::World&)> pred, int maxFrames) {
    auto frames = std::make_shared<int>(0);
    return [pred = std::move(pred), maxFrames, frames](eng::World& w) { return pred(w) || ++*frames >= maxFrames; };
}

void PowerUpReplay::Start(eng::World& w, const PowerUpLine& line) {
    // Steps left from an earlier use are dropped. If the function then returns early, the queue is
    // empty and Done is true at once.
    steps_.clear();
    HexGridManager* grid = Grid(w);
    if (!grid) return;
    if (line.powerup == powerups::kHammer.record) {
        HammerController* hammer = w.FindObjectOfType<HammerController>(true);
        int coins = w.settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin);
        // Too few coins and HammerForRV set means that the first press goes to the video and does
        // not arm the hammer, so a second press is needed.
        if (hammer && coins < hammer->Price() && Launch(w).HammerForRV) {
            // The free video first, as the player did; the next press arms the hammer.
            steps_.push_back(Click(powerups::kHammer.button));
            // HammerForRV going false tells that the video has been dealt with; pressing again
            // before that would come too early. Gives up after 600 frames.
            steps_.push_back(WaitFor([](eng::World& world) { return !Launch(world).HammerForRV; }, 600));
        }
        steps_.push_back(Click(powerups::kHammer.button));
        steps_.push_back(Tap(HexGridManager::GetPosition(HexGridPos(line.x, line.y))));
    } else if (line.powerup == powerups::kReplace.record) {
        steps_.push_back(Click(powerups::kReplace.button));
    } else if (line.powerup == powerups::kUndo.record) {
        steps_.push_back(Click(powerups::kUndo.button));
    } else if (line.powerup == powerups::kHint.record) {
        steps_.push_back(Click(powerups::kHint.button));
    } else if (line.powerup == powerups::kSurpriseBox.record) {
        // The steps below keep the panel as a plain pointer, so it has to outlive them.
        SurpriseBoxController* box = w.FindObjectOfType<SurpriseBoxController>(true);
        auto* panel = box && box->surpriseBoxPanel ? box->surpriseBoxPanel->GetComponent<SurpriseBoxPanel>() : nullptr;
        if (!panel) return;
        steps_.push_back(Click(powerups::kSurpriseBox.button));
        steps_.push_back(Click("OpenButton"));
        // GetButton belongs to the prize, so its press waits until the prize panel is showing.
        steps_.push_back(WaitFor([panel](eng::World&) { return panel->prizePanel->activeSelf(); }, 600));
        steps_.push_back(Click("GetButton"));
        // The prize is the box's effect: it has ended once the card has landed, and the
        // next step of the record must not act before.
        steps_.push_back(WaitFor(
            [panel](eng::World&) { return !panel->gameObject().activeSelf() && !panel->prizeCardController->Flying(); },
            300));
    }
}

bool PowerUpReplay::Drive(eng::World& w) {
    if (steps_.empty()) return true;
    auto& in = w.input();
    // Cleared before the step runs, so a press is not held on through a wait; a step sets only
    // what it needs.
    in.pointerDown = in.pointerUp = in.pointerHeld = false;
    // One step call per frame: a hammer use with enough coins is press, release, tap down, tap up,
    // and Drive returns true on the fourth call. That frame must still be run, as it carries the
    // last release.
    if (steps_.front()(w)) steps_.pop_front();
    return steps_.empty();
}

}  // namespace ambrel::app
