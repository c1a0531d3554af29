// The board manager: the cell grid and its geometry, spawning and the placement search,
// the saved board, merge resolution, the bomb and the coins paid at score thresholds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/hex_grid_pos.h"
#include "engine/math.h"
#include "engine/object.h"

namespace ambrel {

class Hex;
class TrashController;
class HammerController;
class UndoController;
class SurpriseBoxController;
class CoinManager;
class ConnectionManager;
class ScoreManager;
class ComboMananger;

using Pattern = std::vector<HexGridPosPtr>;

class HexGridManager : public eng::Component {
public:
    static constexpr float xStep = 0.64173f;
    static constexpr float yStep = 0.741f;
    static constexpr float yStepHalf = 0.3705f;
    static constexpr int column = 7;
    static constexpr int row = 16;
    static constexpr int destroyCount = 3;
    static constexpr int NextCoinScoreStep = 100;
    static constexpr const char* PrefsHexGridString = "HexGridString";
    static constexpr const char* PrefsHexGroupString = "HexGroupString";

    struct PatternAndColumn {
        Pattern pattern;
        int column = 0;
    };

    // ---- fields, in declaration order ("scene" ones are set by the scene)
    eng::ObjRef hexGrid[column][row];
    std::vector<const eng::Template*> hexGroupPrefabs;   // scene
    std::vector<const eng::Template*> hexPrefabs;        // scene, number - 1
    std::vector<const eng::Template*> hexColorPrefabs;   // scene, number - 1
    std::vector<const eng::Template*> hexShadowPrefabs;  // scene, number - 1
    const eng::Template* hex9Bomb = nullptr;             // scene
    const eng::Template* hexagonPrefab = nullptr;        // scene
    eng::GameObject* rotator = nullptr;                  // scene: the launch pad
    std::vector<int> availableHexNumbers;
    TrashController* trashController = nullptr;                // scene
    HammerController* hammerController = nullptr;              // scene
    UndoController* undoController = nullptr;                  // scene
    SurpriseBoxController* surpriseBoxController = nullptr;    // scene
    CoinManager* coinManager = nullptr;                        // scene
    ConnectionManager* connectionManager = nullptr;            // scene

private:
    eng::Ref<ScoreManager> scoreManager;
    eng::Ref<ComboMananger> comboManager;
    int nextCoinScore = 100;
    int mergeCount = 0;

public:
    eng::ObjRef nextHexGroup;

private:
    bool spawnable = false;

public:
    // ---- grid and coordinates
    static int GetStartRowByColumn(int x) { return 15 ^ (x & 1); }
    static int GetStartColumnByRow(int y) { return (y & 1) ? 0 : 1; }
    static bool IsHexGridPosCorrect(int x, int y) { return InsideHexGrid(x, y) && ((x ^ y) & 1); }
    static bool InsideHexGrid(int x, int y) { return x >= 0 && x <= 6 && y >= 0 && y <= 15; }
    static bool InsideHexGrid(const HexGridPos& p) { return InsideHexGrid(p.x, p.y); }
    static bool InsideHexGridByX(const HexGridPos& p) { return p.x >= 0 && p.x <= 6; }
    static bool InsideHexGridByY(const HexGridPos& p) { return p.y >= 0 && p.y <= 15; }
    static eng::Vec2 GetPosition(const HexGridPos& p) { return {p.x * xStep, p.y * yStepHalf}; }
    static HexGridPosPtr GetHexGridPosition(eng::Vec2 point);
    bool IsHexGridEmpty() const;
    void DeleteAllHex();
    // The tile in a cell, or null; the caller guarantees the range.
    eng::GameObject* TileAt(int x, int y) const { return hexGrid[x][y].get(); }
    Hex* HexAt(int x, int y) const;

    // ---- spawning and the placement search
    void Spawn(eng::GameObject* group);
    std::vector<const eng::Template*> GetAvialableHexGroups();
    std::optional<PatternAndColumn> GetAvialableSpacePosition(const eng::Template& prefab);
    void RefreshAvailableHexNumbers();
    void AddAvailableHexNumber(int number);
    bool Spawnable() const { return spawnable; }
    void Spawnable(bool v) { spawnable = v; }

    // ---- saved board and revive
    void StoreHexGrid();
    // False (board untouched) when a stored text is malformed.
    bool RestoreHexGrid();
    void Revive();
    static std::string BoardText(const eng::ObjRef (&grid)[column][row]);
    static std::string SnapshotBoardText(const eng::ObjRef (&grid)[column][row]);
    // Parses a board text into numbers [x][y]; false when it is not of that form.
    static bool ParseBoardText(const std::string& text, int (&out)[column][row]);
    static bool ParseSnapshotBoardText(const std::string& text, int (&out)[column][row]);

    // ---- resolution
    void StartDeleteHexs();
    eng::Routine DeleteHexs();
    bool DecreaseRow();
    int MergeCount() const { return mergeCount; }
    void UpdateBackHexGrid(const eng::ObjRef (&grid)[column][row], eng::GameObject* group);
    void ResetHexCheck();
    // A chain (merges, settling, a blast) is running; launches and power-ups wait for it.
    bool IsChainRunning() const { return chainRuns > 0; }
    int NextCoinScore() const { return nextCoinScore; }
    // Totals since creation, for the move record and the autoplay summary.
    int ComboCount() const { return comboCount; }
    int BombCount() const { return bombCount; }

    // ---- engine
    void Awake() override;
    void Start() override;

private:
    friend class HexGridManagerTestAccess;
    std::vector<Pattern>& GetPatterns(const eng::Template& prefab, std::vector<Pattern>& list);
    float GetDistance(const HexGridPos& a, const HexGridPos& b) const;
    bool IsHexsConnected(const HexGridPos& a, const HexGridPos& b) const;
    void GetSameColorHexPos(int number, const HexGridPosPtr& pos, std::vector<HexGridPosPtr>& list);
    void ResetFlag(std::vector<HexGridPosPtr>& list);
    void SetDistances(const HexGridPosPtr& p, std::vector<HexGridPosPtr>& list);
    std::vector<HexGridPosPtr> Quicksort(std::vector<HexGridPosPtr> list);
    HexGridPosPtr GetBoomPos() const;
    eng::Routine BoomAndDelete(HexGridPosPtr cell, int boomRowNumber, bool isScoreAble);
    eng::Routine Boom(HexGridPosPtr startHexGridPos, int rowNumber, bool isScoreAble);
    void CheckNextCoinScore(eng::Vec2 position);
    eng::Routine CallEarnHex(eng::Vec2 position, int coinCount);

    int chainRuns = 0;  // runs of DeleteHexs or blasts started and not yet handed on
    int comboCount = 0;
    int bombCount = 0;
};

}  // namespace ambrel
