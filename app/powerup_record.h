// Watches the power-ups and writes one JSON line per use once its effect has ended: a
// hammer's line ends with its chain, a replace's with the new group on the pad.
#pragma once

#include <deque>
#include <string>
#include <vector>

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
}  // namespace ambrel

namespace ambrel::app {

struct PowerUpLine {
    std::string powerup;             // "hammer", "replace", "undo", "surpriseBox", "hint"
    int x = -1, y = -1;              // the struck cell (hammer)
    std::string shape;               // the new group's shape (replace)
    std::vector<int> group;          // its numbers, container order (replace)
    std::string prize;               // "coin" or "undo" (surpriseBox)
    int turns = -1, column = -1;     // where the ghost showed the group (hint)
    int amount = 0;
    std::string before, after;
    int scoreBefore = 0, scoreAfter = 0, coinsBefore = 0, coinsAfter = 0;
    std::string Json() const;
};

class PowerUpRecorder {
public:
    // Call after every frame. Returns the uses whose effect ended in this frame.
    std::vector<PowerUpLine> Observe(eng::World& world);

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
};

}  // namespace ambrel::app
