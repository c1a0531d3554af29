// What the board does after a group has landed: merge chains, upward settling, the bomb
// and the coins paid at score thresholds.
#include <algorithm>
#include <cmath>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "powerups/powerups.h"
#include "resolution/bomb.h"
#include "resolution/score_manager.h"

namespace ambrel {

namespace {
// Counts a running link of the chain for as long as its routine lives, also when the
// routine is stopped with its object.
struct ChainLink {
    int* runs;
    explicit ChainLink(int* r) : runs(r) { ++*runs; }
    ~ChainLink() { --*runs; }
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;
};
}  // namespace

// Entry into a chain. The connections are rebuilt first, so the tiles that just landed are joined
// before the first run starts to merge.
void HexGridManager::StartDeleteHexs() {
    if (connectionManager) connectionManager->MakeConnections();
    StartCoroutine(DeleteHexs());
}

void HexGridManager::UpdateBackHexGrid(const eng::ObjRef (&grid)[column][row], eng::GameObject* group) {
    if (undoController) undoController->UpdateHexGrid(grid, group);
}

void HexGridManager::ResetHexCheck() {
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y)
            if (Hex* h = HexAt(x, y)) h->isChecked = false;
}

// Measures between the tiles themselves, not their cells: both cells must hold a tile, and a tile
// that is still sliding gives a distance that does not match its cell.
float HexGridManager::GetDistance(const HexGridPos& a, const HexGridPos& b) const {
    eng::Vec2 pa = hexGrid[a.x][a.y]->position().xy(), pb = hexGrid[b.x][b.y]->position().xy();
    return eng::Vec2::Distance(pa, pb);
}

bool HexGridManager::IsHexsConnected(const HexGridPos& a, const HexGridPos& b) const {
    return GetDistance(a, b) <= 0.841f;
}

// Flood fill from pos over tiles with the same number. A tile is marked before its number is
// compared, which ends the recursion but also marks the differing tiles around the group, so
// ResetHexCheck is needed before another search.
void HexGridManager::GetSameColorHexPos(int number, const HexGridPosPtr& pos, std::vector<HexGridPosPtr>& list) {
    if (!pos->IsInGridRange()) return;
    Hex* h = HexAt(pos->x, pos->y);
    if (!h || h->isChecked) return;
    h->isChecked = true;
    if (h->HexNumber() != number) return;
    // Keeps the list ordered by falling y, then rising x, as in (2,8), (4,8), (3,7). DeleteHexs
    // relies on this: list[0], the topmost tile, is the one that survives the merge.
    auto at = list.begin();
    while (at != list.end() && ((*at)->y > pos->y || ((*at)->y == pos->y && (*at)->x <= pos->x))) ++at;
    list.insert(at, pos);
    const int x = pos->x, y = pos->y;
    // Cells in a column are two rows apart, side neighbours one: (3,7) touches (3,5), (2,6),
    // (4,6), (4,8), (2,8) and (3,9). Positions off the grid end at the range check above.
    const int nb[6][2] = {{x, y - 2}, {x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}, {x, y + 2}};
    for (const auto& n : nb) GetSameColorHexPos(number, MakePos(n[0], n[1]), list);
}

void HexGridManager::ResetFlag(std::vector<HexGridPosPtr>& list) {
    for (auto& p : list) {
        p->flag = 0;
        p->distance = 0;
    }
}

// Numbers the group outward from p; flag 0 is unreached, 1 reached, 2 expanded. The anchor is
// first in the list and matches itself, so it gets distance 1 before its neighbours are read, and
// they get 2. Batches are expanded one after another, so a distance need not be the shortest, but
// each other tile has a neighbour with exactly one less.
void HexGridManager::SetDistances(const HexGridPosPtr& p, std::vector<HexGridPosPtr>& list) {
    if (p->flag == 2) return;
    if (p->flag == 1) p->flag = 2;
    std::vector<HexGridPosPtr> batch;
    for (auto& q : list) {
        if (q->flag != 0) continue;
        if (GetDistance(*p, *q) <= 0.841f) {
            q->distance = p->distance + 1;
            q->flag = 1;
            batch.push_back(q);
        }
    }
    for (auto& b : batch) SetDistances(b, list);
}

// Sorts by rising distance. The pivot is taken out before the split, so the recursion ends even
// when all distances are equal. Ties may change places.
std::vector<HexGridPosPtr> HexGridManager::Quicksort(std::vector<HexGridPosPtr> list) {
    if (list.size() < 2) return list;
    size_t mid = list.size() / 2;
    HexGridPosPtr pivot = list[mid];
    list.erase(list.begin() + static_cast<long>(mid));
    std::vector<HexGridPosPtr> lower, upper;
    for (auto& p : list) (p->distance < pivot->distance ? lower : upper).push_back(p);
    std::vector<HexGridPosPtr> out = Quicksort(std::move(lower));
    out.push_back(pivot);
    auto up = Quicksort(std::move(upper));
    out.insert(out.end(), up.begin(), up.end());
    return out;
}

// One step per call: a jump over two thresholds pays one coin now and leaves the other for the
// next check.
void HexGridManager::CheckNextCoinScore(eng::Vec2 position) {
    if (scoreManager && scoreManager->Score() >= nextCoinScore) {
        nextCoinScore += NextCoinScoreStep;
        StartCoroutine(CallEarnHex(position, 1));
    }
}

eng::Routine HexGridManager::CallEarnHex(eng::Vec2 position, int coinCount) {
    for (int i = 0; i < coinCount; ++i) {
        if (coinManager) coinManager->EarnHex(position);
        co_await eng::Seconds(0.05);
    }
}

// Closes the gaps in each column from the top down. A tile rises two rows per empty cell above it:
// with 15 and 11 empty, the tile at 13 goes to 15 and the one at 9 to 13. The target is already
// empty by then, so no tile is overwritten.
bool HexGridManager::DecreaseRow() {
    bool moved = false;
    for (int x = column - 1; x >= 0; --x) {
        int gap = 0;
        for (int y = GetStartRowByColumn(x); y >= 0; y -= 2) {
            eng::GameObject* tile = hexGrid[x][y].get();
            if (!tile) {
                ++gap;
                continue;
            }
            if (gap == 0) continue;
            hexGrid[x][y + 2 * gap] = tile;
            hexGrid[x][y].reset();
            eng::Vec3 p = tile->position();
            tile->GetComponent<Hex>()->StartToTargetPos({p.x, p.y + gap * yStep, p.z});
            if (connectionManager) connectionManager->RemoveConnection(tile->GetInstanceID());
            moved = true;
        }
    }
    return moved;
}

// One run of the chain: merge at most one group, then settle, and start a new run if either
// changed the board. Only a run that changed nothing looks for a bomb, and only without a bomb can
// the next piece spawn.
eng::Routine HexGridManager::DeleteHexs() {
    ChainLink link(&chainRuns);
    auto addScore = [this](int n) {
        if (scoreManager) scoreManager->Score(scoreManager->Score() + n);
    };
    bool merged = false;
    std::vector<HexGridPosPtr> hexPosList;
    for (int y = 0; y < row && !merged; ++y) {
        for (int x = GetStartColumnByRow(y); x < column; x += 2) {
            Hex* start = HexAt(x, y);
            if (!start) continue;
            hexPosList.clear();
            GetSameColorHexPos(start->HexNumber(), MakePos(x, y), hexPosList);
            if (static_cast<int>(hexPosList.size()) < destroyCount) {
                ResetHexCheck();
                continue;
            }
            merged = true;
            break;
        }
    }
    if (merged) {
        ++mergeCount;
        ResetFlag(hexPosList);
        SetDistances(hexPosList[0], hexPosList);
        hexPosList = Quicksort(hexPosList);
        for (size_t k = hexPosList.size(); k-- > 0;)
            if (Hex* h = HexAt(hexPosList[k]->x, hexPosList[k]->y)) h->EnableHexColor();
        int dist = hexPosList.back()->distance;
        // From the far end inward, pausing 0.13 s whenever the distance changes, so tiles of equal
        // distance leave together. Index 0 is the anchor and stays.
        for (int i = static_cast<int>(hexPosList.size()) - 1; i >= 1; --i) {
            HexGridPosPtr toMergePos = hexPosList[static_cast<size_t>(i)];
            if (toMergePos->distance != dist) {
                dist = toMergePos->distance;
                co_await eng::Seconds(0.13);
            }
            const HexGridPos& entry = *hexPosList[static_cast<size_t>(i)];
            // Picks the neighbour with the lowest distance. Candidates lie at lower indexes and
            // have not been removed yet, so GetDistance finds a tile in both cells.
            for (int j = i - 1; j >= 0; --j) {
                const HexGridPosPtr& cand = hexPosList[static_cast<size_t>(j)];
                if (IsHexsConnected(*cand, entry) && cand->distance < toMergePos->distance) toMergePos = cand;
            }
            eng::GameObject* tile = hexGrid[entry.x][entry.y].get();
            eng::GameObject* target = hexGrid[toMergePos->x][toMergePos->y].get();
            Hex* hex = tile->GetComponent<Hex>();
            addScore(hex->HexNumber());
            if (scoreManager && scoreManager->Score() >= nextCoinScore) {
                nextCoinScore += NextCoinScoreStep;
                StartCoroutine(CallEarnHex(tile->position().xy(), 1));
            }
            hex->StartDisappear2(target->position());
            if (connectionManager) connectionManager->RemoveConnection(tile->GetInstanceID());
            // The cell is freed now, not when the movement ends, so DecreaseRow counts it as a
            // gap.
            hexGrid[entry.x][entry.y].reset();
        }
        const HexGridPos& anchorPos = *hexPosList[0];
        eng::GameObject* anchor = hexGrid[anchorPos.x][anchorPos.y].get();
        Hex* anchorHex = anchor->GetComponent<Hex>();
        eng::Vec3 at = anchor->position();
        addScore(anchorHex->HexNumber());
        CheckNextCoinScore(at.xy());
        co_await eng::Seconds(0.16);
        anchorHex->IncreaseHexNumber();
        AddAvailableHexNumber(anchorHex->HexNumber());
        if (comboManager && comboManager->MakeCombo(at)) {
            ++comboCount;
            StartCoroutine(CallEarnHex(at.xy(), comboManager->ComboNumber()));
            addScore(ComboMananger::ComboScore);
            CheckNextCoinScore(at.xy());
        }
        co_await eng::Seconds(0.1);
        if (connectionManager) connectionManager->MakeConnections();
        co_await eng::Seconds(0.2);
        ResetHexCheck();
    }
    if (DecreaseRow()) {
        co_await eng::Seconds(0.05);
        if (connectionManager) connectionManager->MakeConnections();
        co_await eng::Seconds(0.25);
        StartCoroutine(DeleteHexs());
        co_return;
    }
    if (merged) {
        StartCoroutine(DeleteHexs());
        co_return;
    }
    if (HexGridPosPtr bomb = GetBoomPos()) {
        StartCoroutine(BoomAndDelete(bomb, 3, true));
        co_return;
    }
    if (spawnable) {
        // Reset here and not between runs, so a combo can span the merges of one chain.
        if (comboManager) comboManager->Reset();
        Spawn(nullptr);
    }
}

// Takes the highest row first and the leftmost tile in it; a second bomb waits for a later run.
HexGridPosPtr HexGridManager::GetBoomPos() const {
    for (int y = 15; y >= 1; --y)
        for (int x = 0; x < column; ++x)
            if (Hex* h = HexAt(x, y); h && h->HexNumber() > 9) return MakePos(x, y);
    return nullptr;
}

eng::Routine HexGridManager::BoomAndDelete(HexGridPosPtr cell, int boomRowNumber, bool isScoreAble) {
    // A link of its own keeps the chain counted during the wait, when the DeleteHexs that started
    // it has already ended.
    ChainLink link(&chainRuns);
    StartCoroutine(Boom(cell, boomRowNumber, isScoreAble));
    co_await eng::Seconds(1.5);
    StartCoroutine(DeleteHexs());
}

eng::Routine HexGridManager::Boom(HexGridPosPtr startHexGridPos, int rowNumber, bool isScoreAble) {
    const int bx = startHexGridPos->x, by = startHexGridPos->y;
    if (startHexGridPos->IsValue(*this)) {
        ++bombCount;
        eng::GameObject* tile = hexGrid[bx][by].get();
        if (auto* face = tile->GetComponentInChildren<HexBomb>()) face->StartBoom(nullptr);
        hexGrid[bx][by].reset();
        if (connectionManager) connectionManager->RemoveConnection(tile->GetInstanceID());
        // The emptied tile object only carries its exploding face; let it go once that ends.
        world().Destroy(tile, 1.0);
        co_await eng::Seconds(0.02);
    }
    // The left front starts on the bomb's column, the right one beside it: from column 2 the
    // passes cover 2 and 3, 1 and 4, 0 and 5, then 6 alone.
    int leftC = bx, rightC = bx + 1;
    // Three rows mean by - 1 to by + 1; a bomb in row 15 takes 13 to 15 instead, whatever
    // rowNumber is.
    int startR = by - rowNumber / 2, endR = by + rowNumber / 2;
    if (by == 15) {
        startR = 13;
        endR = 15;
    }
    // Starts with one share for the cell itself; each blasted cell adds another, with or without a
    // tile on it.
    int totalBombScore = HexBomb::bombScore;
    auto blast = [&](int x, int y) {
        eng::GameObject* effect = world().Instantiate(*hex9Bomb, &gameObject());
        eng::Vec2 p = GetPosition(HexGridPos(x, y));
        effect->SetPosition({p.x, p.y, 0});
        effect->SetLocalScale({0, 0, 0});
        effect->GetComponent<HexBomb>()->StartBoom(hexGrid[x][y].get());
        totalBombScore += HexBomb::bombScore;
    };
    while (leftC >= 0 || rightC <= 6) {
        for (int r = startR; r <= endR; ++r) {
            if (!(leftC == bx && r == by) && IsHexGridPosCorrect(leftC, r)) blast(leftC, r);
            if (IsHexGridPosCorrect(rightC, r)) blast(rightC, r);
            co_await eng::Seconds(0.02);
        }
        --leftC;
        ++rightC;
        co_await eng::Seconds(0.05);
    }
    if (isScoreAble && scoreManager) scoreManager->Score(scoreManager->Score() + totalBombScore);
    CheckNextCoinScore(GetPosition(*startHexGridPos));
}

}  // namespace ambrel
