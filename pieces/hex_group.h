// The player's piece: three or four tiles under a tile container, its turns, glides and
// flight, and the geometric questions its control and preview ask.
#pragma once

#include <vector>

#include "board/board.h"
#include "board/hex_grid_pos.h"
#include "pieces/group_shape.h"
#include "engine/math.h"
#include "engine/object.h"

namespace ambrel {

class ConnectionManager;
class HexGridManager;
class HexGroupControl;

class HexGroup : public eng::Component {
public:
    enum class Actions { None = 0, Rotate = 1, Up = 2, ToDefault = 3, ToTarget = 4 };

    eng::GameObject* hexs = nullptr;      // set on the template: the tile container
    GroupShape shape = GroupShape::None;  // set on the template

    // The resting place on the pad, taken from the rotator in Start; presses are measured from it
    // and ToDefault glides back to it.
    eng::Vec3 DefaultPos() const { return defaultPos; }
    void DefaultPos(eng::Vec3 v) { defaultPos = v; }
    eng::Vec3 CurrentPos() const { return currentPos; }
    void CurrentPos(eng::Vec3 v) { currentPos = v; }
    eng::Vec3 TargetPos() const { return targetPos; }
    void TargetPos(eng::Vec3 v) { targetPos = v; }
    eng::Quat CurrentRotation() const { return currentRotation; }
    void CurrentRotation(eng::Quat q) { currentRotation = q; }
    eng::Quat TargetRotation() const { return targetRotation; }
    void TargetRotation(eng::Quat q) { targetRotation = q; }
    eng::Quat ChildCurrentRotation() const { return childCurrentRotation; }
    void ChildCurrentRotation(eng::Quat q) { childCurrentRotation = q; }
    eng::Quat ChildTargetRotation() const { return childTargetRotation; }
    void ChildTargetRotation(eng::Quat q) { childTargetRotation = q; }
    Actions Action() const { return action; }
    // Restarts the progress as well, so setting Rotate during a turn begins a new turn from zero.
    void Action(Actions a) {
        action = a;
        t = 0;
    }

    void ChangeSortingOrder(int order);
    HexGridPos GetNearestHexGridPosition(eng::Vec2 point) const;
    int GetDistY() const;
    static int GetMinYByX(int x) { return (x % 2 == 0) ? 1 : 0; }
    eng::Vec3 GetNearestTargetPos() const;
    bool IsValidNearestHexGridPosByGroup() const;
    // The board once the group, released now towards TargetPos, has landed on `board`:
    // each tile in the highest free cell of its column, under the group's tiles above it.
    Board LandedBoard(const Board& board) const;
    const std::vector<eng::GameObject*>& OrderedChildren() const { return orderedChildren; }

    void Start() override;
    void Update() override;

private:
    void OrderChildrenByY();
    eng::Vec3 GetAvailablePos(int tilesAbove, eng::Vec3 position) const;
    void UpdateHexGridPosition();

    // Both managers are looked up by name in Start and stay null if the scene has no such object.
    ConnectionManager* connectionManager = nullptr;
    HexGridManager* hexGridManager = nullptr;
    eng::Vec3 defaultPos;
    eng::Vec3 currentPos;
    eng::Vec3 targetPos;
    eng::Quat currentRotation;
    eng::Quat targetRotation;
    eng::Quat childCurrentRotation;
    eng::Quat childTargetRotation;
    // Progress from 0 to 1, shared by the turn and the two glides; the flight does not use it.
    float t = 0;
    Actions action = Actions::None;
    // Highest tile first. Rebuilt in Start and when a turn completes, not while dragging, which
    // moves the tiles together and keeps their order.
    std::vector<eng::GameObject*> orderedChildren;
};

}  // namespace ambrel
