// The world: every scene object, the frame loop and the services components use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/publishing_sdk.h"
#include "engine/routine.h"
#include "engine/services.h"

namespace eng {

class SoundSystem;
class UiSystem;

struct WorldServices {
    SettingsBackend* settings = nullptr;   // required
    SoundDevice* sound = nullptr;          // optional: silent without one
    const Clock* clock = nullptr;          // optional: the system clock without one
    PublishingSdk* sdk = nullptr;          // optional: nothing shown, every request refused
    Device* device = nullptr;              // optional: offline, no data folder
    EngineAnalytics* analytics = nullptr;  // optional: events dropped
    uint64_t seed = 1;
};

class World {
public:
    explicit World(const WorldServices& s);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world whose frame is running (or the last one created).
    static World* Current();

    // ---- objects
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // A copy of the template, at the template's transform (world space, or local to parent).
    GameObject* Instantiate(const Template& t, GameObject* parent = nullptr);
    GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    void Destroy(GameObject* o, double delaySeconds = 0);
    // Active objects only, depth first over the roots in order.
    GameObject* Find(const std::string& name) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    // The first component of type T; with includeInactive, also on inactive objects.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objectCount_; }

    // Defers Awake/OnEnable of everything created until the outermost EndBuild, so that a
    // scene or a copy is complete before any of its components runs.
    void BeginBuild();
    void EndBuild();

    // ---- frame
    // One frame: time, UI input, Start, Update, delayed calls, routines, draw, end of frame,
    // removal of destroyed objects, scene reload.
    void Frame(double realDeltaSeconds, const std::function<void()>& draw = {});
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // ---- scene reload
    void SetSceneBuilder(std::function<void(World&)> build) { sceneBuilder_ = std::move(build); }
    // Builds the scene now (first load).
    void LoadScene();
    // At the end of this frame: every object not marked to survive is removed and the
    // scene is built again.
    void ReloadScene() { reloadRequested_ = true; }
    int sceneLoads() const { return sceneLoads_; }

    // ---- services
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }
    Camera& camera() { return camera_; }
    Random& random() { return random_; }
    Settings& settings() { return settings_; }
    Dates& dates() { return dates_; }
    SoundSystem& sound() { return *sound_; }
    UiSystem& ui() { return *ui_; }
    PublishingSdk& sdk() { return *sdk_; }
    Device& device() { return *device_; }
    EngineAnalytics& analytics() { return *analytics_; }
    void SetScreenSize(int w, int h);

    // ---- the game's own state
    // One T per world, value-initialised on first use and gone with the world (the reference
    // stays good until then). What a launch keeps across scene reloads lives here rather
    // than in statics, so that every world (a test's, a replay's) starts clean.
    template <class T>
    T& State();
    // The one T of this world that others find (a manager that registers itself as it
    // awakes); it reads empty once that object is gone.
    template <class T>
    Ref<T>& Slot() {
        return State<Ref<T>>();
    }

    // ---- internals used by components and routines
    RoutineId StartRoutine(Component* owner, Routine r);
    // The parent waits for the child it has started; false when the child has already ended.
    bool AwaitChild(Routine::Handle parent, Routine child);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(Component* owner);
    void AddInvoke(Component* owner, std::function<void()> fn, double seconds);
    void Register(Component* c);
    void OnActivationChanged(GameObject* o, bool wasActive);
    void OnEnabledChanged(Component* c);
    void SetRoot(GameObject* o, bool isRoot);
    long long routinePassId() const { return routinePass_; }
    size_t runningRoutines() const;
    // Real seconds until the world next has work of its own: a routine, delayed call or
    // delayed destroy falling due, a component to start, a component's WakeIn or the
    // SDK's next answer. 0 when a routine waits for the next frame or on a condition
    // (those need every frame). Infinity when nothing waits. A still window sleeps this
    // long unless an event comes first.
    double SecondsToNextWake() const;

private:
    struct RoutineEntry;
    struct InvokeEntry {
        Component* owner;
        double due;
        std::function<void()> fn;
        bool dead = false;
    };
    struct DelayedDestroy {
        ObjRef obj;
        double due;
    };

    void Activate(Component* c);
    RoutineId LaunchRoutine(Component* owner, Routine r, bool asChild);
    void Finished(RoutineEntry* e);
    void RunStarts();
    void RunUpdates();
    void RunInvokes();
    void RunRoutines(bool endOfFrame);
    void CollectDeadRoutines();
    void RemoveDestroyed();
    void RemoveObject(GameObject* o);
    void CompactComponents();
    void DoReload();
    template <class F>
    static bool Walk(GameObject* o, const F& f);
    // A distinct address per type: the key of its state.
    template <class T>
    static const void* StateKey() {
        static const char key = 0;
        return &key;
    }

    struct StateEntry {
        const void* key;
        std::shared_ptr<void> value;
    };
    // First of the members, so it outlives every other one being torn down.
    std::vector<StateEntry> states_;
    Time time_;
    InputState input_;
    Camera camera_;
    Random random_;
    Settings settings_;
    SystemClock systemClock_;
    Dates dates_;
    std::unique_ptr<SoundSystem> sound_;
    std::unique_ptr<UiSystem> ui_;
    NullPublishingSdk nullSdk_;
    NullDevice nullDevice_;
    NullEngineAnalytics nullAnalytics_;
    PublishingSdk* sdk_;
    Device* device_;
    EngineAnalytics* analytics_;

    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;  // creation order; null slots are compacted
    size_t firstHole_ = SIZE_MAX;         // the first null slot, if any
    std::vector<Component*> pendingAwake_;
    std::vector<Component*> pendingStart_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<InvokeEntry> invokes_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<GameObject*> destroyQueue_;
    int buildDepth_ = 0;
    long long seq_ = 0;
    unsigned long long nextRoutineId_ = 1;
    long long routinePass_ = 0;
    size_t objectCount_ = 0;
    bool reloadRequested_ = false;
    int sceneLoads_ = 0;
    std::function<void(World&)> sceneBuilder_;
    World* previous_;
};

template <class F>
bool World::Walk(GameObject* o, const F& f) {
    if (!o->activeSelf()) return false;
    if (f(o)) return true;
    for (auto* c : o->children())
        if (Walk(c, f)) return true;
    return false;
}

template <class T>
T& World::State() {
    const void* key = StateKey<T>();
    for (const StateEntry& e : states_)
        if (e.key == key) return *static_cast<T*>(e.value.get());
    auto made = std::make_shared<T>();
    T& state = *made;
    states_.push_back({key, std::move(made)});
    return state;
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    if (includeInactive) {
        for (auto* r : roots_)
            if (auto* t = r->GetComponentInChildren<T>(true)) return t;
        return nullptr;
    }
    T* found = nullptr;
    for (auto* r : roots_)
        if (Walk(r, [&](GameObject* o) { return (found = o->GetComponent<T>()) != nullptr; })) return found;
    return nullptr;
}

}  // namespace eng
