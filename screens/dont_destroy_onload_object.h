// The one session object that survives scene reloads: the game count, the once-per-run
// start-up events, the tutorial flag and the background music's sound source.
#pragma once

#include "engine/object.h"

namespace eng {
class World;
}

namespace ambrel {

class DontDestroyOnloadObject : public eng::Component {
public:
    static constexpr const char* KeyGameCount = "GameCount";
    // `isSeasonStart` and `isMissionTutorial` live for the launch (LaunchState), as this
    // object does.

    static int GameCount(eng::World& w);
    static void GameCount(eng::World& w, int v);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace ambrel
