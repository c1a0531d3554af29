/*
 * Times sound synthesis as one pass over every named clip, and separately for two clips by name,
 * so a slow total can be compared with its parts.
 */
#include "scene/synth/sound_synth.h"

#include <benchmark/benchmark.h>

#include <string>

// Start-up cost of the whole sound set; the budget is 150 ms in a release build.
static void BM_SynthAllClips(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& name : synth::ClipNames()) {
            auto pcm = synth::Make(name);
            // Keeps the optimiser from dropping samples that nothing else reads.
            benchmark::DoNotOptimize(pcm.data());
        }
    }
}
BENCHMARK(BM_SynthAllClips)->Unit(benchmark::kMillisecond);

static void BM_SynthClip(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        auto pcm = synth::Make(name);
        benchmark::DoNotOptimize(pcm.data());
    }
}
BENCHMARK_CAPTURE(BM_SynthClip, music, std::string("music"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SynthClip, bomb, std::string("bomb"))->Unit(benchmark::kMillisecond);
