// The landing preview: one shadow per tile on the cell where it would come to rest.
#pragma once

#include <vector>

#include "engine/object.h"

namespace ambrel {

class HexGroup;
class HexGridManager;

class HexShadow : public eng::Component {
public:
    int hexNumber = 0;  // set on the shadow template
    bool IsPlaced() const { return isPlaced; }
    void IsPlaced(bool v) { isPlaced = v; }

private:
    bool isPlaced = false;
};

class ShadowsController : public eng::Component {
public:
    HexGroup* hexGroup = nullptr;     // set on the template
    eng::GameObject* hexs = nullptr;  // set on the template

    void CreateHexShadows();
    void PlaceShadows();
    void DisableShadows();
    const std::vector<eng::GameObject*>& HexShadows() const { return hexShadows; }

    void Awake() override;
    void Start() override { CreateHexShadows(); }

private:
    eng::GameObject* FindNotPlacedHexShadow(int number);
    void ResetPlaced();

    std::vector<eng::GameObject*> hexShadows;
    HexGridManager* hexGridManager = nullptr;
};

}  // namespace ambrel
