// One cell's explosion: the bomb face of a bomb tile, and each effect of a blast.
#pragma once

#include "engine/animator.h"
#include "engine/object.h"
#include "engine/sound.h"

namespace ambrel {

class TileConnectors;

class HexBomb : public eng::Component {
public:
    static constexpr int bombScore = 10;
    eng::AudioClip boomAppear;  // set in the template

    void StartBoom(eng::GameObject* tile);
    void Awake() override;

private:
    eng::Routine Boom(eng::ObjRef tile);
    TileConnectors* connectionManager = nullptr;
    eng::Animator* hexBombAnimator = nullptr;
    eng::AudioSource* audioSource = nullptr;
};

}  // namespace ambrel
