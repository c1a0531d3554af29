// The board's hot paths: the placement search, a full headless game, a merge chain.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/autoplay.h"
#include "bench/boards.h"
#include "tests/game/harness.h"

namespace {

using ambrel::HexGridManager;
using ambrel::test::Harness;

// Hands out references to statics built on first use, so each board text is made once and stays
// valid for later runs. Any fill other than 0 or 1 gives the full board.
const std::string& BoardFor(int fill) {
    // Columns packed from the top, with numbers that do not merge.
    static const std::string empty = Harness::EmptyBoard();
    // 14 packed rows, then a row with numbers in three columns and an empty last row, which leaves
    // a few open cells at the bottom.
    static const std::string full = ambrel::bench::PackedBoard(14, {"2...1.1", "......."});
    const std::string& half = ambrel::bench::HalfBoard();
    return fill == 0 ? empty : fill == 1 ? half : full;
}

void BM_PlacementSearch(benchmark::State& state) {
    Harness h(1);
    h.SetBoard(BoardFor(static_cast<int>(state.range(0))));
    HexGridManager& g = h.grid();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a search whose result nobody reads.
        for (const auto* t : g.hexGroupPrefabs) benchmark::DoNotOptimize(g.GetAvialableSpacePosition(*t));
    }
    state.SetLabel(state.range(0) == 0 ? "empty" : state.range(0) == 1 ? "half-full" : "almost full");
    // The rate is shapes times iterations over time, and inverting it gives time per shape: 10
    // shapes in 2 us per iteration come to 200 ns.
    state.counters["per_shape_ns"] =
        benchmark::Counter(static_cast<double>(g.hexGroupPrefabs.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlacementSearch)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Simulated frames per second of a headless bot game, drawing nothing.
void BM_AutoplayFrames(benchmark::State& state) {
    long frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        Harness h(3);
        ambrel::app::Autoplay bot(200, 3);
        auto t0 = std::chrono::steady_clock::now();
        long f = 0;
        // The frame cap ends a game that the bot does not finish.
        while (!bot.Finished() && f < 200000) {
            h.world->input().BeginFrame();
            bot.Drive(*h.world);
            h.world->Frame(Harness::kFrame);
            ++f;
        }
        // This clock starts once harness and bot exist, so their set-up stays out of
        // frames_per_second, though the benchmark's own time includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += f;
    }
    state.counters["frames_per_second"] = frames / seconds;
}
BENCHMARK(BM_AutoplayFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU per frame while a merge chain runs on a crowded board.
void BM_ChainFrame(benchmark::State& state) {
    double busy = 0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Harness h(5);
        h.SetBoard(ambrel::bench::CrowdedChainBoard());
        // Started while timing is paused, so the timed part holds just the chain's frames.
        h.grid().StartDeleteHexs();
        state.ResumeTiming();
        while (h.grid().IsChainRunning()) {
            auto t0 = std::chrono::steady_clock::now();
            h.world->Frame(Harness::kFrame);
            busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            ++frames;
        }
    }
    // Seconds to microseconds per frame: 0.03 s over 100 frames gives 300. Without frames it
    // reports 0 instead of dividing by zero.
    state.counters["us_per_frame"] = frames ? busy / frames * 1e6 : 0;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChainFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
