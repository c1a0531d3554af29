// The board manager's half that decides which group comes next.
#include <algorithm>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "powerups/powerups.h"
#include "resolution/score_manager.h"
#include "session/game_manager.h"
#include "session/tip_controller.h"

namespace ambrel {

namespace {
// Offsets are (dx, dy) from an anchor cell that the search moves over the board.
Pattern P(std::initializer_list<std::pair<int, int>> cells) {
    Pattern p;
    for (auto [dx, dy] : cells) p.push_back(MakePos(dx, dy));
    return p;
}
}  // namespace

namespace {
// The shapes' patterns, made once: the search runs at every spawn and for every shape.
const std::vector<Pattern>& PatternsFor(const std::string& n) {
    // In each pattern here dx + dy is even, so a shape stays on cells of the anchor's own parity;
    // an odd sum would land between the cells the search walks. The anchor need not be covered:
    // the second line fills (0,2), (1,1) and (2,0) only.
    static const std::vector<Pattern> line = {P({{0, 0}, {0, 2}, {0, 4}}), P({{0, 2}, {1, 1}, {2, 0}}),
                                              P({{0, 0}, {1, 1}, {2, 2}})};
    static const std::vector<Pattern> star = {P({{0, 0}, {1, 1}, {1, 3}, {2, 0}}), P({{0, 0}, {1, -3}, {1, -1}, {2, 0}})};
    static const std::vector<Pattern> cross = {P({{0, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}}),
                                               P({{0, 0}, {-1, -1}, {1, 1}, {0, 2}, {0, -2}}),
                                               P({{0, 0}, {-1, 1}, {1, -1}, {0, 2}, {0, -2}})};
    // An unlisted name gets no patterns, so such a template never fits and is never offered as a
    // candidate.
    static const std::vector<Pattern> none;
    if (n == "HexGroup3") return line;
    if (n == "HexGroup4") return star;
    if (n == "HexGroup5") return cross;
    return none;
}

// A copy with its own positions, so that no caller can change the shared tables.
Pattern Copy(const Pattern& p) {
    Pattern out;
    out.reserve(p.size());
    for (const auto& c : p) out.push_back(MakePos(c->x, c->y));
    return out;
}
}  // namespace

// Appends to list without clearing it and returns the same reference.
std::vector<Pattern>& HexGridManager::GetPatterns(const eng::Template& prefab, std::vector<Pattern>& list) {
    for (const auto& p : PatternsFor(prefab.name)) list.push_back(Copy(p));
    return list;
}

// Tries columns from the left, rows upwards from the lowest index, then patterns in table order,
// and stops at the first fit. Only the anchor's column is returned, not its row. On an empty board
// HexGroup3 fits at i = 0, j = 1 with cells (0,1), (0,3), (0,5), giving column 0.
std::optional<HexGridManager::PatternAndColumn> HexGridManager::GetAvialableSpacePosition(const eng::Template& prefab) {
    const std::vector<Pattern>& patterns = PatternsFor(prefab.name);
    for (int i = 0; i < column; ++i)
        for (int j = (i % 2 == 0) ? 1 : 0; j <= 15; j += 2)
            for (const auto& pattern : patterns) {
                bool fits = true;
                for (const auto& off : pattern) {
                    int cx = i + off->x, cy = j + off->y;
                    // The bounds tests must stay ahead of the hexGrid read, since offsets can be
                    // negative: every HexGroup5 pattern has a dx of -1, so it fails throughout
                    // column 0.
                    if (cx < 0 || cx > 6 || cy < 0 || cy > 15 || hexGrid[cx][cy]) {
                        fits = false;
                        break;
                    }
                }
                if (fits) return PatternAndColumn{Copy(pattern), i};
            }
    return std::nullopt;
}

std::vector<const eng::Template*> HexGridManager::GetAvialableHexGroups() {
    std::vector<const eng::Template*> out;
    for (const auto* t : hexGroupPrefabs)
        if (t && GetAvialableSpacePosition(*t)) out.push_back(t);
    return out;
}

void HexGridManager::AddAvailableHexNumber(int number) {
    if (std::find(availableHexNumbers.begin(), availableHexNumbers.end(), number) == availableHexNumbers.end())
        availableHexNumbers.push_back(number);
}

// Numbers already on the board are added whatever the score. With the tip completed and a score of
// 600 the list is 1 to 6, and a 7 lying on the board still joins it.
void HexGridManager::RefreshAvailableHexNumbers() {
    availableHexNumbers.clear();
    availableHexNumbers.insert(availableHexNumbers.end(), {1, 2, 3});
    if (TipController::IsTipCompleted(world())) {
        availableHexNumbers.insert(availableHexNumbers.end(), {4, 5});
        int score = scoreManager ? scoreManager->Score() : 0;
        if (score >= 500) availableHexNumbers.push_back(6);
        if (score >= 1000) availableHexNumbers.push_back(7);
    }
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y)
            if (Hex* h = HexAt(x, y)) AddAvailableHexNumber(h->HexNumber());
}

// A group passed in is adopted as it is, with no search for space, no game-over check and no move
// to the rotator. With null, one of the shapes that still fit is picked at random.
void HexGridManager::Spawn(eng::GameObject* group) {
    spawnable = false;
    auto adopt = [&](eng::GameObject* g) {
        nextHexGroup = g;
        g->SetParent(&gameObject(), true);
        if (connectionManager) connectionManager->MakeNextHexGroupConnection(g);
    };
    if (group) {
        adopt(group);
    } else {
        RefreshAvailableHexNumbers();
        auto candidates = GetAvialableHexGroups();
        // No shape fits, so the game ends and nextHexGroup keeps its previous value.
        if (candidates.empty()) {
            if (GameManager::Instance) GameManager::Instance->GameOver();
        } else {
            int i = world().random().Range(0, static_cast<int>(candidates.size()));
            eng::GameObject* copy = world().Instantiate(*candidates[static_cast<size_t>(i)]);
            adopt(copy);
            if (rotator) copy->SetPosition(rotator->position());
        }
    }
    // Runs on every path, game over included.
    int score = scoreManager ? scoreManager->Score() : 0;
    if (trashController) trashController->Refresh();
    if (hammerController) hammerController->Refresh();
    if (undoController) undoController->Refresh();
    if (surpriseBoxController) surpriseBoxController->Refresh(score);
}

}  // namespace ambrel
