// The hammer: arm it, tap a tile, and the tile goes; the board resolves without a spawn.
#pragma once

#include <vector>

#include "engine/animator.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/ui.h"
#include "powerups/powerup_price.h"
#include "powerups/powerup_use.h"

namespace ambrel {

class CoinManager;
class ConnectionManager;
class HexGridManager;

class HammerController : public eng::Component {
public:
    static constexpr const char* PrefsHammerPrice = "HammerPrice";
    static constexpr int DefaultPrice = PowerUpPrice::kStart;
    static constexpr float HitRadius = 0.27f;
    // `HammerForRV`, the one free video of this game, is the launch's (LaunchState).

    eng::Animator* hammerHitAnin = nullptr;         // scene
    eng::GameObject* hammerPositionAnim = nullptr;  // scene: placed by screen position
    const eng::Template* circleRotating = nullptr;  // scene: the target marker
    eng::Text* priceText = nullptr;                 // scene
    eng::GameObject* coinPrice = nullptr;           // scene
    eng::GameObject* rvPrice = nullptr;             // scene
    CoinManager* coinManager = nullptr;             // scene
    eng::AudioClip hitSound;                        // scene
    // Shown on the control while the hammer is armed: a press on it puts the hammer down.
    eng::GameObject* cancelMark = nullptr;  // scene
    PowerUpListener onUsed;

    void ClickHammer();
    void Refresh();
    int Price() const { return price.Value(); }
    bool IsArmed() const { return clicked; }
    // From the hit until the chain it started has ended.
    bool Striking() const { return striking; }
    const std::vector<eng::ObjRef>& Markers() const { return xList; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;

private:
    void Click();
    void Unclick();
    void ClearX();
    void ShowCancel(bool shown);
    eng::Routine MoveTargetPosition(int column, int row);
    void HoldNextGroup(bool hold);

    eng::Button* hammerButton = nullptr;
    HexGridManager* hexGridManager = nullptr;
    ConnectionManager* connectionManager = nullptr;
    eng::Vec3 defaultPosition;
    bool clicked = false;
    int hammerBalance = 0;
    PowerUpPrice price{PrefsHammerPrice};
    bool usedWithRV = false;
    bool armedFree = false;  // the armed blow is the one a video paid for
    bool striking = false;
    std::vector<eng::ObjRef> xList;
    eng::ObjRef heldGroup;
};

// Pulses a target marker: the alpha swings per frame; the marker is drawn from a dim
// floor at the bottom of the swing to full at its top, so it never vanishes.
class HammerXController : public eng::Component {
public:
    static constexpr float kDimmest = 0.45f;  // of the marker's own opacity
    static constexpr float kBrightAlpha = 0.7f;

    void Start() override;
    void Update() override;
    float Alpha() const { return alpha; }

private:
    eng::Color color;
    float alpha = -0.6f;
    bool isUp = true;
};

}  // namespace ambrel
