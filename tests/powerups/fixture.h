// The scene with its power-up controls, a purse the test sets, and the analytics the
// scripted SDK saw.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "powerups/powerup_links.h"
#include "powerups/powerups.h"
#include "resolution/score_manager.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel::test {

// Only x and y are compared; a difference in z is ignored.
inline bool Near3(eng::Vec3 a, eng::Vec3 b, float eps = 1e-3f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}

// Rows count in half steps of height, so two neighbours in the same column are two rows, or 2 *
// yStepHalf, apart.
inline eng::Vec2 CellAt(int x, int y) { return {x * HexGridManager::xStep, y * HexGridManager::yStepHalf}; }

class PowerUpTest : public ::testing::Test {
protected:
    explicit PowerUpTest(uint64_t seed = 5) : h(seed) {}
    void SetUp() override { ASSERT_TRUE(h.WaitForGroup()); }

    Harness h;

    HexGridManager& grid() { return h.grid(); }
    // The lookups of the controls are dereferenced unchecked, so they need a loaded scene that
    // contains the control.
    HammerController& hammer() { return *h.world->FindObjectOfType<HammerController>(true); }
    TrashController& trash() { return *h.world->FindObjectOfType<TrashController>(true); }
    UndoController& undo() { return *h.world->FindObjectOfType<UndoController>(true); }
    SurpriseBoxController& box() { return *h.world->FindObjectOfType<SurpriseBoxController>(true); }
    eng::Button& button(const char* name) { return *h.world->Find(name)->GetComponent<eng::Button>(); }
    float opacity(const char* name) { return h.world->Find(name)->GetComponent<eng::CanvasGroup>()->alpha; }
    bool shown(eng::GameObject* o) { return o && o->activeInHierarchy(); }

    void SetCoins(int n) { h.coins().Coin(n); }
    int Coins() { return h.coins().Coin(); }

    // Names of the analytics events since the last call, and their "rvType" or "powerUpName".
    std::vector<std::string> Events() {
        // Reading empties the list, so a test calls this once to drop earlier events and keeps the
        // result if it has several checks to make. An event reads like "rvWatched Hammer": its
        // name, then the values of those keys it carries.
        std::vector<std::string> out;
        for (const auto& e : h.fakeSdk.events) {
            std::string n = e.name;
            if (e.params) {
                for (const char* key : {"rvType", "powerUpName", "productID", "UIName"})
                    if (auto* v = e.params->Find(key)) n += std::string(" ") + v->AsText();
            }
            out.push_back(n);
        }
        h.fakeSdk.events.clear();
        return out;
    }
    static bool Has(const std::vector<std::string>& events, const std::string& e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    }

    // Until nothing moves: no chain, no power-up at work, the group ready on the pad.
    bool RunUntilSettled(int maxFrames = 3000) {
        // The group is checked for null before use, since there is none for a moment during a
        // replacement. The limit of 3000 frames is 50 seconds of play at 60 frames per second.
        return h.RunUntil(
            [&] {
                HexGroup* g = h.nextGroup();
                return powerups::BetweenMoves(grid()) && g && g->Action() == HexGroup::Actions::None &&
                       h.coins().CoinsInFlight() == 0 && g->OrderedChildren().size() > 0;
            },
            maxFrames, "the power-ups to settle");
    }
    // Index i of the result is tile i of the group. A group must be present.
    std::vector<int> GroupNumbers() {
        std::vector<int> out;
        for (auto* t : grid().nextHexGroup->GetChild(0)->children()) out.push_back(t->GetComponent<Hex>()->HexNumber());
        return out;
    }
    // Launches the next group over a column (tile 0 above it) and waits for its chain.
    void Launch(int column) {
        // The spawn flag goes up when a group leaves the pad, which is how a launch is told from a
        // drag that was refused. A failed assertion here leaves only this helper, and the calling
        // test goes on.
        h.DragAndRelease({column * HexGridManager::xStep, 6.5f});
        ASSERT_TRUE(grid().Spawnable()) << "the group did not launch";
        ASSERT_TRUE(h.RunUntilIdle());
        ASSERT_TRUE(h.WaitForGroup());
    }
};

}  // namespace ambrel::test
