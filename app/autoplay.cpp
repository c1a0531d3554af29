#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/replay.h"
#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/group_shape.h"
#include "pieces/hex_group.h"
#include "pieces/hex_group_control.h"
#include "powerups/powerup_links.h"
#include "screens/panel_manager.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
constexpr float kX = HexGridManager::xStep;
}  // namespace

Autoplay::Autoplay(long moves, uint64_t seed, int framesPerStep)
    : target_(moves), framesPerStep_(std::max(1, framesPerStep)), rnd_(seed ^ 0x9e3779b97f4a7c15ULL) {}

void Autoplay::Pointer(eng::World& w, eng::Vec2 p, bool down, bool held, bool up) {
    auto& in = w.input();
    eng::Vec3 s = w.camera().WorldToScreenPoint({p.x, p.y, 0});
    in.pointer = {s.x, s.y};
    in.pointerDown = down;
    in.pointerHeld = held;
    in.pointerUp = up;
}

void Autoplay::Plan(eng::World& w, HexGridManager& grid, HexGroup& group) {
    (void)w;
    options_ = RankPlacements(grid, group, rnd_);
    if (banLast_ && options_.size() > 1) {
        // Undone: the same launch again would only lead back here.
        auto same = [&](const Placement& p) { return p.turns == lastLaunch_.turns && p.column == lastLaunch_.column; };
        options_.erase(std::remove_if(options_.begin(), options_.end(), same), options_.end());
    }
    redoing_ = banLast_;
    banLast_ = false;
    // Each failed launch moves one place down a fresh ranking: with four options, failures_ 0 to 3
    // pick one and 4 ends the run.
    option_ = static_cast<size_t>(failures_);
    if (option_ >= options_.size()) {
        problem_ = options_.empty() ? "no placement of the group would launch" : "no planned placement launched";
        finished_ = true;
        return;
    }
    Aim(group, options_[option_]);
}

void Autoplay::Aim(const HexGroup& group, const Placement& p) {
    turnsLeft_ = p.turns;
    tapFrame_ = 0;
    eng::Vec2 pad = group.DefaultPos().xy();
    float tx = p.column * kX;
    path_.clear();
    int n = 6 * framesPerStep_;
    for (int i = 1; i <= n; ++i) path_.push_back({pad.x + (tx - pad.x) * i / n, pad.y});
    for (int i = 1; i <= n; ++i) path_.push_back({tx, pad.y + (7.5f - pad.y) * i / n});
    for (int i = 0; i < 2 * framesPerStep_; ++i) path_.push_back({tx, 7.5f});
    pathStep_ = 0;
    phase_ = turnsLeft_ > 0 ? Phase::Tap : Phase::Drag;
}

// The named button among the object's descendants, if it is shown.
eng::GameObject* ShownChild(eng::GameObject* root, const std::string& name) {
    if (!root || !root->activeInHierarchy()) return nullptr;
    std::vector<eng::GameObject*> stack{root};
    while (!stack.empty()) {
        eng::GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf()) continue;
        if (o != root && o->name() == name) return o;
        for (auto* c : o->children()) stack.push_back(c);
    }
    return nullptr;
}

void Autoplay::ClickNext(eng::World& w, eng::GameObject* button) {
    w.ui().Layout();
    eng::Vec2 c = w.ui().RectOf(*button).Center();
    auto& in = w.input();
    in.pointer = c;
    in.pointerDown = true;
    in.pointerHeld = true;
    in.pointerUp = false;
    clicking_ = button;
    stalledFrames_ = 0;
}

bool Autoplay::DriveScreens(eng::World& w) {
    auto& in = w.input();
    if (clicking_) {
        in.pointerUp = true;
        clicking_.reset();
        screenWait_ = 12;  // let the screen react (a popup's close takes 0.1 s)
        return true;
    }
    if (screenWait_ > 0) {
        --screenWait_;
        return true;
    }
    GameManager* gm = GameManager::InstanceIn(w);
    PanelManager* pm = gm ? gm->PanelMngr() : nullptr;
    if (!pm) return false;
    // The topmost popup first: welcome back is answered with resume, any other is closed.
    for (eng::GameObject* p : pm->popups) {
        if (!p || !p->activeInHierarchy()) continue;
        eng::GameObject* b = p == pm->welcomeBack ? ShownChild(p, "ResumeButton") : ShownChild(p, "CloseButton");
        if (b) ClickNext(w, b);
        return true;
    }
    if (pm->gameOverPanel && pm->gameOverPanel->activeInHierarchy()) {
        if (eng::GameObject* revive = ShownChild(pm->gameOverPanel, "ReviveButton")) {
            // A record that has revive lines revives where it has one, and only there.
            if (record_ && record_->header.version >= 2) {
                if (followAt_ >= record_->steps.size() || record_->steps[followAt_].kind != RecordStep::Kind::Revive)
                    return gm->State() != GameManager::States::GameOver;
                ++followAt_;
                stalledFrames_ = 0;
            }
            ClickNext(w, revive);
            revived_ = true;
            return true;
        }
        return gm->State() != GameManager::States::GameOver;
    }
    if (gm->IsStart() && pm->homePanel && pm->homePanel->activeInHierarchy()) {
        if (eng::GameObject* play = ShownChild(pm->homePanel, "PlayButton")) ClickNext(w, play);
        return true;
    }
    return false;
}

void Autoplay::Drive(eng::World& w) {
    if (finished_) return;
    if (target_ <= 0) {
        // No move to play: the bot touches nothing and ends once the board is at rest after
        // the first frame (in which a resumed launch's chain starts), so that the summary
        // tells that rest and the store holds it.
        eng::GameObject* g = w.Find(names::kHexGridManager);
        HexGridManager* at = g ? g->GetComponent<HexGridManager>() : nullptr;
        // The rest comes with the next group drawn, when the game stores it; a game resumed on
        // its game-over screen offers none until play resumes.
        const bool atRest = at && !at->IsChainRunning() && (at->IsStable() || !at->nextHexGroup);
        if ((++stalledFrames_ > 1 && atRest) || stalledFrames_ > kStallFrames) finished_ = true;
        return;
    }
    // A step that a minute of game time does not bring about will not come: the bot says
    // so and stops, rather than waiting for ever.
    if (++stalledFrames_ > kStallFrames * framesPerStep_) {
        if (record_) {
            problem_ =
                "the game stopped before step " + std::to_string(followAt_ + 1) + " of the record could be played";
        } else {
            GameManager* stuck = GameManager::InstanceIn(w);
            problem_ = "the bot could not act for a minute of game time after move " + std::to_string(moves_) +
                       " (game state " + std::to_string(stuck ? static_cast<int>(stuck->State()) : -1) + ")";
        }
        finished_ = true;
        return;
    }
    eng::GameObject* gridObj = w.Find(names::kHexGridManager);
    HexGridManager* grid = gridObj ? gridObj->GetComponent<HexGridManager>() : nullptr;
    GameManager* gm = GameManager::InstanceIn(w);
    eng::Vec2 idle = w.camera().ScreenToWorldPoint({w.input().pointer.x, w.input().pointer.y, 0}).xy();
    Pointer(w, idle, false, false, false);
    // An advert or a store sheet of the SDK covers the game: the bot sits it out to the
    // end and closes it with Back, as a player would (a video then pays, a sheet cancels).
    if (w.sdk().OverlayShown()) {
        if (++overlayFrames_ >= kOverlayFrames) {
            w.input().backDown = true;
            overlayFrames_ = 0;
            stalledFrames_ = 0;
        }
        return;
    }
    overlayFrames_ = 0;
    if (!grid || !gm) return;
    if (!touring_ && DriveScreens(w)) return;
    if (gm->State() == GameManager::States::GameOver) {
        if (phase_ == Phase::WaitChain) ++moves_;
        gameOver_ = true;
        finished_ = true;
        return;
    }
    eng::GameObject* groupObj = grid->nextHexGroup.get();
    HexGroup* group = groupObj ? groupObj->GetComponent<HexGroup>() : nullptr;
    switch (phase_) {
        case Phase::WaitReady: {
            if (!group || !group->isActiveAndEnabled() || !gm->IsPlay() || grid->Spawnable() || grid->IsChainRunning())
                return;
            if (group->OrderedChildren().empty() || group->Action() != HexGroup::Actions::None) return;
            if (!powerups::BetweenMoves(*grid)) return;
            for (auto* t : group->hexs->children())
                if (t->GetComponent<Hex>()->HexNumber() < 1) return;
            // The tutorial hands over a group whose control is off until it is tapped, as
            // its thumb shows; tap until it turns, then plan on the turned group.
            if (auto* control = groupObj->GetComponent<HexGroupControl>(); control && !control->enabled()) {
                turnsLeft_ = 1;
                tapFrame_ = 0;
                tutorialTap_ = true;
                phase_ = Phase::Tap;
                return;
            }
            // Coins on their way to the counter land first: the purse a move starts with is
            // then the same whatever frame the move is made in, so records replay exactly.
            if (eng::GameObject* c = w.Find(names::kCoin))
                if (auto* coins = c->GetComponent<CoinManager>(); coins && coins->CoinsInFlight() > 0) return;
            if (record_) {
                FollowNext(w, *group);
                return;
            }
            if (failures_ == 0 && tourEvery_ > 0 && moves_ >= nextTour_) {
                StartTour();
                phase_ = Phase::Script;
                return;
            }
            if (failures_ == 0 && OpenSurpriseBox(w)) {
                phase_ = Phase::Script;
                return;
            }
            Plan(w, *grid, *group);
            if (finished_ || failures_ > 0) return;
            bool alive = std::any_of(options_.begin(), options_.end(), [](const Placement& p) { return p.keepsAlive; });
            if (!alive && RescueWithPowerUp(w, *grid)) {
                phase_ = Phase::Script;
                return;
            }
            return;
        }
        case Phase::Tap: {
            eng::Vec2 pad = group->DefaultPos().xy();
            if (tapFrame_ == 0) {
                Pointer(w, pad, true, true, false);
                tapFrame_ = 1;
            } else {
                Pointer(w, pad, false, false, true);
                tapFrame_ = 0;
                --turnsLeft_;
                phase_ = Phase::WaitTurn;
            }
            return;
        }
        case Phase::WaitTurn:
            if (group->Action() != HexGroup::Actions::None) return;
            if (tutorialTap_) {
                tutorialTap_ = false;
                phase_ = Phase::WaitReady;  // plan on the turned group
                return;
            }
            phase_ = turnsLeft_ > 0 ? Phase::Tap : Phase::Drag;
            return;
        case Phase::Drag: {
            if (pathStep_ == 0) {
                Pointer(w, group->DefaultPos().xy(), true, true, false);
                ++pathStep_;
                return;
            }
            if (pathStep_ <= path_.size()) {
                Pointer(w, path_[pathStep_ - 1], false, true, false);
                ++pathStep_;
                return;
            }
            Pointer(w, path_.back(), false, false, true);
            phase_ = Phase::Check;
            launched_ = groupObj;
            lastLaunch_ = options_[option_];
            lastLaunchRedid_ = redoing_;
            return;
        }
        case Phase::Check:
            if (grid->Spawnable()) {
                phase_ = Phase::WaitChain;
            } else if (record_) {
                problem_ = "move " + std::to_string(moves_ + 1) + " did not launch where the record aimed it";
                finished_ = true;
            } else {
                ++failures_;
                phase_ = Phase::WaitReady;
            }
            return;
        case Phase::Script: {
            if (script_.empty()) {
                phase_ = Phase::WaitReady;
                return;
            }
            if (script_.front()(w)) {
                script_.pop_front();
                stalledFrames_ = 0;
            }
            return;
        }
        case Phase::WaitChain: {
            eng::GameObject* l = launched_.get();
            HexGroup* lg = l ? l->GetComponent<HexGroup>() : nullptr;
            if (lg && lg->enabled()) return;  // still flying
            if (grid->Spawnable() || grid->IsChainRunning()) return;
            ++moves_;
            failures_ = 0;
            stalledFrames_ = 0;
            if (moves_ >= target_) finished_ = true;
            phase_ = Phase::WaitReady;
            return;
        }
    }
}

void Autoplay::Follow(const Record* record, ReplayCheck* check) {
    record_ = record;
    check_ = check;
    followAt_ = 0;
    // With the move target out of reach, the end of the record stops the run, not a count.
    target_ = std::numeric_limits<long>::max();
    finished_ = false;
}

void Autoplay::FollowNext(eng::World& w, const HexGroup& group) {
    if (followAt_ >= record_->steps.size()) {
        // Every step is played; the run ends once the last has been seen to end.
        if (check_->Complete()) finished_ = true;
        return;
    }
    const RecordStep& step = record_->steps[followAt_++];
    stalledFrames_ = 0;
    if (step.kind == RecordStep::Kind::Revive) {
        // Played on the game-over screen; a group on offer means the game did not end there.
        problem_ =
            "the record revives after move " + std::to_string(check_->movesChecked()) + ", where the game goes on";
        finished_ = true;
        return;
    }
    if (step.kind == RecordStep::Kind::PowerUp) {
        powerUpReplay_.Start(w, step.powerUp);
        script_.push_back([this](eng::World& world) { return powerUpReplay_.Drive(world); });
        phase_ = Phase::Script;
        return;
    }
    std::vector<int> numbers;
    for (auto* t : group.hexs->children()) numbers.push_back(t->GetComponent<Hex>()->HexNumber());
    if (!check_->Offered(ShapeName(group.shape), numbers, &problem_)) {
        finished_ = true;
        return;
    }
    Placement p;
    p.turns = ((step.move.turns - GroupTurns(group)) % 6 + 6) % 6;
    p.column = step.move.column;
    options_ = {p};
    option_ = 0;
    Aim(group, p);
}

}  // namespace ambrel::app
