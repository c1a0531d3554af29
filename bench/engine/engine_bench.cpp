// One engine frame of a busy scene: 200 objects with a component each and 100 routines
// waiting on game time.
#include <benchmark/benchmark.h>

#include "engine/render.h"
#include "engine/world.h"
#include "platform/headless/headless.h"

namespace {

struct Spinner : eng::Component {
    float angle = 0;
    void Update() override {
        angle += world().time().deltaTime;
        gameObject().SetLocalRotation(eng::Quat::AboutZ(angle));
    }
};

struct Waiter : eng::Component {
    eng::Routine Wait() {
        for (;;) co_await eng::Seconds(1000);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    plat::MemorySettings settings;
    eng::World world{eng::WorldServices{&settings}};
    eng::GameObject* root = world.CreateObject("root");
    for (int i = 0; i < 200; ++i) {
        eng::GameObject* o = world.CreateObject(std::string("o").append(std::to_string(i)), i % 10 ? root : nullptr);
        o->AddComponent<Spinner>();
        auto* sr = o->AddComponent<eng::SpriteRenderer>();
        sr->sortingOrder = i % 3;
        if (i < 100) {
            auto* w = o->AddComponent<Waiter>();
            w->StartCoroutine(w->Wait());
        }
    }
    world.Frame(1.0 / 60);
    for (auto _ : state) world.Frame(1.0 / 60);
    state.counters["routines"] = static_cast<double>(world.runningRoutines());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
