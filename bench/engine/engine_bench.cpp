// One engine frame of a busy scene: 200 objects with a component each and 100 routines
// waiting on game time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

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

// The frame in which many objects go at once (a cleared board, a bomb, an undo that lays
// the board anew), in a world the size of a game under way: range(0) objects removed out of
// 1200, each a parent with two children and three components.
void BM_RemovalFrame(benchmark::State& state) {
    const int removed = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        plat::MemorySettings settings;
        auto owned = std::make_unique<eng::World>(eng::WorldServices{&settings});
        eng::World& world = *owned;
        std::vector<eng::GameObject*> doomed;
        for (int i = 0; i < 400; ++i) {
            eng::GameObject* o = world.CreateObject("tile");
            o->AddComponent<Spinner>();
            for (int k = 0; k < 2; ++k) world.CreateObject("part", o)->AddComponent<eng::SpriteRenderer>();
            if (i < 40) {
                auto* w = o->AddComponent<Waiter>();
                w->StartCoroutine(w->Wait());
            }
            if (i % (400 / std::max(1, removed / 3)) == 0 && static_cast<int>(doomed.size()) * 3 < removed)
                doomed.push_back(o);
        }
        world.Frame(1.0 / 60);
        for (auto* o : doomed) world.Destroy(o);
        state.ResumeTiming();
        world.Frame(1.0 / 60);
        state.PauseTiming();
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["objects_removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_RemovalFrame)->Arg(30)->Arg(150)->Arg(600)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
