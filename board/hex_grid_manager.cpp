#include "board/hex_grid_manager.h"

#include <cmath>
#include <cstdio>

#include "board/hex.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group.h"
#include "resolution/score_manager.h"
#include "engine/world.h"

namespace ambrel {

bool HexGridPos::IsValue(const HexGridManager& manager) const {
    if (!IsInGridRange()) return false;
    return static_cast<bool>(manager.hexGrid[x][y]);
}

HexGridPosPtr HexGridManager::GetHexGridPosition(eng::Vec2 point) {
    return MakePos(eng::RoundToInt(point.x / xStep), eng::RoundToInt(point.y / yStepHalf));
}

Hex* HexGridManager::HexAt(int x, int y) const {
    eng::GameObject* o = hexGrid[x][y].get();
    return o ? o->GetComponent<Hex>() : nullptr;
}

void HexGridManager::Awake() {
    if (auto* canvas = world().Find("Canvas")) {
        scoreManager = canvas->GetComponent<ScoreManager>();
        comboManager = canvas->GetComponent<ComboMananger>();
    }
}

void HexGridManager::Start() {
    if (nextHexGroup) {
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

// ------------------------------------------------------------------ board texts

namespace {
int NumberOf(const eng::ObjRef& r) {
    if (!r) return 0;
    auto* h = r->GetComponent<Hex>();
    return h ? h->HexNumber() : 0;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// A decimal field as the store writes it: digits only, 0..99.
bool ParseField(const std::string& f, int* out) {
    if (f.empty() || f.size() > 2) return false;
    int v = 0;
    for (char c : f) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Every non-zero entry must sit on a real cell and be a tile number (1..10).
bool CellsValid(const int (&n)[HexGridManager::column][HexGridManager::row]) {
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = 0; y < HexGridManager::row; ++y)
            if (n[x][y] != 0 && (!HexGridManager::IsHexGridPosCorrect(x, y) || n[x][y] > 10)) return false;
    return true;
}
}  // namespace

namespace {
// The two texts differ only in which coordinate the outer fields run over: rows for the
// saved board, columns for the undo snapshot.
std::string GridText(const eng::ObjRef (&grid)[HexGridManager::column][HexGridManager::row], bool byColumn) {
    const int outer = byColumn ? HexGridManager::column : HexGridManager::row;
    const int inner = byColumn ? HexGridManager::row : HexGridManager::column;
    std::string s;
    s.reserve(240);
    for (int i = 0; i < outer; ++i) {
        if (i) s += ';';
        for (int j = 0; j < inner; ++j) {
            if (j) s += ',';
            s += std::to_string(byColumn ? NumberOf(grid[i][j]) : NumberOf(grid[j][i]));
        }
    }
    return s;
}

bool ParseGridText(const std::string& text, bool byColumn, int (&out)[HexGridManager::column][HexGridManager::row]) {
    for (auto& c : out)
        for (int& v : c) v = 0;
    const size_t outer = byColumn ? HexGridManager::column : HexGridManager::row;
    const size_t inner = byColumn ? HexGridManager::row : HexGridManager::column;
    auto fields = Split(text, ';');
    if (fields.size() > outer) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto cells = Split(fields[i], ',');
        if (cells.size() > inner) return false;
        for (size_t j = 0; j < cells.size(); ++j)
            if (!ParseField(cells[j], byColumn ? &out[i][j] : &out[j][i])) return false;
    }
    return CellsValid(out);
}
}  // namespace

std::string HexGridManager::BoardText(const eng::ObjRef (&grid)[column][row]) { return GridText(grid, false); }

std::string HexGridManager::SnapshotBoardText(const eng::ObjRef (&grid)[column][row]) { return GridText(grid, true); }

bool HexGridManager::ParseBoardText(const std::string& text, int (&out)[column][row]) {
    return ParseGridText(text, false, out);
}

bool HexGridManager::ParseSnapshotBoardText(const std::string& text, int (&out)[column][row]) {
    return ParseGridText(text, true, out);
}

void HexGridManager::StoreHexGrid() {
    auto& s = world().settings();
    s.SetString(PrefsHexGridString, BoardText(hexGrid));
    std::string group;
    if (nextHexGroup && nextHexGroup->childCount() > 0) {
        eng::GameObject* hexs = nextHexGroup->GetChild(0);
        for (auto* t : hexs->children()) {
            if (!group.empty()) group += ',';
            auto* h = t->GetComponent<Hex>();
            group += std::to_string(h ? h->HexNumber() : 0);
        }
    }
    s.SetString(PrefsHexGroupString, group);
}

bool HexGridManager::RestoreHexGrid() {
    auto& s = world().settings();
    const std::string boardText = s.GetString(PrefsHexGridString, "");
    const std::string groupText = s.GetString(PrefsHexGroupString, "");
    int numbers[column][row];
    std::vector<int> groupNumbers;
    bool ok = ParseBoardText(boardText, numbers);
    for (const auto& f : Split(groupText, ',')) {
        int v = 0;
        ok = ok && ParseField(f, &v) && v >= 1 && v <= 10;
        groupNumbers.push_back(v);
    }
    ok = ok && (groupNumbers.size() == 3 || groupNumbers.size() == 4) && hexGroupPrefabs.size() >= 2;
    if (!ok) {
        // A text the store never writes: keep the fresh board and its new group, say so.
        std::fprintf(stderr, "ambrel: the saved game could not be read; starting from a fresh board\n");
        return false;
    }
    for (int j = 0; j < column; ++j)
        for (int i = 0; i < row; ++i) {
            int v = numbers[j][i];
            if (!v) continue;
            eng::GameObject* tile = world().Instantiate(*hexagonPrefab, &gameObject());
            tile->SetPosition({j * xStep, i * yStepHalf, 0});
            tile->GetComponent<Hex>()->HexNumber(v);
            hexGrid[j][i] = tile;
        }
    if (nextHexGroup) world().Destroy(nextHexGroup.get());
    const eng::Template* t = hexGroupPrefabs[groupNumbers.size() > 3 ? 1 : 0];
    eng::GameObject* group = world().Instantiate(*t);
    group->SetParent(&gameObject(), true);
    Spawn(group);
    eng::GameObject* hexs = group->GetChild(0);
    for (size_t k = 0; k < groupNumbers.size() && k < static_cast<size_t>(hexs->childCount()); ++k)
        hexs->GetChild(static_cast<int>(k))->GetComponent<Hex>()->HexNumber(groupNumbers[k]);
    if (connectionManager) connectionManager->MakeConnections();
    nextCoinScore = (scoreManager ? scoreManager->Score() : 0) + NextCoinScoreStep;
    return true;
}

void HexGridManager::Revive() {
    StartCoroutine(BoomAndDelete(MakePos(2, 2), 6, false));
    spawnable = true;
}

}  // namespace ambrel
