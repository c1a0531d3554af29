// One board frame drawn offscreen in software at 1080x1920, and the cost of starting up
// (offscreen and in a window).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench/sdl/board_list.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"

namespace {

namespace fs = std::filesystem;

// Icons written once to a temporary folder, removed at exit.
struct TempAssets {
    fs::path dir = fs::temp_directory_path() / ("ambrel_sdl_bench_" + std::to_string(::getpid()));
    TempAssets() { plat::sdl::bench::WriteIcons(dir); }
    ~TempAssets() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path AssetsDir() {
    static TempAssets assets;
    return assets.dir;
}

plat::sdl::Options Offscreen(int w, int h) {
    plat::sdl::Options o;
    o.headless = true;
    o.audio = false;
    o.width = w;
    o.height = h;
    o.assetsDir = AssetsDir().string();
    return o;
}

void BM_BoardFrame1080x1920(benchmark::State& state) {
    std::string error;
    auto p = plat::sdl::Platform::Create(Offscreen(1080, 1920), &error);
    if (!p) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::DrawList list;
    plat::sdl::bench::BuildBoard(list, 1080, 1920);
    p->Renderer().Render(list);  // fills the text and icon caches, as the first frame does
    for (auto _ : state) {
        p->Renderer().Render(list);
    }
}
BENCHMARK(BM_BoardFrame1080x1920)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same frame drawn by the calling thread alone, as on a single-core device.
void BM_BoardFrame1080x1920OneThread(benchmark::State& state) {
    std::string error;
    auto p = plat::sdl::Platform::Create(Offscreen(1080, 1920), &error);
    auto* sdl = p ? dynamic_cast<plat::sdl::SdlRenderer*>(&p->Renderer()) : nullptr;
    if (!sdl) {
        state.SkipWithError(p ? "not the SDL renderer" : error.c_str());
        return;
    }
    sdl->SetRasterThreads(1);
    eng::DrawList list;
    plat::sdl::bench::BuildBoard(list, 1080, 1920);
    sdl->Render(list);
    sdl->Render(list);  // text moves to its exact-size textures on the second frame
    for (auto _ : state) {
        sdl->Render(list);
    }
}
BENCHMARK(BM_BoardFrame1080x1920OneThread)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A tile growing: its number changes size every frame.
void BM_BoardFrameWithGrowingTile(benchmark::State& state) {
    std::string error;
    auto p = plat::sdl::Platform::Create(Offscreen(1080, 1920), &error);
    if (!p) {
        state.SkipWithError(error.c_str());
        return;
    }
    eng::DrawList list;
    int frame = 0;
    for (auto _ : state) {
        plat::sdl::bench::BuildBoard(list, 1080, 1920, (frame++ % 20) / 19.0f);
        p->Renderer().Render(list);
    }
}
BENCHMARK(BM_BoardFrameWithGrowingTile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CreateToFirstRender(benchmark::State& state) {
    eng::DrawList list;
    plat::sdl::bench::BuildBoard(list, 540, 960);
    for (auto _ : state) {
        std::string error;
        auto p = plat::sdl::Platform::Create(Offscreen(540, 960), &error);
        if (!p) {
            state.SkipWithError(error.c_str());
            return;
        }
        p->Renderer().Render(list);
    }
}
BENCHMARK(BM_CreateToFirstRender)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A screen's first frame at 1080x1920, every label and icon on it new, with the image maker's
// helper threads given by the argument (0: the drawing thread makes them all alone).
void BM_FirstFrameOfANewScreen(benchmark::State& state) {
    eng::DrawList list;
    plat::sdl::bench::BuildBoard(list, 1080, 1920);
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        auto p = plat::sdl::Platform::Create(Offscreen(1080, 1920), &error);
        if (!p) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto* sdl = dynamic_cast<plat::sdl::SdlRenderer*>(&p->Renderer());
        sdl->SetImageHelpers(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        p->Renderer().Render(list);
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " helpers");
}
BENCHMARK(BM_FirstFrameOfANewScreen)
    ->Arg(0)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same in a real window (run under xvfb-run -a): arg 0 presents through the window
// surface, arg 1 through SDL's accelerated renderer. Whole-process figures come from
// bench/sdl/startup.sh.
void BM_WindowCreateToFirstPresent(benchmark::State& state) {
    eng::DrawList list;
    plat::sdl::bench::BuildBoard(list, 540, 960);
    for (auto _ : state) {
        plat::sdl::Options o;
        o.audio = false;
        o.width = 540;
        o.height = 960;
        o.assetsDir = AssetsDir().string();
        o.renderer = state.range(0) ? plat::sdl::WindowRenderer::Gpu : plat::sdl::WindowRenderer::Surface;
        std::string error;
        auto p = plat::sdl::Platform::Create(o, &error);
        if (!p) {
            state.SkipWithError(error.c_str());
            return;
        }
        p->Renderer().Render(list);
    }
    state.SetLabel(state.range(0) ? "gpu" : "surface");
}
BENCHMARK(BM_WindowCreateToFirstPresent)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
