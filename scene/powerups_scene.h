// The power-ups' part of the scene: the four controls around the board, the hammer's
// markers and blow, the can, the surprise-box popup and its prize card.
#pragma once

#include "engine/world.h"
#include "scene/art.h"

namespace ambrel {

class CoinManager;
class HammerController;
class HexGridManager;
class SurpriseBoxController;
class TrashController;
class UndoController;

class HintController;

struct PowerUpsScene {
    TrashController* trash = nullptr;
    HammerController* hammer = nullptr;
    UndoController* undo = nullptr;
    SurpriseBoxController* box = nullptr;
    HintController* hint = nullptr;
};

// The controls go under hud; the popup goes last under canvas, above everything else.
PowerUpsScene BuildPowerUps(eng::World& w, const Palette& skin, eng::GameObject* hud, eng::GameObject* canvas,
                            CoinManager* coins);
// Once the board manager exists: the board's references to the power-ups and back.
void ConnectPowerUps(const PowerUpsScene& p, HexGridManager* grid, const eng::Template* boardTile);

}  // namespace ambrel
