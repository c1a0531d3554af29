// The half of the board manager that decides which group comes next: where the shapes
// still fit, which numbers new tiles may draw, and the spawn itself (or game over).
#pragma once

#include "board/board_parts.h"
#include "engine/object.h"

namespace ambrel {

class HexGridManager;
class ScoreManager;

class GroupSpawner : public eng::Component, public GroupSpawning {
public:
    void Spawn(eng::GameObject* group) override;
    std::vector<const eng::Template*> GetAvialableHexGroups() override;
    std::optional<PatternAndColumn> GetAvialableSpacePosition(const eng::Template& prefab) override;
    void RefreshAvailableHexNumbers() override;

    void Awake() override;

private:
    int Score() const;

    HexGridManager* grid = nullptr;
    eng::Ref<ScoreManager> scoreManager;
};

}  // namespace ambrel
