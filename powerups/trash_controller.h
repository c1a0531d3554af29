// Replace: the next group flies into the can and a group chosen to help takes its place.
#pragma once

#include <vector>

#include "board/hex_grid_pos.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/sound.h"
#include "engine/ui.h"
#include "powerups/powerup_price.h"
#include "powerups/powerup_use.h"

namespace ambrel {

class CoinManager;
class HexGridManager;

class TrashController : public eng::Component {
public:
    static constexpr const char* PrefsTrashPrice = "TrashPrice";
    static constexpr int DefaultPrice = PowerUpPrice::kStart;
    // `TrashForRV`, the one free video of this game, is the launch's (LaunchState).

    eng::Image* bgHexImage = nullptr;              // scene: the can's body
    eng::Image* capImage = nullptr;                // scene: the lid
    eng::Text* priceText = nullptr;                // scene
    const eng::Template* trashAnimPreb = nullptr;  // scene: the can that opens
    eng::GameObject* coinPrice = nullptr;          // scene
    eng::GameObject* rvPrice = nullptr;            // scene
    CoinManager* coinManager = nullptr;            // scene
    eng::AudioClip trashSound;                     // scene
    PowerUpListener onUsed;

    void TrashClick();
    void Refresh();
    int Price() const { return price.Value(); }
    // From the press until the new group has been offered.
    bool Discarding() const { return discarding; }
    // Where the discarded group flies: the button, in the world.
    eng::Vec2 TrashPosition() const { return trashPosition; }

    // The new group's preparation, open to tests: the landing row in the fitting place's
    // column, the tiles around a cell and the number they share.
    static int GetHexPlacePos(const HexGridManager& grid, int column);
    static std::vector<HexGridPos> GetNearestHexs(const HexGridManager& grid, int row, int column);
    static int GetMatchNumber(const HexGridManager& grid, const std::vector<HexGridPos>& list);
    // The number that goes into tiles 0 and 1 (or only 1), or -1 for none.
    static int ChooseMatch(const HexGridManager& grid, const std::vector<HexGridPos>& nearest);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnApplicationQuit() override;

private:
    eng::GameObject* GetNextHexGroup() const;
    eng::Routine MoveToTrash(double waitTime, bool usedWithRV);
    void Trashed(bool usedWithRV);
    void Spawn();
    eng::GameObject* CreateNextHexGroup();
    void CostumHexNumber(int m, eng::GameObject* group, const std::vector<HexGridPos>& list);
    void RefreshTrashPosition();
    void DestroyAnimation();
    static void TintCan(eng::GameObject& o, eng::Color c);
    void StartDiscard(bool usedWithRV);

    eng::Button* trashButton = nullptr;
    HexGridManager* hexGridManager = nullptr;
    eng::ObjRef trashAnim;
    eng::Vec2 trashPosition;
    eng::Vec2 targetScale{0.05f, 0.05f};
    PowerUpPrice price{PrefsTrashPrice};
    bool discarding = false;
};

}  // namespace ambrel
