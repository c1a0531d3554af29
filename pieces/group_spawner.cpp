/*
 * Chooses the next group and hands it to the grid. Spawn first sweeps out empty shells and resets
 * the grid's flags, then either adopts the group it was given or refreshes the numbers, gathers
 * the templates that still fit and instantiates one at random. When none fits, it raises the
 * no-room flag and calls the game-over hook. All board state lives in the HexGridManager, which
 * Awake expects on the same game object.
 */
#include "pieces/group_spawner.h"

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/group_shape.h"
#include "pieces/hex_group.h"
#include "resolution/score_manager.h"

namespace ambrel {

namespace {
// A copy with its own positions, so that no caller can change the shared tables.
Pattern Copy(const Pattern& p) {
    Pattern out;
    out.reserve(p.size());
    for (const auto& c : p) out.push_back(MakePos(c->x, c->y));
    return out;
}

// A placed group whose tiles have all merged away is an empty shell (its tile container,
// its shadows): without this every move left one behind for the rest of the game, memory
// and every frame's update loop growing with the moves.
void DropEmptyGroups(eng::World& world, HexGridManager& grid) {
    // Gathered first and destroyed afterwards, so the child list is not being walked while Destroy
    // runs.
    std::vector<eng::GameObject*> empty;
    for (eng::GameObject* c : grid.gameObject().children()) {
        if (c == grid.nextHexGroup.get() || c->destroyed() || !c->GetComponent<HexGroup>()) continue;
        eng::GameObject* hexs = c->childCount() > 0 ? c->GetChild(0) : nullptr;
        if (hexs && hexs->childCount() == 0) empty.push_back(c);
    }
    for (eng::GameObject* c : empty) world.Destroy(c);
}
}  // namespace

void GroupSpawner::Awake() {
    grid = gameObject().GetComponent<HexGridManager>();
    if (auto* canvas = world().Find(names::kCanvas)) scoreManager = canvas->GetComponent<ScoreManager>();
}

// Without a score manager the score reads 0: spawning still works, but 6 and 7 are not unlocked by
// score.
int GroupSpawner::Score() const { return scoreManager ? scoreManager->Score() : 0; }

std::optional<PatternAndColumn> GroupSpawner::GetAvialableSpacePosition(const eng::Template& prefab) {
    const std::vector<Pattern>& patterns = PatternsOf(ShapeOf(prefab));
    // The first fit wins: columns in rising order, then cells upwards, then patterns in table
    // order. Rows go by two because a column has a cell only on every second row.
    for (int i = 0; i < Board::kColumns; ++i)
        for (int j = Board::BottomRow(i); j < Board::kRows; j += 2)
            for (const auto& pattern : patterns) {
                bool fits = true;
                for (const auto& off : pattern) {
                    int cx = i + off->x, cy = j + off->y;
                    // Inside comes first, so TileAt is not asked about a cell off the board.
                    if (!Board::Inside(cx, cy) || grid->TileAt(cx, cy)) {
                        fits = false;
                        break;
                    }
                }
                if (fits) return PatternAndColumn{Copy(pattern), i};
            }
    return std::nullopt;
}

std::vector<const eng::Template*> GroupSpawner::GetAvialableHexGroups() {
    std::vector<const eng::Template*> out;
    for (const auto* t : grid->hexGroupPrefabs)
        if (t && GetAvialableSpacePosition(*t)) out.push_back(t);
    return out;
}

void GroupSpawner::RefreshAvailableHexNumbers() {
    auto& numbers = grid->availableHexNumbers;
    numbers.clear();
    numbers.insert(numbers.end(), {1, 2, 3});
    // A missing hook counts as a completed tip. With the tip done and a score of 700 the list
    // starts as 1 to 6; the numbers on the board are then passed to the grid as well.
    if (!grid->hooks.isTipCompleted || grid->hooks.isTipCompleted()) {
        numbers.insert(numbers.end(), {4, 5});
        int score = Score();
        if (score >= 500) numbers.push_back(6);
        if (score >= 1000) numbers.push_back(7);
    }
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = 0; y < Board::kRows; ++y)
            if (Hex* h = grid->HexAt(x, y)) grid->AddAvailableHexNumber(h->HexNumber());
}

void GroupSpawner::Spawn(eng::GameObject* group) {
    DropEmptyGroups(world(), *grid);
    // Both flags are cleared before the choice, so a no-room state from an earlier spawn does not
    // linger and can be raised afresh below.
    grid->Spawnable(false);
    grid->NoRoom(false);
    auto adopt = [&](eng::GameObject* g) {
        grid->nextHexGroup = g;
        g->SetParent(&grid->gameObject(), true);
        if (grid->connectionManager) grid->connectionManager->MakeNextHexGroupConnection(g);
    };
    // A group passed in skips the number refresh and the fit test, and its position is not set
    // here.
    if (group) {
        adopt(group);
    } else {
        // Must come before Instantiate, since new tiles draw their numbers from this list.
        RefreshAvailableHexNumbers();
        auto candidates = GetAvialableHexGroups();
        if (candidates.empty()) {
            grid->NoRoom(true);
            if (grid->hooks.gameOver) grid->hooks.gameOver();
        } else {
            // The upper bound has to be exclusive: with three candidates only 0, 1 and 2 are valid
            // indexes.
            int i = world().random().Range(0, static_cast<int>(candidates.size()));
            eng::GameObject* copy = world().Instantiate(*candidates[static_cast<size_t>(i)]);
            adopt(copy);
            if (grid->rotator) copy->SetPosition(grid->rotator->position());
        }
    }
    // Runs after a game over too, so a listener cannot take it as proof that a new group exists.
    if (grid->hooks.spawned) grid->hooks.spawned(Score());
}

}  // namespace ambrel
