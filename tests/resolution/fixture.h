// Shared helpers for the resolution tests: boards written as cell lists, a way into the
// board manager's private steps, and a recorder of what happens frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "resolution/bomb.h"
#include "resolution/merge_resolution.h"
#include "tests/game/harness.h"

namespace ambrel {

// The board manager befriends this class so that tests can reach single steps of a chain.
class HexGridManagerTestAccess {
public:
    static MergeResolution& Chain(HexGridManager& g) { return *g.gameObject().GetComponent<MergeResolution>(); }
    static std::vector<HexGridPosPtr> Group(HexGridManager& g, int x, int y) {
        std::vector<HexGridPosPtr> list;
        Chain(g).GetSameColorHexPos(g.HexAt(x, y)->HexNumber(), MakePos(x, y), list);
        g.ResetHexCheck();
        return list;
    }
    // The group from (x, y) with its depths, in the order its tiles are processed from the back.
    static std::vector<HexGridPosPtr> SortedGroup(HexGridManager& g, int x, int y) {
        auto list = Group(g, x, y);
        Chain(g).ResetFlag(list);
        Chain(g).SetDistances(list[0], list);
        return Chain(g).Quicksort(list);
    }
    static std::vector<HexGridPosPtr> Quicksort(HexGridManager& g, std::vector<HexGridPosPtr> list) {
        return Chain(g).Quicksort(std::move(list));
    }
    static HexGridPosPtr GetBoomPos(HexGridManager& g) { return Chain(g).GetBoomPos(); }
    static void CheckNextCoinScore(HexGridManager& g, eng::Vec2 p) { Chain(g).CheckNextCoinScore(p); }
    static void StartBoomAndDelete(HexGridManager& g, int x, int y, int rows, bool score) {
        Chain(g).StartCoroutine(Chain(g).BoomAndDelete(MakePos(x, y), rows, score));
    }
    static void AddScore(HexGridManager& g, int n) { Chain(g).AddScore(n); }
    static void CallEarnHex(HexGridManager& g, eng::Vec2 p, int count) {
        Chain(g).StartCoroutine(Chain(g).CallEarnHex(p, count));
    }
};

namespace test {

struct Cell {
    int x, y, n;
};

// A board text holding exactly the given tiles (n = 10 is a bomb).
inline std::string BoardOf(const std::vector<Cell>& cells) {
    int n[HexGridManager::column][HexGridManager::row] = {};
    for (const auto& c : cells) n[c.x][c.y] = c.n;
    std::string text;
    for (int y = 0; y < HexGridManager::row; ++y) {
        if (y) text += ';';
        for (int x = 0; x < HexGridManager::column; ++x) {
            if (x) text += ',';
            text += std::to_string(n[x][y]);
        }
    }
    return text;
}

inline eng::Vec3 CellPos(int x, int y) { return {x * HexGridManager::xStep, y * HexGridManager::yStepHalf, 0}; }

inline bool Near(eng::Vec3 a, eng::Vec3 b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// Seconds of one frame, and the slack allowed on a wait that ends on a frame boundary.
constexpr double kFrame = Harness::kFrame;
constexpr double kSlack = Harness::kFrame + 1e-6;

// A scene with an empty board and the first group waiting on the pad.
class SceneTest : public ::testing::Test {
protected:
    Harness h{11};

    HexGridManager& grid() { return h.grid(); }
    double now() const { return h.world->time().time; }

    void SetCells(const std::vector<Cell>& cells) { h.SetBoard(BoardOf(cells)); }

    // A chain as after a launch: the group on the pad is gone and the end of the chain
    // spawns the next one.
    void StartLaunchedChain() {
        if (grid().nextHexGroup) h.world->Destroy(grid().nextHexGroup.get());
        h.Step();
        grid().Spawnable(true);
        grid().StartDeleteHexs();
    }
    // A chain as the hammer starts it: no spawn at its end.
    void StartHammerChain() {
        grid().Spawnable(false);
        grid().StartCoroutine(grid().DeleteHexs());
    }
    bool RunUntilChainEnds(int maxFrames = 3000) {
        return h.RunUntil([&] { return !grid().IsChainRunning(); }, maxFrames, "the chain to end");
    }
    std::vector<eng::GameObject*> ChildrenNamed(eng::GameObject& parent, const std::string& name) {
        std::vector<eng::GameObject*> out;
        for (auto* c : parent.children())
            if (c->name() == name && !c->destroyed()) out.push_back(c);
        return out;
    }
    std::vector<eng::GameObject*> FlyingCoins() { return ChildrenNamed(*h.coins().hexCoinImage, "FlyingCoin(Clone)"); }
    std::vector<eng::GameObject*> Banners() {
        return ChildrenNamed(*h.world->Find(names::kCanvas), "ComboBanner(Clone)");
    }
    std::vector<eng::GameObject*> BlastEffects() { return ChildrenNamed(grid().gameObject(), "Hex9Bomb(Clone)"); }

    // Steps until pred holds, calling sample after every frame; the game time then, or -1.
    double StepUntil(const std::function<bool()>& pred, const std::function<void()>& sample = {}, int maxFrames = 900) {
        for (int i = 0; i <= maxFrames; ++i) {
            if (sample) sample();
            if (pred()) return now();
            h.Step();
        }
        ADD_FAILURE() << "condition not reached in " << maxFrames << " frames";
        return -1;
    }
};

// Every cell of the board filled with 1, 2 or 3 so that no two neighbours are equal: a
// board that is full, stable and has no connectors.
inline std::vector<Cell> FullBoard() {
    std::vector<Cell> cells;
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = HexGridManager::GetStartRowByColumn(x); y >= 0; y -= 2) {
            int r = (y - x - 1) / 2;  // the cell's second axial coordinate, x being the first
            int c = ((x + 2 * r) % 3 + 3) % 3;
            cells.push_back({x, y, 1 + c});
        }
    return cells;
}

// Whole frames a wait of this many seconds lasts at 60 frames per second.
inline int FramesOf(double seconds) { return static_cast<int>(std::ceil(seconds * 60 - 1e-6)); }

// Follows tiles through a chain: when each one left its cell and where it last was.
struct TileWatch {
    struct Entry {
        eng::ObjRef tile;
        int x, y;
        double leftAt = -1;  // game time the cell stopped holding this tile
        eng::Vec3 last;      // last position seen while alive
    };
    std::map<std::pair<int, int>, Entry> tiles;
    const HexGridManager* g = nullptr;

    void Watch(const HexGridManager& grid, const std::vector<std::pair<int, int>>& cells) {
        g = &grid;
        for (auto [x, y] : cells) tiles[{x, y}] = Entry{grid.TileAt(x, y), x, y, -1, grid.TileAt(x, y)->position()};
    }
    void Sample(double now) {
        for (auto& [k, e] : tiles) {
            if (e.tile) e.last = e.tile->position();
            if (e.leftAt < 0 && (!e.tile || g->TileAt(e.x, e.y) != e.tile.get())) e.leftAt = now;
        }
    }
    const Entry& operator()(int x, int y) { return tiles.at({x, y}); }
};

}  // namespace test
}  // namespace ambrel
