// What one launch of the game keeps across reloads of the game scene: the flags that live
// for the run rather than for one scene load. The world owns it, so every new world (a
// launch, a test's, a replay's) starts from these values with nothing to reset by hand.
#pragma once

#include <string>

#include "engine/world.h"

namespace ambrel {

struct LaunchState {
    // GameManager: the first scene start of this run is still to be handled.
    bool GameStart = true;
    // DontDestroyOnloadObject: the start-up events of this run are still to be reported.
    bool isSeasonStart = true;
    // DontDestroyOnloadObject: the tutorial is running.
    bool isMissionTutorial = false;
    // The one free video of the hammer and of replace in this game (a game's start, a
    // resume and a revive offer them again).
    bool HammerForRV = true;
    bool TrashForRV = true;
    // StarterPackManager: the popup was closed with its close button in this run; not stored.
    bool StarterPackShowed = false;
    // UndoController: the stored undo snapshot has been read, by the first controller.
    bool Restored = false;
    // BackgroundController: the banner's last height, shown on every scene's strip.
    int backgroundLastHeight = 0;
    // GameSlot: the game on the board is the daily challenge.
    bool daily = false;
    // DailyChallenge: the day to play instead of today (--daily); with it the daily starts
    // at launch.
    std::string launchDate;
};

inline LaunchState& Launch(eng::World& w) { return w.State<LaunchState>(); }

}  // namespace ambrel
