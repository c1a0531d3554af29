// The board manager: the cell grid and its geometry, the saved board, and the entry to
// the duties other folders carry out for it (the next group, the chain after a landing).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_parts.h"
#include "board/hex_grid_pos.h"
#include "engine/math.h"
#include "engine/object.h"

namespace ambrel {

class Hex;

class HexGridManager : public eng::Component {
public:
    static constexpr float xStep = 0.64173f;
    static constexpr float yStep = 0.741f;
    static constexpr float yStepHalf = 0.3705f;
    static constexpr int column = Board::kColumns;
    static constexpr int row = Board::kRows;
    static constexpr int destroyCount = Board::kMergeSize;
    static constexpr int NextCoinScoreStep = 100;
    static constexpr const char* PrefsHexGridString = "HexGridString";
    static constexpr const char* PrefsHexGroupString = "HexGroupString";
    // Stored with a launch's board, removed with the next rest: the chain of that launch has
    // not come to rest. It holds what the chain starts from: the next threshold coin's score,
    // the merges counted towards a combo and the combos so far ("300,1,0").
    static constexpr const char* PrefsChainPending = "ChainPending";
    // The coins that chain has credited so far, taken back when it runs again on resume.
    static constexpr const char* PrefsChainCoins = "ChainCoins";

    using PatternAndColumn = ambrel::PatternAndColumn;

    // ---- fields ("scene" ones are set by the scene)
    std::vector<const eng::Template*> hexGroupPrefabs;   // scene
    std::vector<const eng::Template*> hexPrefabs;        // scene, number - 1
    std::vector<const eng::Template*> hexColorPrefabs;   // scene, number - 1
    std::vector<const eng::Template*> hexShadowPrefabs;  // scene, number - 1
    const eng::Template* hex9Bomb = nullptr;             // scene
    const eng::Template* hexagonPrefab = nullptr;        // scene
    eng::GameObject* rotator = nullptr;                  // scene: the launch pad
    std::vector<int> availableHexNumbers;
    TileConnectors* connectionManager = nullptr;  // scene
    GroupSpawning* spawning = nullptr;            // scene
    ChainResolution* resolution = nullptr;        // scene
    BoardHooks hooks;                             // scene
    eng::ObjRef nextHexGroup;

    // ---- grid and coordinates
    static int GetStartRowByColumn(int x) { return Board::TopRow(x); }
    static int GetStartColumnByRow(int y) { return Board::FirstColumn(y); }
    static bool IsHexGridPosCorrect(int x, int y) { return Board::IsCell(x, y); }
    static bool InsideHexGrid(int x, int y) { return Board::Inside(x, y); }
    static bool InsideHexGrid(const HexGridPos& p) { return InsideHexGrid(p.x, p.y); }
    static bool InsideHexGridByX(const HexGridPos& p) { return p.x >= 0 && p.x < column; }
    static bool InsideHexGridByY(const HexGridPos& p) { return p.y >= 0 && p.y < row; }
    static eng::Vec2 GetPosition(const HexGridPos& p) { return {p.x * xStep, p.y * yStepHalf}; }
    static HexGridPosPtr GetHexGridPosition(eng::Vec2 point);
    bool IsHexGridEmpty() const;
    void DeleteAllHex();
    // The tile in a cell, or null; the caller guarantees the range.
    eng::GameObject* TileAt(int x, int y) const { return hexGrid[x][y].get(); }
    Hex* HexAt(int x, int y) const;
    void SetTile(int x, int y, eng::GameObject* tile) { hexGrid[x][y] = tile; }
    void ClearTile(int x, int y) { hexGrid[x][y].reset(); }
    // The numbers on the board as they stand.
    Board Snapshot() const;

    // ---- the next group (pieces/ decides it)
    void Spawn(eng::GameObject* group) {
        spawning->Spawn(group);
        if (nextHexGroup && onSettled) onSettled();
    }
    std::vector<const eng::Template*> GetAvialableHexGroups() { return spawning->GetAvialableHexGroups(); }
    std::optional<PatternAndColumn> GetAvialableSpacePosition(const eng::Template& prefab) {
        return spawning->GetAvialableSpacePosition(prefab);
    }
    void RefreshAvailableHexNumbers() { spawning->RefreshAvailableHexNumbers(); }
    void AddAvailableHexNumber(int number);
    bool Spawnable() const { return spawnable; }
    void Spawnable(bool v) { spawnable = v; }
    // The last spawn found no place for any group: the game is over, or on its game-over
    // screen, and nextHexGroup still refers to the last group, now on the board.
    bool NoRoom() const { return noRoom; }
    void NoRoom(bool v) { noRoom = v; }

    // ---- saved board and revive
    // The board and the next group together, in one transaction.
    void StoreHexGrid();
    // The next group's numbers in container order ("2,5,2"); empty without one on offer.
    std::string GroupText() const;
    // Nothing in flight: no chain, no launch waiting, and the next group on the pad with
    // its numbers drawn (or no room for any). A game stored now resumes exactly.
    bool IsStable() const;
    // Called each time the board may have come to rest with a group on offer: a group
    // was offered, or a chain ended without a launch. The session stores the game then.
    std::function<void()> onSettled;
    // False (board untouched) when a stored text is malformed.
    bool RestoreHexGrid();
    // A restored game whose group had no room offers none until play resumes; this makes
    // that spawn (a new group, or the game-over screen again).
    void SpawnOwedGroup();
    void Revive() { resolution->Revive(); }

    // ---- the chain after a landing (resolution/ runs it)
    void StartDeleteHexs() { resolution->StartDeleteHexs(); }
    eng::Routine DeleteHexs() { return resolution->DeleteHexs(); }
    bool DecreaseRow() { return resolution->DecreaseRow(); }
    int MergeCount() const { return resolution->MergeCount(); }
    // The released group is on its way: the board before it (for undo) and the board once
    // it lands are handed on to be stored with the launch's mark.
    void UpdateBackHexGrid(eng::GameObject* group, const Board& landed);
    // Removes the launch's mark in a batch that stores a moment at rest.
    static void ClearChainPending(eng::World& w, eng::Settings::Batch& b);
    void ResetHexCheck();
    // A chain (merges, settling, a blast) is running; launches and power-ups wait for it.
    bool IsChainRunning() const { return resolution->IsChainRunning(); }
    int NextCoinScore() const { return resolution->NextCoinScore(); }
    // Totals since creation, for the move record and the autoplay summary.
    int ComboCount() const { return resolution->ComboCount(); }
    int BombCount() const { return resolution->BombCount(); }

    // ---- session
    bool IsPlay() const { return hooks.isPlay && hooks.isPlay(); }

    // ---- engine
    void Start() override;

private:
    eng::ObjRef hexGrid[column][row];
    bool spawnable = false;
    bool groupOwed = false;
    bool noRoom = false;
};

}  // namespace ambrel
