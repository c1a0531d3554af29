// Undo: every launch keeps a snapshot of the board and the group; one undo per move
// brings both back. Score, coins and combo stay as they are.
#pragma once

#include <string>
#include <vector>

#include "board/hex_grid_manager.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "powerups/powerup_use.h"

namespace eng {
class World;
}

namespace ambrel {

class CoinManager;

class UndoController : public eng::Component {
public:
    static constexpr const char* PrefsUndoQty = "undo";
    static constexpr const char* PrefsUndoUsed = "UndoUsed";
    static constexpr const char* PrefsSavedHexGrid = "SavedHexGrid";
    static constexpr const char* PrefsSavedHexGroup = "SavedHexGroup";
    static constexpr float DisabledAlpha = 0.5f;
    // The stored snapshot is read at most once per launch, by the first controller:
    // `Restored` is the launch's (LaunchState).

    struct HexGroupStore {
        std::string gameObjectName;
        std::vector<int> numbers;
    };

    HexGridManager* hexGridManager = nullptr;  // scene
    const eng::Template* hexagon = nullptr;    // scene
    eng::Text* number = nullptr;               // scene: the stock
    eng::Image* video = nullptr;               // scene
    eng::Image* undoIcon = nullptr;            // scene
    eng::Image* hexBtnBg = nullptr;            // scene: the badge
    eng::Button* undoButton = nullptr;         // scene
    PowerUpListener onUsed;

    static int UndoQty(const eng::World& w);
    static int UndoQty();  // in the current world
    bool UndoUsed() const;
    void UndoUsed(bool used);

    void Refresh();
    // A launch let go: keeps the board before it and the group as the undo snapshot, stored
    // with the launch (the landed board and its mark, in `launch`) in one transaction.
    void UpdateHexGrid(const Board& board, const Board& landed, eng::GameObject* group, eng::Settings::Batch launch);
    void UndoClick();
    // From the start of an undo until the group has slid onto the pad.
    bool Undoing() const { return undoing; }
    const int (&SavedHexGrid() const)[HexGridManager::column][HexGridManager::row] { return savedHexGrid; }
    const HexGroupStore& SavedNextHexGroup() const { return savedNextHexGroup; }

    void Awake() override;
    void OnEnable() override;
    void OnApplicationPause(bool paused) override;

    // Snapshot group text: the group's name, ";", its numbers with ",".
    static bool ParseSnapshotGroupText(const std::string& text, HexGroupStore* out);

private:
    void Undo(bool paidByVideo);
    void Disable();
    eng::Routine MoveFirstPosition();
    void SetOpacity(float a);

    CoinManager* coinManager = nullptr;
    int savedHexGrid[HexGridManager::column][HexGridManager::row] = {};
    HexGroupStore savedNextHexGroup;
    bool undoing = false;
};

}  // namespace ambrel
