#include "screens/dont_destroy_onload_object.h"

#include "board/launch_state.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "services/analytics_events.h"

namespace ambrel {

int DontDestroyOnloadObject::GameCount(eng::World& w) { return w.settings().GetInt(KeyGameCount, 0); }
void DontDestroyOnloadObject::GameCount(eng::World& w, int v) { w.settings().SetInt(KeyGameCount, v); }

void DontDestroyOnloadObject::Awake() {
    if (Instance && Instance != this && &Instance->world() == &world()) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    gameObject().DontDestroyOnLoad();
    if (auto* music = gameObject().GetComponent<eng::AudioSource>()) music->ignoreListenerVolume = true;
    if (Launch(world()).isSeasonStart) {
        Launch(world()).isSeasonStart = false;
        analytics::GameStarted();
        analytics::ClientDevice();
    }
}

void DontDestroyOnloadObject::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

}  // namespace ambrel
