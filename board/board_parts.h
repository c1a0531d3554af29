// The board manager's partners. board/ includes nothing above itself: what other folders
// do for the board manager comes in through these interfaces and hooks, which the scene
// fills in. pieces/ offers the next group (GroupSpawner) and draws the connectors
// (ConnectionManager); resolution/ runs the chain after a landing (MergeResolution); the
// hooks reach the session and the power-ups.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "board/board.h"
#include "board/hex_grid_pos.h"
#include "engine/routine.h"
#include "engine/services.h"

namespace eng {
class GameObject;
struct Template;
}  // namespace eng

namespace ambrel {

using Pattern = std::vector<HexGridPosPtr>;

// Where a group shape fits: the pattern's offsets and the anchor's column.
struct PatternAndColumn {
    Pattern pattern;
    int column = 0;
};

// The connectors between equal neighbours, kept in step with the grid.
class TileConnectors {
public:
    virtual void MakeConnections() = 0;
    virtual void RemoveConnection(int instanceId) = 0;
    virtual void MakeNextHexGroupConnection(eng::GameObject* group) = 0;

protected:
    ~TileConnectors() = default;
};

// Which group comes next, and where shapes still fit.
class GroupSpawning {
public:
    virtual void Spawn(eng::GameObject* group) = 0;
    virtual std::vector<const eng::Template*> GetAvialableHexGroups() = 0;
    virtual std::optional<PatternAndColumn> GetAvialableSpacePosition(const eng::Template& prefab) = 0;
    virtual void RefreshAvailableHexNumbers() = 0;

protected:
    ~GroupSpawning() = default;
};

// What the board does after a landing: merges, settling, bombs, and their counts.
class ChainResolution {
public:
    virtual void StartDeleteHexs() = 0;
    virtual eng::Routine DeleteHexs() = 0;
    virtual bool DecreaseRow() = 0;
    virtual void Revive() = 0;
    virtual bool IsChainRunning() const = 0;
    virtual int MergeCount() const = 0;
    virtual int ComboCount() const = 0;
    virtual int BombCount() const = 0;
    virtual int NextCoinScore() const = 0;
    // A resumed game pays its next threshold coin one step above its score.
    virtual void RestartCoinScore() = 0;
    // A launch is stored as it is let go, its chain still to run: this adds the mark that
    // says so, with what the chain needs to run on resume as it would have gone on.
    virtual void KeepLaunch(eng::Settings::Batch& launch) = 0;
    // On resume, with the stored launch's tiles on the board: runs its chain as it would
    // have run (the coins it had already credited are taken back first, as it pays them
    // again). Its end offers the next group.
    virtual void ResumeLaunch() = 0;

protected:
    ~ChainResolution() = default;
};

// Calls into the folders above the board (session/, powerups/). An unset hook means no
// such part is in the scene: no play, no game over, the tutorial done, nothing to refresh.
struct BoardHooks {
    std::function<bool()> isPlay;            // the player may move the group now
    std::function<void()> gameOver;          // no group fits any more
    std::function<bool()> isTipCompleted;    // the tutorial is over: more numbers may come
    std::function<void(int score)> spawned;  // a group was offered: power-up buttons and the box
    // The player released a group on a valid place: the board before it lands (for undo),
    // the board once it has, and the launch's mark. They are stored at once, in one
    // transaction, so that a kill during the flight or the chain keeps the move.
    std::function<void(const Board& before, const Board& landed, eng::GameObject* group, eng::Settings::Batch launch)>
        launched;
};

}  // namespace ambrel
