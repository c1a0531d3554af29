// The game's state machine, as far as play needs it today: the scene starts in play and
// game over shows a plain banner.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

class GameManager : public eng::Component {
public:
    enum class States { Start = 0, Play = 1, Pause = 2, GameOver = 3 };
    static inline GameManager* Instance = nullptr;

    eng::GameObject* gameOverPanel = nullptr;  // set in the scene

    States State() const { return state; }
    void State(States s) { state = s; }
    bool IsPlay() const { return state == States::Play; }
    // Power-ups may be used now; a power-up at work clears it until it is done.
    bool IsPowerUpAble() const { return isPowerUpAble; }
    void IsPowerUpAble(bool v) { isPowerUpAble = v; }
    void Pause(bool withPopup);
    void Unpause();
    void GameOver();

    void Awake() override;
    void OnDestroy() override;

private:
    States state = States::Play;
    bool isPowerUpAble = true;
};

}  // namespace ambrel
