// The resolution half of the board manager: what the board does after a group has landed.
// Merge chains, upward settling, the bomb sweep and the coins paid at score thresholds.
#pragma once

#include <vector>

#include "board/board_parts.h"
#include "board/hex_grid_pos.h"
#include "engine/math.h"
#include "engine/object.h"

namespace ambrel {

class CoinManager;
class ComboMananger;
class HexGridManager;
class ScoreManager;

class MergeResolution : public eng::Component, public ChainResolution {
public:
    // Tiles whose centres lie at most this far apart are neighbours: neighbours are 0.741
    // apart, the nearest cells that are not about 1.28.
    static constexpr float kConnectDistance = 0.841f;

    CoinManager* coinManager = nullptr;  // scene

    void StartDeleteHexs() override;
    eng::Routine DeleteHexs() override;
    bool DecreaseRow() override;
    void Revive() override;
    // The board a revive's sweep leaves (it clears rows 0 to 5 and nothing moves after),
    // known before the sweep runs so that the revive can be stored at once.
    static Board AfterReviveSweep(Board board);
    bool IsChainRunning() const override { return chains > 0; }
    int MergeCount() const override { return mergeCount; }
    int ComboCount() const override { return comboCount; }
    int BombCount() const override { return bombCount; }
    int NextCoinScore() const override { return nextCoinScore; }
    void RestartCoinScore() override;
    void KeepLaunch(eng::Settings::Batch& launch) override;
    void ResumeLaunch() override;

    void Awake() override;

private:
    friend class HexGridManagerTestAccess;
    float GetDistance(const HexGridPos& a, const HexGridPos& b) const;
    bool IsHexsConnected(const HexGridPos& a, const HexGridPos& b) const;
    void GetSameColorHexPos(int number, const HexGridPosPtr& pos, std::vector<HexGridPosPtr>& list);
    void ResetFlag(std::vector<HexGridPosPtr>& list);
    void SetDistances(const HexGridPosPtr& p, std::vector<HexGridPosPtr>& list);
    std::vector<HexGridPosPtr> Quicksort(std::vector<HexGridPosPtr> list);
    HexGridPosPtr GetBoomPos() const;
    // What one run of the chain did: merged a group, moved tiles up.
    struct RunOutcome {
        bool merged = false, moved = false;
    };
    // One run: merges the first group of equal tiles into its topmost, then settles.
    eng::Routine MergeAndSettle(RunOutcome* outcome);
    eng::Routine ReviveSweep();
    // Starts the blast and waits the time it takes; the chain goes on after it.
    eng::Routine BoomAndDelete(HexGridPosPtr cell, int boomRowNumber, bool isScoreAble);
    eng::Routine Boom(HexGridPosPtr startHexGridPos, int rowNumber, bool isScoreAble);
    void CheckNextCoinScore(eng::Vec2 position);
    eng::Routine CallEarnHex(eng::Vec2 position, int coinCount);
    int Score() const;
    void AddScore(int n);

    HexGridManager* grid = nullptr;
    eng::Ref<ScoreManager> scoreManager;
    eng::Ref<ComboMananger> comboManager;
    int nextCoinScore = 100;
    int mergeCount = 0;
    int chains = 0;  // chain routines alive (a landing's, a hammer blow's, a revive's)
    int comboCount = 0;
    int bombCount = 0;
    // Counts the launches stored in this world; a coin earned by a launch's chain carries
    // its number, so that a coin still flying from an earlier chain is never taken for one
    // of the stored launch's.
    int launchSerial = 0;
};

}  // namespace ambrel
