// The hint: a ghost of the waiting group on the board, where the bot would launch it and
// turned as it would turn it, without moving it. It costs coins like a power-up, or one
// video; the daily challenge has none (its power-up row is hidden).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render.h"
#include "pieces/placements.h"
#include "powerups/powerup_use.h"

namespace ambrel {

class CoinManager;
class HexGridManager;

class HintController : public eng::Component {
public:
    static constexpr int Price = 30;
    // How strongly the ghost's tiles show over the board.
    static constexpr float GhostAlpha = 0.45f;

    HexGridManager* hexGridManager = nullptr;  // set in the scene
    CoinManager* coinManager = nullptr;        // set in the scene
    // A tile's face for a number, in the skin shown; set in the scene.
    std::function<eng::SpritePtr(int)> face;
    PowerUpListener onUsed;

    // The button and the H key: pays, then shows the ghost.
    void HintClick();
    // The placement the ghost shows, while it shows.
    const std::optional<Placement>& Ghost() const { return shown; }

    void Update() override;
    void OnDisable() override { Hide(); }

private:
    void Show();
    void Hide();

    std::optional<Placement> shown;
    std::vector<eng::ObjRef> tiles;
    // The group the ghost is for, where it waited and how it was turned: the ghost goes as
    // soon as any of them changes.
    eng::ObjRef group;
    eng::Vec3 groupAt;
    eng::Quat groupTurn;
};

}  // namespace ambrel
