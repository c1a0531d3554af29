// Turns the one pointer into the group's motion: tap to turn, drag over the board,
// release to launch or to send the group back to the pad.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "engine/sound.h"

namespace ambrel {

class HexGroup;
class HexGridManager;
class ShadowsController;

class HexGroupControl : public eng::Component {
public:
    static constexpr float maxHexY = 5.5575f;

    ShadowsController* shadowsController = nullptr;  // set on the template
    eng::AudioClip rotateSound;                      // set on the template

    void Rotate();
    eng::Vec2 TouchPosition() const { return touchPosition; }
    bool IsGrabed() const { return isGrabed; }

    void Awake() override;
    void Update() override;

private:
    float GetSpaceY() const;
    float GetMinX() const;
    float GetMaxX() const;
    float GetMaxY() const;
    eng::Vec2 PointerWorld() const;

    HexGroup* hexGroup = nullptr;
    eng::Vec2 touchStartPosition;
    eng::Vec2 touchPosition;
    bool isGrabed = false;
    bool isRotate = false;
    float minX = 0, maxX = 0;
    float maxY = 0;
    float spaceY = 0;
    float targetY = -0.4f;
    float touchTargetY = -1.4f;
    float touchTargetX = 1.9035f;
    HexGridManager* hexGridManager = nullptr;
    bool isPull = false;
    float touchDistY = 0;
};

}  // namespace ambrel
