/*
 * Moves a group of tiles from its resting place to its landing on the board. Update plays one
 * action at a time: a turn, a glide back to the default position, or a glide to the target, which
 * leads on to the tiles rising to their own cells. These motions share t and stored end points,
 * which must be set before the action starts. orderedChildren, highest tile first, decides which
 * tile of a column lands above another. After landing, the tiles are entered in the grid, the
 * grid's deletion step starts and the group switches itself off.
 */
#include "pieces/hex_group.h"

#include <algorithm>
#include <cmath>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "pieces/connection_manager.h"
#include "pieces/hex_group_control.h"

namespace ambrel {

void HexGroup::Start() {
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
    if (auto* g = world().Find(names::kConnectionManager)) connectionManager = g->GetComponent<ConnectionManager>();
    if (hexGridManager && hexGridManager->rotator) defaultPos = hexGridManager->rotator->position();
    OrderChildrenByY();
}

void HexGroup::ChangeSortingOrder(int order) {
    if (!hexs) return;
    for (auto* tile : hexs->children())
        if (tile->childCount() > 0)
            if (auto* sr = tile->GetChild(0)->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = order;
}

HexGridPos HexGroup::GetNearestHexGridPosition(eng::Vec2 point) const {
    int c = eng::RoundToInt(point.x / HexGridManager::xStep);
    float fy = point.y / HexGridManager::yStepHalf;
    int r = eng::RoundToInt(fy);
    // Cells exist only where column and row differ in parity, so a row of the wrong parity moves
    // one step to the side the point lies on. In column 2, 4.3 rounds to 4 and becomes 5, while
    // 3.8 also rounds to 4 but becomes 3.
    if ((c % 2 == 0) == (r % 2 == 0)) r = fy > r ? r + 1 : r - 1;
    return HexGridPos(c, r);
}

// Tells how many rows the group must be lifted for its lowest tile to reach the minimum row of its
// column. A tile at row 2 under a minimum of 4 gives 2; at or above the minimum, or with no tiles,
// it is 0.
int HexGroup::GetDistY() const {
    if (orderedChildren.empty()) return 0;
    HexGridPos p = GetNearestHexGridPosition(orderedChildren.back()->position().xy());
    int m = GetMinYByX(p.x);
    return p.y < m ? m - p.y : 0;
}

eng::Vec3 HexGroup::GetNearestTargetPos() const {
    // The position is that of the container's first tile, while the lift is measured on the lowest
    // one. The same lift applies to the whole group, so the shape is kept.
    HexGridPos p = GetNearestHexGridPosition(hexs->GetChild(0)->position().xy());
    return {p.x * HexGridManager::xStep, (p.y + GetDistY()) * HexGridManager::yStepHalf, 0};
}

bool HexGroup::IsValidNearestHexGridPosByGroup() const {
    int d = GetDistY();
    for (auto it = orderedChildren.rbegin(); it != orderedChildren.rend(); ++it) {
        HexGridPos p = GetNearestHexGridPosition((*it)->position().xy());
        if (p.x < 0 || p.x > 6) return false;
        int r = p.y + d;
        if (r < 0 || r > 15) return false;  // the drag limits keep us inside; never index outside
        eng::GameObject* tile = hexGridManager->TileAt(p.x, r);
        // The group's own tiles may still be entered in the grid and do not count as obstacles.
        if (tile && tile->parent() != hexs) return false;
    }
    return true;
}

// Predicts the landing on a copy of the board, moving no tile and leaving the grid alone. It must
// follow the same stacking rule as the end of the ToTarget glide in Update, or prediction and real
// landing will differ.
Board HexGroup::LandedBoard(const Board& board) const {
    Board landed = board;
    // The group glides to TargetPos without turning: each tile moves by the same offset,
    // and then stops where the end of the glide aims it (GetAvailablePos).
    const float shift = targetPos.x - gameObject().position().x;
    std::vector<float> xs;
    for (eng::GameObject* tile : orderedChildren) {
        const float x = tile->position().x + shift;
        // Tiles come highest first, so those already seen at the same x are the ones above this
        // tile. The tolerance absorbs rounding in the positions.
        int above = 0;
        for (float other : xs)
            if (std::fabs(other - x) < 0.1f) ++above;
        xs.push_back(x);
        const int c = HexGridManager::GetHexGridPosition({x, 0})->x;
        if (c < 0 || c >= Board::kColumns) continue;  // a launch is only let go over the board
        // Each tile above takes one cell, which is two rows: if the top free row is 9, the upper
        // tile gets 9 and the next one 7. A result that is not a cell is left out.
        const int r = board.TopFree(c) - 2 * above;
        if (Board::IsCell(c, r)) landed.Set(c, r, tile->GetComponent<Hex>()->HexNumber());
    }
    return landed;
}

void HexGroup::OrderChildrenByY() {
    orderedChildren.clear();
    if (!hexs) return;
    for (auto* tile : hexs->children()) {
        float y = tile->position().y;
        // Inserts before the first strictly lower tile, giving highest first; tiles of equal
        // height keep their order in the container.
        auto at = std::find_if(orderedChildren.begin(), orderedChildren.end(),
                               [y](eng::GameObject* o) { return o->position().y < y; });
        orderedChildren.insert(at, tile);
    }
}

// k is the number of the group's tiles above this one in the same column; each pushes the landing
// down by two rows.
eng::Vec3 HexGroup::GetAvailablePos(int k, eng::Vec3 position) const {
    HexGridPosPtr cell = HexGridManager::GetHexGridPosition(position.xy());
    int c = cell->x;
    int landing = hexGridManager->Snapshot().TopFree(c) - 2 * k;
    return {c * HexGridManager::xStep, landing * HexGridManager::yStepHalf, 0};
}

void HexGroup::UpdateHexGridPosition() {
    // Old entries are all removed before new ones are written; clearing afterwards would wipe the
    // new entries too, as they have the same parent.
    for (int y = 0; y < HexGridManager::row; ++y)
        for (int x = 0; x < HexGridManager::column; ++x) {
            eng::GameObject* tile = hexGridManager->TileAt(x, y);
            if (tile && tile->parent() == hexs) hexGridManager->ClearTile(x, y);
        }
    for (auto* tile : hexs->children()) {
        HexGridPosPtr cell = HexGridManager::GetHexGridPosition(tile->position().xy());
        tile->SetPosition({cell->x * HexGridManager::xStep, cell->y * HexGridManager::yStepHalf, 0});
        // A tile outside the grid is still snapped into line but gets no entry.
        if (HexGridManager::InsideHexGrid(*cell)) hexGridManager->SetTile(cell->x, cell->y, tile);
    }
}

void HexGroup::Update() {
    float dt = world().time().deltaTime;
    switch (action) {
        case Actions::None: break;
        case Actions::Rotate: {
            // At 20 per second the turn takes 0.05 seconds, about three frames at 60 per second.
            // The clamp keeps the last step from overshooting.
            t += 20 * dt;
            float k = std::min(t, 1.0f);
            gameObject().SetRotation(eng::Quat::Slerp(currentRotation, targetRotation, k));
            for (auto* tile : hexs->children())
                tile->SetLocalRotation(eng::Quat::Slerp(childCurrentRotation, childTargetRotation, k));
            if (t >= 1) {
                // Turning changes which tile is highest, so the order must be rebuilt before any
                // landing is worked out from it.
                OrderChildrenByY();
                action = Actions::None;
            }
            break;
        }
        case Actions::ToDefault:
            // A fixed step per frame, not per second: the glide takes ten frames whatever their
            // length. The tolerance below is there because ten float additions of 0.1 need not
            // give exactly 1.
            t += 0.1f;
            gameObject().SetPosition(eng::Vec3::Lerp(currentPos, defaultPos, std::min(t, 1.0f)));
            if (t >= 1 - 1e-5f) action = Actions::None;
            break;
        case Actions::ToTarget:
            t += 0.1f;
            gameObject().SetPosition(eng::Vec3::Lerp(currentPos, targetPos, std::min(t, 1.0f)));
            if (t >= 1 - 1e-5f) {
                // Targets are fixed only now, at the end of the glide, when each tile's x shows
                // its final column.
                for (size_t i = 0; i < orderedChildren.size(); ++i) {
                    eng::GameObject* tile = orderedChildren[i];
                    float x = tile->position().x;
                    int above = 0;
                    for (size_t j = 0; j < i; ++j)
                        if (std::fabs(orderedChildren[j]->position().x - x) < 0.1f) ++above;
                    tile->GetComponent<Hex>()->targetPos = GetAvailablePos(above, tile->position());
                }
                action = Actions::Up;  // t is not reset
                if (connectionManager) connectionManager->RemoveNextHexGroupConnection(&gameObject());
            }
            break;
        case Actions::Up: {
            // Counted anew each frame: a tile already home rises again, passes its target and is
            // put back, so it still counts while slower ones catch up.
            size_t arrived = 0;
            for (auto* tile : orderedChildren) {
                eng::Vec3 p = tile->position();
                p.y += 30 * dt;
                tile->SetPosition(p);
                eng::Vec3 target = tile->GetComponent<Hex>()->targetPos;
                if (tile->position().y > target.y) {
                    tile->SetPosition(target);
                    ++arrived;
                }
            }
            if (arrived >= static_cast<size_t>(hexs->childCount())) {
                // The grid must hold the tiles before StartDeleteHexs works on it. Disabling this
                // component afterwards keeps the landing from running again in the next frame.
                UpdateHexGridPosition();
                if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->Play();
                ChangeSortingOrder(0);
                hexGridManager->StartDeleteHexs();
                SetEnabled(false);
                if (auto* control = gameObject().GetComponent<HexGroupControl>()) control->SetEnabled(false);
            }
            break;
        }
    }
}

}  // namespace ambrel
