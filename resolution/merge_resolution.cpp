/*
 * Plays a move's chain on the grid until nothing more can happen. Board, taken as a snapshot of
 * the grid, finds each merge, fall and bomb; the routines here act them out with pauses and keep
 * the grid, connections, score, combos and coins in step. StartDeleteHexs, ResumeLaunch and Revive
 * all lead to the loop in DeleteHexs, which ends by spawning the next group or reporting the grid
 * settled. KeepLaunch must record a launch before its chain runs, because ResumeLaunch replays the
 * chain from those values.
 */
#include "resolution/merge_resolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "board/game_slot.h"
#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/counter.h"
#include "engine/world.h"
#include "resolution/bomb.h"
#include "resolution/coin_manager.h"
#include "resolution/combo_manager.h"
#include "resolution/score_manager.h"

namespace ambrel {

namespace {
HexGridPosPtr PosOf(Cell c) { return MakePos(c.x, c.y); }

// A count as the store keeps it: plain digits, within the counters' ceiling.
bool ParseCount(const std::string& f, int* out) {
    // Nine digits at most keep v below 1,000,000,000, so it cannot overflow an int. An empty field
    // or a sign also fails, and out is written only on success.
    if (f.empty() || f.size() > 9) return false;
    int v = 0;
    for (char c : f) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}
}  // namespace

namespace {
// Marks a chain as running for as long as its routine lives, also when the routine is
// stopped with its object.
struct Running {
    int* chains;
    explicit Running(int* c) : chains(c) { ++*chains; }
    ~Running() { --*chains; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};
}  // namespace

void MergeResolution::Awake() {
    grid = gameObject().GetComponent<HexGridManager>();
    if (auto* canvas = world().Find(names::kCanvas)) {
        scoreManager = canvas->GetComponent<ScoreManager>();
        comboManager = canvas->GetComponent<ComboMananger>();
    }
}

int MergeResolution::Score() const { return scoreManager ? scoreManager->Score() : 0; }

void MergeResolution::AddScore(int n) {
    if (scoreManager) scoreManager->Score(eng::AddToCounter(scoreManager->Score(), n));
}

void MergeResolution::RestartCoinScore() { nextCoinScore = Score() + HexGridManager::NextCoinScoreStep; }

// Adds to the launch's batch the values its chain starts from: coin threshold, merge count and
// combo number, such as "500,2,0". The raised serial keeps coins still flying from an earlier
// launch out of this one's tally, which starts empty with its key deleted.
void MergeResolution::KeepLaunch(eng::Settings::Batch& launch) {
    ++launchSerial;
    const std::string start = std::to_string(nextCoinScore) + "," +
                              std::to_string(comboManager ? comboManager->MergeCount() : 0) + "," +
                              std::to_string(comboManager ? comboManager->ComboNumber() : 0);
    launch.SetString(GameSlot::Key(world(), HexGridManager::PrefsChainPending), start)
        .DeleteKey(GameSlot::Key(world(), HexGridManager::PrefsChainCoins));
}

void MergeResolution::ResumeLaunch() {
    auto& s = world().settings();
    const std::string key = GameSlot::Key(world(), HexGridManager::PrefsChainPending);
    const std::string start = s.GetString(key);
    const auto fields = Board::Fields(start, ',');
    int coinScore = 0, merges = 0, combos = 0;
    if (fields.size() == 3 && ParseCount(fields[0], &coinScore) && ParseCount(fields[1], &merges) &&
        ParseCount(fields[2], &combos)) {
        nextCoinScore = coinScore;
        if (comboManager) {
            comboManager->MergeCount(merges);
            comboManager->ComboNumber(combos);
        }
    } else {
        // The chain still runs; only its coin threshold and combo start over.
        std::fprintf(stderr, "ambrel: the stored \"%s\" (\"%s\") could not be read; the chain starts afresh\n",
                     key.c_str(), start.substr(0, 40).c_str());
        RestartCoinScore();
    }
    // The chain pays its coins again as it runs again.
    const std::string creditedKey = GameSlot::Key(world(), HexGridManager::PrefsChainCoins);
    const int credited = s.GetIntWithin(creditedKey, 0, 0, CoinManager::MaxCoin);
    if (s.HasKey(creditedKey)) {
        eng::Settings::Batch b;
        // The deduction and the removal of the tally go in one write; apart, a kill between them
        // could take the coins back twice or not at all. With 57 coins and 3 noted, the balance
        // returns to 54 before the chain pays again.
        b.DeleteKey(creditedKey);
        if (coinManager) {
            coinManager->Add(-credited, std::move(b));
        } else {
            b.SetInt(CoinManager::CoinKey, eng::AddToCounter(s.GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin),
                                                             -credited, CoinManager::MaxCoin));
            s.Write(b);
        }
    }
    ++launchSerial;
    StartDeleteHexs();
}

void MergeResolution::StartDeleteHexs() {
    if (grid->connectionManager) grid->connectionManager->MakeConnections();
    StartCoroutine(DeleteHexs());
}

void MergeResolution::Revive() {
    StartCoroutine(ReviveSweep());
    // With the grid spawnable, the DeleteHexs that ends the sweep spawns a group instead of
    // calling onSettled.
    grid->Spawnable(true);
}

namespace {
constexpr Cell kReviveCentre{2, 2};
constexpr int kReviveRows = 6;
}  // namespace

// Works on its own copy, without tiles or waiting, and returns the board as the blast and the
// chain after it leave it; the grid is untouched. It shares its centre and row count with
// ReviveSweep so that both clear the same band.
Board MergeResolution::AfterReviveSweep(Board board) {
    board.Blast(Board::BlastBand(kReviveCentre, kReviveRows));
    board.ResolveChain();
    return board;
}

eng::Routine MergeResolution::ReviveSweep() {
    Running running(&chains);
    co_await BoomAndDelete(MakePos(kReviveCentre.x, kReviveCentre.y), kReviveRows, false);
    co_await DeleteHexs();
}

// Measures between the tiles' present positions, so both cells must hold a tile.
float MergeResolution::GetDistance(const HexGridPos& a, const HexGridPos& b) const {
    eng::Vec2 pa = grid->TileAt(a.x, a.y)->position().xy(), pb = grid->TileAt(b.x, b.y)->position().xy();
    return eng::Vec2::Distance(pa, pb);
}

bool MergeResolution::IsHexsConnected(const HexGridPos& a, const HexGridPos& b) const {
    return GetDistance(a, b) <= kConnectDistance;
}

void MergeResolution::GetSameColorHexPos(int number, const HexGridPosPtr& pos, std::vector<HexGridPosPtr>& list) {
    if (!pos->IsInGridRange()) return;
    Hex* h = grid->HexAt(pos->x, pos->y);
    if (!h || h->isChecked || h->HexNumber() != number) return;
    for (Cell c : grid->Snapshot().ConnectedGroup(pos->x, pos->y)) {
        grid->HexAt(c.x, c.y)->isChecked = true;
        list.push_back(PosOf(c));
    }
}

void MergeResolution::ResetFlag(std::vector<HexGridPosPtr>& list) {
    for (auto& p : list) {
        p->flag = 0;
        p->distance = 0;
    }
}

// Gives the connected entries their depth from the target; flag 0 is not reached, 1 reached, 2
// expanded. On the first call p is still 0 and lies within reach of itself, so it gets depth 1;
// being first in the list, it then passes 2 to its neighbours. An entry gets one more than the
// connected entry that reached it, so each one beyond the target has a shallower neighbour to
// slide to.
void MergeResolution::SetDistances(const HexGridPosPtr& p, std::vector<HexGridPosPtr>& list) {
    if (p->flag == 2) return;
    if (p->flag == 1) p->flag = 2;
    std::vector<HexGridPosPtr> batch;
    for (auto& q : list) {
        if (q->flag != 0) continue;
        if (GetDistance(*p, *q) <= kConnectDistance) {
            q->distance = p->distance + 1;
            q->flag = 1;
            batch.push_back(q);
        }
    }
    for (auto& b : batch) SetDistances(b, list);
}

std::vector<HexGridPosPtr> MergeResolution::Quicksort(std::vector<HexGridPosPtr> list) {
    if (list.size() < 2) return list;
    size_t mid = list.size() / 2;
    HexGridPosPtr pivot = list[mid];
    list.erase(list.begin() + static_cast<long>(mid));
    std::vector<HexGridPosPtr> lower, upper;
    // Only depth is compared, so entries of equal depth end in no promised order.
    for (auto& p : list) (p->distance < pivot->distance ? lower : upper).push_back(p);
    std::vector<HexGridPosPtr> out = Quicksort(std::move(lower));
    out.push_back(pivot);
    auto up = Quicksort(std::move(upper));
    out.insert(out.end(), up.begin(), up.end());
    return out;
}

void MergeResolution::CheckNextCoinScore(eng::Vec2 position) {
    if (scoreManager && scoreManager->Score() >= nextCoinScore) {
        nextCoinScore += HexGridManager::NextCoinScoreStep;
        StartCoroutine(CallEarnHex(position, 1));
    }
}

eng::Routine MergeResolution::CallEarnHex(eng::Vec2 position, int coinCount) {
    // A launch's chain (the next group still to come) notes what it credits while its
    // launch is stored unresolved, so that a resume running it again pays each coin once.
    const int serial = grid->Spawnable() ? launchSerial : 0;
    // The note runs when the coin lands, possibly after this routine or its object is gone, so it
    // holds a checked reference instead of a bare this.
    eng::Ref<MergeResolution> self(this);
    auto note = [self, serial](eng::Settings::Batch& with) {
        if (!self || serial == 0 || serial != self->launchSerial) return;
        const auto& s = self->world().settings();
        if (!s.HasKey(GameSlot::Key(self->world(), HexGridManager::PrefsChainPending))) return;
        const std::string key = GameSlot::Key(self->world(), HexGridManager::PrefsChainCoins);
        with.SetInt(key, eng::AddToCounter(s.GetIntWithin(key, 0, 0, CoinManager::MaxCoin), 1, CoinManager::MaxCoin));
    };
    for (int i = 0; i < coinCount; ++i) {
        if (coinManager) coinManager->EarnHex(position, note);
        co_await eng::Seconds(0.05);
    }
}

bool MergeResolution::DecreaseRow() {
    Board board = grid->Snapshot();
    const auto moves = board.Settle();
    // Played in the order Settle gives: a tile moving into a cell that another leaves must come
    // after it, or TileAt would pick up the newcomer as the one to move on.
    for (const auto& m : moves) {
        eng::GameObject* tile = grid->TileAt(m.from.x, m.from.y);
        grid->SetTile(m.to.x, m.to.y, tile);
        grid->ClearTile(m.from.x, m.from.y);
        eng::Vec3 p = tile->position();
        // Neighbouring cells of a column are two apart in y, so a change of 4 is two yStep.
        const int cells = (m.to.y - m.from.y) / 2;
        tile->GetComponent<Hex>()->StartToTargetPos({p.x, p.y + cells * HexGridManager::yStep, p.z});
        if (grid->connectionManager) grid->connectionManager->RemoveConnection(tile->GetInstanceID());
    }
    return !moves.empty();
}

eng::Routine MergeResolution::DeleteHexs() {
    Running running(&chains);
    for (;;) {
        RunOutcome run;
        co_await MergeAndSettle(&run);
        // A merge leaves gaps and a fall can bring equal tiles together, so both are tried again
        // until neither happens.
        if (run.merged || run.moved) continue;
        // Stable: a bomb goes off, and resolution resumes after it.
        HexGridPosPtr bomb = GetBoomPos();
        if (!bomb) break;
        co_await BoomAndDelete(bomb, Board::kBombRows, true);
    }
    if (grid->Spawnable()) {
        if (comboManager) comboManager->Reset();
        grid->Spawn(nullptr);
    } else if (grid->onSettled) {
        // A chain without a launch (a hammer's blow) rests with the same group on offer:
        // the game is stored as it now stands, not only at the next move.
        grid->onSettled();
    }
}

// Plays at most one merge, then one settling of the board, and reports both so that DeleteHexs
// knows whether to go round again. The settling runs even without a merge, as a blast leaves gaps
// too. The outcome must outlive this routine, which writes to it between pauses.
eng::Routine MergeResolution::MergeAndSettle(RunOutcome* outcome) {
    const auto merge = grid->Snapshot().NextMerge();
    outcome->merged = merge.has_value();
    if (merge) {
        std::vector<HexGridPosPtr> hexPosList;
        for (Cell c : merge->group) hexPosList.push_back(PosOf(c));
        ++mergeCount;
        // Kept to show the whole gain at the end: three tiles of 2 add 6, or 16 with a combo.
        const int scoreBefore = Score();
        // The waves run outward from the target, the group's first entry; it alone has
        // depth 1, so it stays first after the sort.
        ResetFlag(hexPosList);
        SetDistances(hexPosList[0], hexPosList);
        hexPosList = Quicksort(hexPosList);
        for (size_t k = hexPosList.size(); k-- > 0;)
            if (Hex* h = grid->HexAt(hexPosList[k]->x, hexPosList[k]->y)) h->EnableHexColor();
        int dist = hexPosList.back()->distance;
        // The farthest depth leaves first, and index 0, the target, is left out. With depths 1, 2,
        // 2, 3 the 3 goes, a 0.13 s pause follows, then both 2s go together.
        for (int i = static_cast<int>(hexPosList.size()) - 1; i >= 1; --i) {
            HexGridPosPtr toMergePos = hexPosList[static_cast<size_t>(i)];
            if (toMergePos->distance != dist) {
                dist = toMergePos->distance;
                co_await eng::Seconds(0.13);
            }
            const HexGridPos& entry = *hexPosList[static_cast<size_t>(i)];
            // Looks for the shallowest connected entry to slide to. Entries below i still hold
            // their tiles, since cells are cleared from the back of the list, and IsHexsConnected
            // needs both tiles.
            for (int j = i - 1; j >= 0; --j) {
                const HexGridPosPtr& cand = hexPosList[static_cast<size_t>(j)];
                if (IsHexsConnected(*cand, entry) && cand->distance < toMergePos->distance) toMergePos = cand;
            }
            eng::GameObject* tile = grid->TileAt(entry.x, entry.y);
            eng::GameObject* target = grid->TileAt(toMergePos->x, toMergePos->y);
            Hex* hex = tile->GetComponent<Hex>();
            AddScore(hex->HexNumber());
            CheckNextCoinScore(tile->position().xy());
            hex->StartDisappear2(target->position());
            if (grid->connectionManager) grid->connectionManager->RemoveConnection(tile->GetInstanceID());
            grid->ClearTile(entry.x, entry.y);
        }
        eng::GameObject* anchor = grid->TileAt(merge->Target().x, merge->Target().y);
        Hex* anchorHex = anchor->GetComponent<Hex>();
        eng::Vec3 at = anchor->position();
        // Read before IncreaseHexNumber, so the target pays its old number like the rest of the
        // group.
        AddScore(anchorHex->HexNumber());
        CheckNextCoinScore(at.xy());
        co_await eng::Seconds(0.16);
        anchorHex->IncreaseHexNumber();
        grid->AddAvailableHexNumber(merge->number);
        if (comboManager && comboManager->MakeCombo(at)) {
            ++comboCount;
            // The coins match the combo's number: the third merge pays 1, the fourth 2, the fifth
            // 3.
            StartCoroutine(CallEarnHex(at.xy(), comboManager->ComboNumber()));
            AddScore(ComboMananger::ComboScore);
            CheckNextCoinScore(at.xy());
        }
        // Just below the tile, clear of a combo banner rising from its centre.
        if (scoreManager) scoreManager->ShowPoints(at + eng::Vec3{0, -0.45f, 0}, Score() - scoreBefore);
        co_await eng::Seconds(0.1);
        if (grid->connectionManager) grid->connectionManager->MakeConnections();
        co_await eng::Seconds(0.2);
        grid->ResetHexCheck();
    }
    if (DecreaseRow()) {
        outcome->moved = true;
        co_await eng::Seconds(0.05);
        if (grid->connectionManager) grid->connectionManager->MakeConnections();
        co_await eng::Seconds(0.25);
    }
}

HexGridPosPtr MergeResolution::GetBoomPos() const {
    auto cell = grid->Snapshot().BombCell();
    return cell ? PosOf(*cell) : nullptr;
}

eng::Routine MergeResolution::BoomAndDelete(HexGridPosPtr cell, int boomRowNumber, bool isScoreAble) {
    // The blast sweeps on its own; resolution waits a fixed time for it, not for its end.
    StartCoroutine(Boom(cell, boomRowNumber, isScoreAble));
    co_await eng::Seconds(1.5);
}

eng::Routine MergeResolution::Boom(HexGridPosPtr startHexGridPos, int rowNumber, bool isScoreAble) {
    const int bx = startHexGridPos->x, by = startHexGridPos->y;
    if (startHexGridPos->IsValue(*grid)) {
        ++bombCount;
        eng::GameObject* tile = grid->TileAt(bx, by);
        // The face gets no tile to remove, as that is done here. Its explosion takes about 0.6 s
        // (0.1 growing, then 0.35 and 0.15), within the second the tile object is kept.
        if (auto* face = tile->GetComponentInChildren<HexBomb>()) face->StartBoom(nullptr);
        grid->ClearTile(bx, by);
        if (grid->connectionManager) grid->connectionManager->RemoveConnection(tile->GetInstanceID());
        // The emptied tile object only carries its exploding face; let it go once that ends.
        world().Destroy(tile, 1.0);
        co_await eng::Seconds(0.02);
    }
    // The centre column belongs to the left side alone, so no column is swept twice. From column 2
    // the passes take 2 and 3, then 1 and 4, and so on outward; IsCell drops what is off the
    // board.
    int leftC = bx, rightC = bx + 1;
    const Board::Band band = Board::BlastBand({bx, by}, rowNumber);
    int totalBombScore = HexBomb::bombScore;
    // Called for empty cells as well: they too get an effect and count 10 points. A bomb with 7
    // other cells in its band totals 80.
    auto blast = [&](int x, int y) {
        eng::GameObject* effect = world().Instantiate(*grid->hex9Bomb, &grid->gameObject());
        eng::Vec2 p = HexGridManager::GetPosition(HexGridPos(x, y));
        effect->SetPosition({p.x, p.y, 0});
        effect->SetLocalScale({0, 0, 0});
        effect->GetComponent<HexBomb>()->StartBoom(grid->TileAt(x, y));
        totalBombScore += HexBomb::bombScore;
    };
    while (leftC >= 0 || rightC < Board::kColumns) {
        for (int r = band.first; r <= band.last; ++r) {
            if (!(leftC == bx && r == by) && Board::IsCell(leftC, r)) blast(leftC, r);
            if (Board::IsCell(rightC, r)) blast(rightC, r);
            co_await eng::Seconds(0.02);
        }
        --leftC;
        ++rightC;
        co_await eng::Seconds(0.05);
    }
    // Added in one sum once the sweep is over; a revive passes false and gains nothing.
    if (isScoreAble) AddScore(totalBombScore);
    CheckNextCoinScore(HexGridManager::GetPosition(*startHexGridPos));
}

}  // namespace ambrel
