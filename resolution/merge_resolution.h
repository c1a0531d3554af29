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
    bool IsChainRunning() const override { return chainRuns > 0; }
    int MergeCount() const override { return mergeCount; }
    int ComboCount() const override { return comboCount; }
    int BombCount() const override { return bombCount; }
    int NextCoinScore() const override { return nextCoinScore; }
    void RestartCoinScore() override;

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
    int chainRuns = 0;  // runs of DeleteHexs or blasts started and not yet handed on
    int comboCount = 0;
    int bombCount = 0;
};

}  // namespace ambrel
