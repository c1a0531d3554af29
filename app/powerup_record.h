// Watches the power-ups and writes one JSON line per use once its effect has ended: a
// hammer's line ends with its chain, a replace's with the new group on the pad.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/move_record.h"
#include "engine/object.h"
#include "powerups/powerup_use.h"

namespace eng {
class World;
}

namespace ambrel {
class HammerController;
class HintController;
class SurpriseBoxPanel;
class TrashController;
class UndoController;
class GameManager;
}  // namespace ambrel

namespace ambrel::app {

// A power-up's use, or a revive (powerup "revive", written as a line of its own kind).
struct PowerUpLine {
    std::string powerup;          // "hammer", "replace", "undo", "surpriseBox", "hint"; "revive"
    int x = -1, y = -1;           // the struck cell (hammer)
    std::string shape;            // the new group's shape (replace)
    std::vector<int> group;       // its numbers, container order (replace)
    std::string prize;            // "coin" or "undo" (surpriseBox)
    int turns = -1, column = -1;  // where the ghost showed the group (hint)
    int amount = 0;
    std::string before, after;
    int scoreBefore = 0, scoreAfter = 0, coinsBefore = 0, coinsAfter = 0;
    std::string Json() const;
};

class PowerUpRecorder {
public:
    // Call after every frame. Returns the uses whose effect ended in this frame.
    std::vector<PowerUpLine> Observe(eng::World& world);
    // Lines as a record of this version holds them (a revive has lines since version 2).
    void SetVersion(int version) { version_ = version; }

private:
    void Listen(eng::World& w);
    bool Settled(eng::World& w) const;

    std::deque<PowerUpLine> started_;
    eng::Ref<HammerController> hammer_;
    eng::Ref<TrashController> trash_;
    eng::Ref<UndoController> undo_;
    eng::Ref<SurpriseBoxPanel> box_;
    eng::Ref<HintController> hint_;
    eng::World* world_ = nullptr;
    int version_ = RecordHeader::kVersion;
    // A revive is seen as its game turning revived; the state before it is the last frame's.
    eng::Ref<GameManager> reviveWatch_;
    bool revived_ = false;
    std::string lastBoard_;
    int lastScore_ = 0, lastCoins_ = 0;
};

}  // namespace ambrel::app
