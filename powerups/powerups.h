// The power-up controllers as far as the board needs them today: the board refreshes
// them on every spawn and hands the undo controller its snapshot at every launch.
#pragma once

#include "board/hex_grid_manager.h"
#include "engine/object.h"

namespace ambrel {

class TrashController : public eng::Component {
public:
    void Refresh() { ++refreshCount; }
    int refreshCount = 0;
};

class HammerController : public eng::Component {
public:
    void Refresh() { ++refreshCount; }
    int refreshCount = 0;
};

class UndoController : public eng::Component {
public:
    static constexpr const char* PrefsSavedHexGrid = "SavedHexGrid";
    static constexpr const char* PrefsSavedHexGroup = "SavedHexGroup";
    void Refresh() { ++refreshCount; }
    // Keeps nothing yet; the snapshot texts come with the undo power-up.
    void UpdateHexGrid(const eng::ObjRef (&)[HexGridManager::column][HexGridManager::row], eng::GameObject*) {
        ++snapshots;
    }
    int refreshCount = 0;
    int snapshots = 0;
};

class SurpriseBoxController : public eng::Component {
public:
    void Refresh(int score) {
        lastScore = score;
        ++refreshCount;
    }
    int lastScore = 0;
    int refreshCount = 0;
};

}  // namespace ambrel
