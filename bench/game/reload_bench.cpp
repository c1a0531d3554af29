// A scene reload (game over to a new game, or back home) as one frame: the old scene's
// objects go and the scene is built again. Timed after a played game, so that the scene
// holds what a real reload meets: tiles, connectors, coins, popups opened and closed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/autoplay.h"
#include "scene/scene.h"
#include "tests/game/harness.h"

namespace {

using ambrel::test::Harness;
using Clock = std::chrono::steady_clock;

void PlayMoves(Harness& h, int moves, uint64_t seed) {
    ambrel::app::Autoplay bot(moves, seed);
    for (long f = 0; !bot.Finished() && f < 200000; ++f) {
        h.world->input().BeginFrame();
        bot.Drive(*h.world);
        h.world->Frame(Harness::kFrame);
    }
}

// The whole reload frame, and within it the building of the new scene; the rest of the
// frame is the removal of the old one.
void BM_SceneReloadFrame(benchmark::State& state) {
    const int moves = static_cast<int>(state.range(0));
    double frameMs = 0, buildMs = 0;
    double objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Harness h(5);
        double build = 0;
        h.world->SetSceneBuilder([&build](eng::World& w) {
            auto t0 = Clock::now();
            ambrel::BuildScene(w);
            build += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        });
        PlayMoves(h, moves, 5);
        h.Step(120);  // whatever the last move set going comes to rest
        objects += static_cast<double>(h.world->objectCount());
        h.world->ReloadScene();
        h.world->input().BeginFrame();
        state.ResumeTiming();
        auto t0 = Clock::now();
        h.world->Frame(Harness::kFrame);
        frameMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        buildMs += build;
        state.PauseTiming();
        h.world.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs / n;
    state.counters["build_ms"] = buildMs / n;
    state.counters["removal_ms"] = (frameMs - buildMs) / n;
    state.counters["objects"] = objects / n;
}
BENCHMARK(BM_SceneReloadFrame)->Arg(0)->Arg(60)->Arg(476)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
