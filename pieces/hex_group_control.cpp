/*
 * Reads the pointer each frame and takes the group through press, drag and release, with isGrabed
 * marking a held group and isRotate a press that still counts as a tap. A press near the pad takes
 * hold, and holding moves the group within limits measured from its tiles while the shadows
 * follow. Letting go turns the group, launches it or sends it back. The motion after release is
 * left to HexGroup, which is handed start, target and an action. A launch disables the component,
 * so the flying group no longer answers the pointer.
 */
#include "pieces/hex_group_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "pieces/hex_group.h"
#include "pieces/shadows_controller.h"

namespace ambrel {

void HexGroupControl::Awake() {
    hexGroup = gameObject().GetComponent<HexGroup>();
    // A scene without the grid object leaves the pointer null, and Update then does nothing.
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
}

eng::Vec2 HexGroupControl::PointerWorld() const {
    const eng::InputState& in = world().input();
    return world().camera().ScreenToWorldPoint({in.pointer.x, in.pointer.y, 0}).xy();
}

void HexGroupControl::Update() {
    if (!hexGridManager || !hexGridManager->IsPlay()) return;
    const eng::InputState& in = world().input();
    using A = HexGroup::Actions;
    A action = hexGroup->Action();
    // A group gliding home or flying to its target cannot be grabbed, but one still turning can,
    // so quick taps add up.
    if (in.pointerDown && (action == A::None || action == A::Rotate)) {
        touchPosition = touchStartPosition = PointerWorld();
        eng::Vec2 pad = hexGroup->DefaultPos().xy();
        if (eng::Vec2::Distance(touchStartPosition, pad) <= 0.8f) {
            spaceY = GetSpaceY();
            isGrabed = true;
            isRotate = true;
        }
        return;
    }
    if (in.pointerUp && isGrabed) {
        if (shadowsController) shadowsController->DisableShadows();
        isGrabed = false;
        hexGroup->CurrentPos(gameObject().position());
        if (in.pointerCancelled) {  // the player did not let go: no turn, no launch
            isRotate = false;
            hexGroup->Action(A::ToDefault);
            return;
        }
        // Turning does not wait for a running chain; only a launch does.
        if (isRotate) {
            Rotate();
            return;
        }
        // One chain at a time: while the board is still resolving, the group goes back.
        bool chainRunning = hexGridManager && hexGridManager->IsChainRunning();
        if (!chainRunning && hexGroup->IsValidNearestHexGridPosByGroup() && gameObject().position().y > targetY) {
            // LandedBoard works from TargetPos, so the target must be stored before the board is
            // predicted below.
            hexGroup->TargetPos(hexGroup->GetNearestTargetPos());
            hexGroup->Action(A::ToTarget);
            hexGridManager->Spawnable(true);
            SetEnabled(false);
            hexGridManager->UpdateBackHexGrid(&gameObject(), hexGroup->LandedBoard(hexGridManager->Snapshot()));
        } else {
            hexGroup->Action(A::ToDefault);
        }
        return;
    }
    if (in.pointerHeld && isGrabed) {
        eng::Vec2 p = PointerWorld();
        touchPosition = p;
        // Near the pad the offset grows by 0.1 a frame and the group sinks towards the pointer;
        // elsewhere it shrinks by 0.2 and the group rises again. With spaceY 2 and touchDistY 0.5
        // the group is held 1.5 above the pointer.
        if (std::fabs(p.x - touchTargetX) < 1.4f && p.y < touchTargetY) {
            isPull = true;
            touchDistY += 0.1f;
        } else {
            isPull = false;
            touchDistY -= 0.2f;
        }
        touchDistY = std::clamp(touchDistY, 0.0f, spaceY);
        if (eng::Vec2::Distance(touchStartPosition, touchPosition) > 0.1f) {
            hexGroup->ChangeSortingOrder(1);
            // Once past 0.1 the press stays a drag, even if the pointer comes back to its start.
            isRotate = false;
        } else if (isRotate) {
            return;
        }
        // Measured anew each frame, because the height limit depends on the columns the tiles are
        // over now.
        minX = GetMinX();
        maxX = GetMaxX();
        maxY = GetMaxY();
        gameObject().SetPosition({std::clamp(p.x, minX, maxX), std::min(p.y + spaceY - touchDistY, maxY), 0});
        if (shadowsController) {
            if (hexGroup->IsValidNearestHexGridPosByGroup() && gameObject().position().y > targetY)
                shadowsController->PlaceShadows();
            else
                shadowsController->DisableShadows();
        }
    }
}

void HexGroupControl::Rotate() {
    using A = HexGroup::Actions;
    gameObject().SetPosition(hexGroup->DefaultPos());
    hexGroup->CurrentRotation(gameObject().rotation());
    eng::GameObject* first = hexGroup->hexs->GetChild(0);
    hexGroup->ChildCurrentRotation(first->localRotation());
    eng::Quat turn = eng::Quat::AboutZ(-60), counter = eng::Quat::AboutZ(60);
    eng::Quat base;
    // A tap during a turn builds on the unfinished target, not on the angle reached so far, so two
    // quick taps end at exactly -120 degrees. The tiles counter-turn by +120 and stay upright.
    if (hexGroup->Action() == A::Rotate) {
        hexGroup->TargetRotation(hexGroup->TargetRotation() * turn);
        base = hexGroup->ChildTargetRotation();
    } else {
        hexGroup->TargetRotation(gameObject().rotation() * turn);
        base = first->localRotation();
    }
    hexGroup->ChildTargetRotation(base * counter);
    hexGroup->Action(A::Rotate);
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->PlayOneShot(rotateSound);
}

// The drop from the container to its lowest tile, plus one unit, which keeps that tile clear of
// the finger: a tile 0.8 below gives 1.8.
float HexGroupControl::GetSpaceY() const {
    eng::GameObject* c = hexGroup->hexs;
    float lowest = c->position().y;
    for (auto* t : c->children()) lowest = std::min(lowest, t->position().y);
    return std::fabs(c->position().y - lowest) + 1;
}

float HexGroupControl::GetMinX() const {
    eng::GameObject* c = hexGroup->hexs;
    float least = c->position().x;
    for (auto* t : c->children()) least = std::min(least, t->position().x);
    return std::fabs(c->position().x - least);
}

float HexGroupControl::GetMaxX() const {
    eng::GameObject* c = hexGroup->hexs;
    float most = c->position().x;
    for (auto* t : c->children()) most = std::max(most, t->position().x);
    return 3.85038f - std::fabs(most - c->position().x);
}

// Finds how high the container may go before the leading tile of some column reaches its landing
// row; the tightest column wins.
float HexGroupControl::GetMaxY() const {
    float limit = maxHexY;
    float cy = hexGroup->hexs->position().y;
    std::vector<int> seen;
    for (auto* tile : hexGroup->OrderedChildren()) {
        int c = eng::RoundToInt(tile->position().x / HexGridManager::xStep);
        // Tiles come highest first, so only the top one in each column sets a limit.
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        seen.push_back(c);
        if (c < 0 || c > 6) continue;
        int d = HexGridManager::GetStartRowByColumn(c);
        for (int y = 0; y < HexGridManager::row; ++y)
            if (hexGridManager->TileAt(c, y)) {
                // Cells of one column are two rows apart: a lowest occupied row of 7 makes row 5
                // the landing row.
                d = y - 2;
                break;
            }
        float tileLimit = (cy - tile->position().y) + d * HexGridManager::yStepHalf;
        limit = std::min(limit, tileLimit);
    }
    return limit;
}

}  // namespace ambrel
