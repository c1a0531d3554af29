#include "board/hex_grid_manager.h"

#include <algorithm>
#include <cstdio>

#include "board/game_slot.h"
#include "board/hex.h"
#include "engine/world.h"

namespace ambrel {

bool HexGridPos::IsValue(const HexGridManager& manager) const {
    if (!IsInGridRange()) return false;
    return manager.TileAt(x, y) != nullptr;
}

HexGridPosPtr HexGridManager::GetHexGridPosition(eng::Vec2 point) {
    return MakePos(eng::RoundToInt(point.x / xStep), eng::RoundToInt(point.y / yStepHalf));
}

Hex* HexGridManager::HexAt(int x, int y) const {
    eng::GameObject* o = hexGrid[x][y].get();
    return o ? o->GetComponent<Hex>() : nullptr;
}

Board HexGridManager::Snapshot() const {
    Board b;
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y)
            if (Hex* h = HexAt(x, y)) b.Set(x, y, h->HexNumber());
    return b;
}

void HexGridManager::Start() {
    // A resumed launch's chain offers the next group as it ends.
    if (nextHexGroup || groupOwed || IsChainRunning()) {
        RefreshAvailableHexNumbers();
        return;
    }
    spawnable = true;
    Spawn(nullptr);
}

bool HexGridManager::IsHexGridEmpty() const {
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y)
            if (hexGrid[x][y]) return false;
    return true;
}

void HexGridManager::DeleteAllHex() {
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y) {
            eng::GameObject* t = hexGrid[x][y].get();
            if (!t) continue;
            if (connectionManager) connectionManager->RemoveConnection(t->GetInstanceID());
            world().Destroy(t);
            hexGrid[x][y].reset();
        }
}

void HexGridManager::AddAvailableHexNumber(int number) {
    if (std::find(availableHexNumbers.begin(), availableHexNumbers.end(), number) == availableHexNumbers.end())
        availableHexNumbers.push_back(number);
}

void HexGridManager::UpdateBackHexGrid(eng::GameObject* group, const Board& landed) {
    eng::Settings::Batch launch;
    resolution->KeepLaunch(launch);
    if (hooks.launched) hooks.launched(Snapshot(), landed, group, std::move(launch));
}

void HexGridManager::ClearChainPending(eng::World& w, eng::Settings::Batch& b) {
    b.DeleteKey(GameSlot::Key(w, PrefsChainPending)).DeleteKey(GameSlot::Key(w, PrefsChainCoins));
}

void HexGridManager::ResetHexCheck() {
    for (int x = 0; x < column; ++x)
        for (int y = 0; y < row; ++y)
            if (Hex* h = HexAt(x, y)) h->isChecked = false;
}

// ------------------------------------------------------------------ saved board

namespace {
// The group text: numbers in container order, at most two digits each.
std::optional<std::vector<int>> ParseGroupText(const std::string& text) {
    std::vector<int> numbers;
    for (const auto& f : Board::Fields(text, ',')) {
        int v = 0;
        if (!Board::ParseNumberField(f, &v) || v < 1 || v > Board::kBomb) return std::nullopt;
        numbers.push_back(v);
    }
    return numbers;
}
}  // namespace

std::string HexGridManager::GroupText() const {
    std::string group;
    // After a spawn that found no room the last group is on the board, some of its tiles
    // perhaps merged away: no group is on offer.
    if (noRoom) return group;
    if (nextHexGroup && nextHexGroup->childCount() > 0) {
        eng::GameObject* hexs = nextHexGroup->GetChild(0);
        for (auto* t : hexs->children()) {
            if (!group.empty()) group += ',';
            auto* h = t->GetComponent<Hex>();
            group += std::to_string(h ? h->HexNumber() : 0);
        }
    }
    return group;
}

void HexGridManager::StoreHexGrid() {
    // Settled, as the restore expects, should a store ever catch tiles between their
    // place and the one they settle into.
    Board board = Snapshot();
    board.Settle();
    eng::Settings::Batch b;
    b.SetString(GameSlot::Key(world(), PrefsHexGridString), board.Text())
        .SetString(GameSlot::Key(world(), PrefsHexGroupString), GroupText());
    ClearChainPending(world(), b);
    world().settings().Write(b);
}

bool HexGridManager::IsStable() const {
    if (noRoom) return !IsChainRunning() && !spawnable;
    if (IsChainRunning() || spawnable || !nextHexGroup || nextHexGroup->destroyed() || nextHexGroup->childCount() == 0)
        return false;
    for (auto* t : nextHexGroup->GetChild(0)->children()) {
        auto* h = t->GetComponent<Hex>();
        if (!h || h->HexNumber() < 1) return false;
    }
    return true;
}

// A board the game could have made: every column packed against the top (tiles settle
// upward, so none hangs below an empty cell).
static bool Settled(const Board& board) {
    Board settled = board;
    settled.Settle();
    return settled == board;
}

void HexGridManager::SpawnOwedGroup() {
    if (!groupOwed) return;
    groupOwed = false;
    Spawn(nullptr);
}

bool HexGridManager::RestoreHexGrid() {
    auto& s = world().settings();
    auto board = Board::FromText(s.GetString(GameSlot::Key(world(), PrefsHexGridString), ""));
    const std::string groupText = s.GetString(GameSlot::Key(world(), PrefsHexGroupString), "");
    auto groupNumbers = ParseGroupText(groupText);
    // A text the store never writes, or a game no play could have led to: keep the fresh
    // board and its new group, say so.
    const auto refuse = [] {
        std::fprintf(stderr, "ambrel: the saved game could not be read; starting from a fresh board\n");
        return false;
    };
    // Without a group: stored at its start, before its first group came (the fresh board
    // is that game), or on its game-over screen (the board, and the spawn still to make).
    const bool noGroup = groupText.empty();
    // A launch let go and stored before its chain came to rest (a kill during it): the
    // board holds its landed tiles, and no group is on offer until the chain has run.
    const bool chainPending = noGroup && s.HasKey(GameSlot::Key(world(), PrefsChainPending));
    if (board && board->Empty() && noGroup) return false;
    if (!board || !Settled(*board) || hexGroupPrefabs.size() < 2) return refuse();
    if (!noGroup && (!groupNumbers || (groupNumbers->size() != 3 && groupNumbers->size() != 4))) return refuse();
    // A new group never holds a bomb.
    if (groupNumbers)
        for (int v : *groupNumbers)
            if (v >= Board::kBomb) return refuse();
    for (int j = 0; j < column; ++j)
        for (int i = 0; i < row; ++i) {
            int v = board->At(j, i);
            if (!v) continue;
            eng::GameObject* tile = world().Instantiate(*hexagonPrefab, &gameObject());
            tile->SetPosition({j * xStep, i * yStepHalf, 0});
            tile->GetComponent<Hex>()->HexNumber(v);
            hexGrid[j][i] = tile;
        }
    const eng::Template* t = hexGroupPrefabs[groupNumbers && groupNumbers->size() > 3 ? 1 : 0];
    if (nextHexGroup) world().Destroy(nextHexGroup.get());
    if (chainPending) {
        nextHexGroup = eng::ObjRef();
        spawnable = true;
        groupOwed = false;
        if (connectionManager) connectionManager->MakeConnections();
        resolution->ResumeLaunch();
        return true;
    }
    if (noGroup || !GetAvialableSpacePosition(*t)) {
        // A game ends only when its game-over screen does, so a game can be stored on that
        // screen. A group that fits nowhere, offered again, could neither be launched nor
        // end the game: the board comes back without a group, and the spawn that found no
        // room is made again when play resumes.
        nextHexGroup = eng::ObjRef();
        spawnable = true;
        groupOwed = true;
        if (connectionManager) connectionManager->MakeConnections();
        resolution->RestartCoinScore();
        return true;
    }
    eng::GameObject* group = world().Instantiate(*t);
    group->SetParent(&gameObject(), true);
    Spawn(group);
    eng::GameObject* hexs = group->GetChild(0);
    for (size_t k = 0; k < groupNumbers->size() && k < static_cast<size_t>(hexs->childCount()); ++k)
        hexs->GetChild(static_cast<int>(k))->GetComponent<Hex>()->HexNumber((*groupNumbers)[k]);
    if (connectionManager) connectionManager->MakeConnections();
    resolution->RestartCoinScore();
    return true;
}

}  // namespace ambrel
