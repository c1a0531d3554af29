/*
 * Keeps one reusable shadow per tile and moves it to the cell where that tile would land. The
 * shadows are built hidden at Start, from prefabs on the grid manager that Awake looks up; after
 * that they are only moved, shown and hidden. The placed flags live for a single PlaceShadows
 * call, where they tell which shadows are already taken.
 */
#include "pieces/shadows_controller.h"

#include <algorithm>
#include <cmath>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/hex_group.h"

namespace ambrel {

void ShadowsController::Awake() {
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
}

void ShadowsController::CreateHexShadows() {
    hexShadows.assign(static_cast<size_t>(hexs->childCount()), nullptr);
    const auto& prefabs = hexGridManager->hexShadowPrefabs;
    for (int k = 0; k < hexs->childCount(); ++k) {
        int n = hexs->GetChild(k)->GetComponent<Hex>()->HexNumber();
        // A resumed bomb tile (10) has no shadow of its own; it borrows the 9's.
        int index = std::clamp(n, 1, static_cast<int>(prefabs.size())) - 1;
        eng::GameObject* s = world().Instantiate(*prefabs[static_cast<size_t>(index)], &gameObject());
        // Keeps the tile's real number even when the picture is borrowed, since shadows are
        // matched to tiles by it.
        if (auto* hs = s->GetComponent<HexShadow>()) hs->hexNumber = n;
        s->SetLocalScale(Hex::hexScale);
        s->SetActive(false);
        hexShadows[static_cast<size_t>(k)] = s;
    }
}

// Skipping placed shadows gives two tiles of equal number a shadow each; null means none is left.
eng::GameObject* ShadowsController::FindNotPlacedHexShadow(int number) {
    for (auto* s : hexShadows) {
        auto* hs = s ? s->GetComponent<HexShadow>() : nullptr;
        if (hs && hs->hexNumber == number && !hs->IsPlaced()) return s;
    }
    return nullptr;
}

void ShadowsController::ResetPlaced() {
    for (auto* s : hexShadows)
        if (auto* hs = s ? s->GetComponent<HexShadow>() : nullptr) hs->IsPlaced(false);
}

void ShadowsController::PlaceShadows() {
    for (auto* tile : hexGroup->OrderedChildren()) {
        eng::GameObject* s = FindNotPlacedHexShadow(tile->GetComponent<Hex>()->HexNumber());
        if (!s) continue;
        s->GetComponent<HexShadow>()->IsPlaced(true);
        s->SetActive(true);
        int c = hexGroup->GetNearestHexGridPosition(tile->position().xy()).x;
        if (c < 0 || c > 6) continue;
        // A full column falls back to the cell below its bottom one: row -1 for even columns, -2
        // for odd.
        int r = HexGroup::GetMinYByX(c) - 2;
        for (int y = HexGridManager::GetStartRowByColumn(c); y >= 0; y -= 2)
            if (!hexGridManager->TileAt(c, y)) {
                r = y;
                break;
            }
        eng::Vec3 pos{c * HexGridManager::xStep, r * HexGridManager::yStepHalf, 0};
        s->SetPosition(pos);
        int above = 0;
        // Tiles come highest first, so shadows already placed at this x belong to tiles above this
        // one. The second tile of a column counts one and drops by one yStep.
        for (auto* other : hexShadows) {
            if (!other || other == s) continue;
            auto* hs = other->GetComponent<HexShadow>();
            if (hs && hs->IsPlaced() && std::fabs(other->position().x - pos.x) < 0.1f) ++above;
        }
        s->SetPosition({pos.x, pos.y - above * HexGridManager::yStep, 0});
    }
    // Without this the next call would find every shadow taken and the preview would stop
    // following the group.
    ResetPlaced();
}

void ShadowsController::DisableShadows() {
    for (auto* s : hexShadows)
        if (s) s->SetActive(false);
}

}  // namespace ambrel
