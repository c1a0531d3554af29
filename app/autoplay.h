// A bot that plays through the real input path: taps on the pad to turn the group, then
// presses, drags and releases it over the column it chose.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/powerup_replay.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/services.h"
#include "pieces/placements.h"

namespace eng {
class World;
}

namespace ambrel {
class Board;
class HexGridManager;
class HexGroup;
}  // namespace ambrel

namespace ambrel::app {

// The named control among root's descendants, if it is shown.
eng::GameObject* ShownChild(eng::GameObject* root, const std::string& name);

struct Record;
class ReplayCheck;

// The bot's placement choice lives with the pieces, where the hint uses it too.
using ambrel::AnyShapeFits;
using ambrel::Placement;
using ambrel::PlanPlacement;
using ambrel::RankPlacements;

class Autoplay {
public:
    // framesPerStep > 1 slows the drag down so it can be watched.
    Autoplay(long moves, uint64_t seed, int framesPerStep = 1);
    // Writes this frame's pointer into the world's input. Call before every frame.
    void Drive(eng::World& world);
    bool Finished() const { return finished_; }
    long moves() const { return moves_; }
    bool gameOver() const { return gameOver_; }
    // Whether the bot took a revive at a game over.
    bool revived() const { return revived_; }
    // Set when the bot gave up (no planned placement would launch).
    const std::string& problem() const { return problem_; }
    // Power-ups the bot has used.
    long hammers() const { return hammers_; }
    long replaces() const { return replaces_; }
    long undos() const { return undos_; }
    long surpriseBoxes() const { return surpriseBoxes_; }
    // Plays the record's moves and power-up uses, in its order, instead of choosing; the
    // check says whether the group on offer is the recorded one. Both outlive the bot.
    void Follow(const Record* record, ReplayCheck* check);
    // The placement the bot went for last.
    const Placement* chosen() const { return option_ < options_.size() ? &options_[option_] : nullptr; }
    // Every `moves` moves (0: never), between two moves, the bot opens every popup the game
    // has, one after another, holds each open a moment and closes it, then steps the skin:
    // a long game then shows each of them many times (AMBREL_AUTOPLAY_POPUPS, for benches).
    void TourPopupsEvery(long moves) { tourEvery_ = moves, nextTour_ = moves; }
    long tours() const { return tours_; }

private:
    static constexpr int kOverlayFrames = 6 * 60;  // longer than any advert's countdown
    static constexpr long kStallFrames = 60 * 60;  // a minute of game time without a step
    int overlayFrames_ = 0;
    enum class Phase { WaitReady, Tap, WaitTurn, Drag, Check, WaitChain, Script };
    // One step of a scripted use of the controls; called each frame until it says done.
    using Action = std::function<bool(eng::World&)>;
    void Pointer(eng::World& w, eng::Vec2 p, bool down, bool held, bool up);
    void Plan(eng::World& w, HexGridManager& grid, HexGroup& group);
    // Taps for the placement's turns, then the drag to its column.
    void Aim(const HexGroup& group, const Placement& p);
    void FollowNext(eng::World& w, const HexGroup& group);
    // When no placement keeps the board alive: undo, else hammer, else replace. False
    // when none of them can be had.
    bool RescueWithPowerUp(eng::World& w, HexGridManager& grid);
    bool OpenSurpriseBox(eng::World& w);
    // The popup tour's script (autoplay_tour.cpp).
    void StartTour();
    // Presses the named control inside the object pick gives (skipped when it is not shown).
    Action ClickIn(std::function<eng::GameObject*(eng::World&)> pick, std::string name);
    Action Click(const std::string& name);
    Action TapAt(eng::Vec2 world);
    Action WaitFor(std::function<bool(eng::World&)> pred, int maxFrames);
    Action Then(std::function<void(eng::World&)> f);
    // What a player does about the screens: play on the home screen, resume a welcome back,
    // close any other popup, revive when offered. True while the screens need the pointer.
    bool DriveScreens(eng::World& w);
    // Presses on this frame and releases on the next, at the button's centre.
    void ClickNext(eng::World& w, eng::GameObject* button);

    long target_;
    long moves_ = 0;
    int framesPerStep_;
    eng::Random rnd_;
    Phase phase_ = Phase::WaitReady;
    std::vector<Placement> options_;
    size_t option_ = 0;
    int turnsLeft_ = 0;
    bool tutorialTap_ = false;  // tapping a tutorial group that waits for its tap
    int tapFrame_ = 0;
    std::vector<eng::Vec2> path_;
    size_t pathStep_ = 0;
    eng::ObjRef launched_;
    bool finished_ = false;
    bool gameOver_ = false;
    bool revived_ = false;
    eng::ObjRef clicking_;  // a button pressed last frame, released this frame
    int screenWait_ = 0;    // frames to leave a screen alone after a click
    int failures_ = 0;
    std::string problem_;
    std::deque<Action> script_;
    long hammers_ = 0, replaces_ = 0, undos_ = 0, surpriseBoxes_ = 0;
    // The last launch, and after an undo the placement not to try again.
    Placement lastLaunch_;
    bool banLast_ = false;
    // This plan replaces an undone launch; the last launch did: undoing that one again
    // would go round in circles.
    bool redoing_ = false;
    bool lastLaunchRedid_ = false;
    // Following a record.
    const Record* record_ = nullptr;
    ReplayCheck* check_ = nullptr;
    size_t followAt_ = 0;
    long stalledFrames_ = 0;
    PowerUpReplay powerUpReplay_;
    long tourEvery_ = 0, nextTour_ = 0, tours_ = 0;
    bool touring_ = false;  // the tour's script answers the popups itself
};

}  // namespace ambrel::app
