/*
 * Keeps a single session object across scene loads, using the world's slot to tell the first copy
 * from later ones. The game count lives in the world's settings and reads as 0 until set.
 */
#include "screens/dont_destroy_onload_object.h"

#include "board/launch_state.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "services/analytics_events.h"

namespace ambrel {

int DontDestroyOnloadObject::GameCount(eng::World& w) { return w.settings().GetInt(KeyGameCount, 0); }
void DontDestroyOnloadObject::GameCount(eng::World& w, int v) { w.settings().SetInt(KeyGameCount, v); }

void DontDestroyOnloadObject::Awake() {
    // The first load's copy is the world's; a reload's copy sees it and goes.
    auto& kept = world().Slot<DontDestroyOnloadObject>();
    if (kept && kept.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    kept = this;
    gameObject().DontDestroyOnLoad();
    if (auto* music = gameObject().GetComponent<eng::AudioSource>()) music->ignoreListenerVolume = true;
    // The flag belongs to the launch and is cleared here, so the start-up events are sent once.
    if (Launch(world()).isSeasonStart) {
        Launch(world()).isSeasonStart = false;
        analytics::GameStarted();
        analytics::ClientDevice();
    }
}

void DontDestroyOnloadObject::OnDestroy() {
    // A duplicate on its way out must not empty the slot held by the kept copy.
    if (auto& kept = world().Slot<DontDestroyOnloadObject>(); kept.get() == this) kept.reset();
}

}  // namespace ambrel
