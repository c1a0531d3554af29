/*
 * Spawns connector objects between neighbouring tiles of equal number, on the board and inside the
 * next group, and keeps them in one list. MakeConnections empties that list and rebuilds it from
 * the grid, while MakeNextHexGroupConnection starts a coroutine that waits for the group's tiles
 * to have numbers and then links them to tile 0. Both paths end in CreateConnection, which stamps
 * a connector with its tiles' instance ids so that RemoveConnection can find it. A board rebuild
 * therefore also drops connectors made for a group.
 */
#include "pieces/connection_manager.h"

#include <algorithm>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "engine/render.h"
#include "engine/world.h"
#include "pieces/hex_group.h"

namespace ambrel {

void ConnectionManager::ClearConnections() {
    for (auto& c : connections)
        if (c) world().Destroy(c.get());
    connections.clear();
}

// The template is picked by tile1's number alone (number 3 takes connectionsPref[2]), so callers
// compare the two numbers first. A missing Hex counts as 0 and, like an undrawn -1, makes no
// connector.
void ConnectionManager::CreateConnection(eng::GameObject* tile1, eng::GameObject* tile2, float eulerAnglesZ,
                                         int sortingOrder) {
    Hex* h1 = tile1->GetComponent<Hex>();
    int n = h1 ? h1->HexNumber() : 0;
    if (n < 1 || n > static_cast<int>(connectionsPref.size())) return;  // no template for it
    const eng::Template& t = *connectionsPref[static_cast<size_t>(n - 1)];
    eng::Vec3 a = tile1->position(), b = tile2->position();
    eng::GameObject* c = world().Instantiate(t, {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0}, t.rotation);
    c->SetEulerZ(eulerAnglesZ);
    // The parent is two levels up from the tile; for a group's tile that is the group itself, so
    // the connector moves and turns with it.
    eng::GameObject* grand = tile1->parent() ? tile1->parent()->parent() : nullptr;
    if (grand) c->SetParent(grand, true);
    if (auto* sr = c->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = sortingOrder;
    connections.push_back(c);
    if (auto* cc = c->GetComponent<ConnectionController>()) {
        cc->numberInstanceId1 = tile1->GetInstanceID();
        cc->numberInstanceId2 = tile2->GetInstanceID();
    }
}

void ConnectionManager::MakeConnections() {
    ClearConnections();
    auto* g = hexGridManager;
    // Yields the tile at the cell only if the cell is inside the grid, occupied and equal in
    // number to t, so the loop below needs no bounds checks.
    auto same = [&](eng::GameObject* t, int x, int y) -> eng::GameObject* {
        if (!HexGridManager::InsideHexGrid(x, y)) return nullptr;
        eng::GameObject* o = g->TileAt(x, y);
        if (!o) return nullptr;
        return o->GetComponent<Hex>()->HexNumber() == t->GetComponent<Hex>()->HexNumber() ? o : nullptr;
    };
    // Visits the cells whose column and row differ in parity. Three of the six neighbours are
    // asked for, so a pair gets one connector: (2,1) looks at (2,3), (3,2) and (3,0), and none of
    // those looks back at it.
    for (int x = 0; x < HexGridManager::column; ++x)
        for (int y = (x % 2 == 0) ? 1 : 0; y < HexGridManager::row; y += 2) {
            eng::GameObject* t = g->TileAt(x, y);
            if (!t) continue;
            if (auto* o = same(t, x, y + 2)) CreateConnection(t, o, 0, 0);
            if (auto* o = same(t, x + 1, y + 1)) CreateConnection(t, o, -60, 0);
            if (auto* o = same(t, x + 1, y - 1)) CreateConnection(t, o, 60, 0);
        }
}

// A tile can have several connectors, so the search restarts after each erase, which also
// invalidates the iterator, until no entry names the id.
void ConnectionManager::RemoveConnection(int id) {
    for (;;) {
        auto it = std::find_if(connections.begin(), connections.end(), [id](const eng::ObjRef& r) {
            // RemoveNextHexGroupConnection destroys a child without touching this list, so an
            // entry may point to a destroyed object.
            if (!r || r->destroyed()) return false;
            auto* cc = r->GetComponent<ConnectionController>();
            return cc && (cc->numberInstanceId1 == id || cc->numberInstanceId2 == id);
        });
        if (it == connections.end()) return;
        world().Destroy(it->get());
        connections.erase(it);
    }
}

void ConnectionManager::MakeNextHexGroupConnection(eng::GameObject* group) {
    auto* hg = group->GetComponent<HexGroup>();
    if (!hg || !hg->hexs) return;
    eng::GameObject* holder = hg->hexs;
    // Handed over as Refs because the coroutine outlives this call and a tile may be gone when it
    // resumes.
    auto tile = [&](int i) { return eng::Ref<Hex>(holder->GetChild(i)->GetComponent<Hex>()); };
    if (hg->shape == GroupShape::Star && holder->childCount() >= 4)
        StartCoroutine(CreateHexGroup4Connection(tile(0), tile(1), tile(2), tile(3)));
    else if (hg->shape == GroupShape::Line && holder->childCount() >= 3)
        StartCoroutine(CreateHexGroup3Connection(tile(0), tile(1), tile(2)));
}

void ConnectionManager::RemoveNextHexGroupConnection(eng::GameObject* group) {
    if (group->childCount() > 2) {
        eng::GameObject* c = group->GetChild(2);
        // Detached at once so that a second call cannot take another child for it.
        c->SetParent(nullptr, true);
        world().Destroy(c);
    }
}

namespace {
// -1 marks a tile whose number is not drawn yet. A dead Ref is skipped, so a destroyed tile cannot
// keep the waiting loop running.
bool AnyUndrawn(std::initializer_list<const eng::Ref<Hex>*> tiles) {
    for (auto* t : tiles)
        if (*t && (*t)->HexNumber() == -1) return true;
    return false;
}
bool AllAlive(std::initializer_list<const eng::Ref<Hex>*> tiles) {
    for (auto* t : tiles)
        if (!*t) return false;
    return true;
}
}  // namespace

eng::Routine ConnectionManager::CreateHexGroup3Connection(eng::Ref<Hex> t0, eng::Ref<Hex> t1, eng::Ref<Hex> t2) {
    while (AnyUndrawn({&t0, &t1, &t2})) co_await eng::Seconds(0.01);
    co_await eng::Seconds(0.1);
    if (!AllAlive({&t0, &t1, &t2})) co_return;  // replaced or gone meanwhile
    // Tile 0 is the middle of the line, so both connectors start from it at the same angle and
    // tiles 1 and 2 are not compared with each other.
    if (t0->HexNumber() == t1->HexNumber()) CreateConnection(&t0->gameObject(), &t1->gameObject(), -60, 1);
    if (t0->HexNumber() == t2->HexNumber()) CreateConnection(&t0->gameObject(), &t2->gameObject(), -60, 1);
}

eng::Routine ConnectionManager::CreateHexGroup4Connection(eng::Ref<Hex> t0, eng::Ref<Hex> t1, eng::Ref<Hex> t2,
                                                          eng::Ref<Hex> t3) {
    while (AnyUndrawn({&t0, &t1, &t2, &t3})) co_await eng::Seconds(0.01);
    co_await eng::Seconds(0.1);
    if (!AllAlive({&t0, &t1, &t2, &t3})) co_return;
    if (t0->HexNumber() == t1->HexNumber()) CreateConnection(&t0->gameObject(), &t1->gameObject(), 0, 1);
    if (t0->HexNumber() == t2->HexNumber()) CreateConnection(&t0->gameObject(), &t2->gameObject(), 60, 1);
    if (t0->HexNumber() == t3->HexNumber()) CreateConnection(&t0->gameObject(), &t3->gameObject(), -60, 1);
}

}  // namespace ambrel
