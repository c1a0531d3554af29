// Whole frames of the game as the window runs them (world, draw list, the still-frame
// check and, when something changed, our rasteriser at 1080x1920), drawn offscreen: a
// still board, each kind of motion, and a long bot session for the caches and memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/autoplay.h"
#include "bench/boards.h"
#include "board/hex_grid_manager.h"
#include "engine/redraw.h"
#include "engine/render.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_renderer.h"
#include "tests/game/harness.h"

namespace {

using ambrel::test::Harness;
using Clock = std::chrono::steady_clock;

double RssMb() {
    long pages = 0, rss = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return static_cast<double>(rss) * 4096.0 / (1024.0 * 1024.0);
}

// The window's frame without the window: one offscreen surface at 1080x1920.
class Screen {
public:
    Screen() {
        plat::sdl::Options o;
        o.headless = true;
        o.audio = false;
        o.width = 1080;
        o.height = 1920;
        o.assetsDir = AMBREL_ASSETS_DIR;
        platform_ = plat::sdl::Platform::Create(o, &error);
    }
    bool Ok() const { return platform_ != nullptr; }
    plat::sdl::SdlRenderer& renderer() { return dynamic_cast<plat::sdl::SdlRenderer&>(platform_->Renderer()); }
    // Draws the world's frame as the app does; true when pixels were made.
    bool Draw(eng::World& world) {
        eng::BuildDrawList(world, list_);
        auto& r = platform_->Renderer();
        if (!gate_.NeedsPresent(list_) && !r.WantsRedraw()) return false;
        r.Render(list_);
        gate_.Presented(list_);
        return true;
    }
    std::string error;

private:
    std::unique_ptr<plat::sdl::Platform> platform_;
    eng::DrawList list_;
    eng::RedrawGate gate_;
};

struct FrameTimes {
    std::vector<double> ms;
    long drawn = 0;
    void Report(benchmark::State& state) {
        if (ms.empty()) return;
        std::sort(ms.begin(), ms.end());
        state.counters["frames"] = static_cast<double>(ms.size());
        state.counters["drawn"] = static_cast<double>(drawn);
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
    }
};

// Times `frame` (one world frame) plus its drawing.
void Timed(Screen& screen, eng::World& world, FrameTimes& t, const std::function<void()>& frame) {
    auto t0 = Clock::now();
    frame();
    if (screen.Draw(world)) ++t.drawn;
    t.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

// The board sits still: the cost of a frame that presents nothing.
void BM_StillFrame(benchmark::State& state) {
    Screen screen;
    if (!screen.Ok()) return state.SkipWithError(screen.error.c_str());
    Harness h(1);
    h.SetBoard(ambrel::bench::HalfBoard());
    h.RunUntilIdle();
    for (int i = 0; i < 5; ++i) {  // the first frames present, and text settles on its size
        h.Idle();
        screen.Draw(*h.world);
    }
    FrameTimes t;
    for (auto _ : state) Timed(screen, *h.world, t, [&] { h.Idle(); });
    t.Report(state);
    state.counters["us_per_frame"] = t.ms.empty() ? 0 : t.ms[t.ms.size() / 2] * 1000;
}
BENCHMARK(BM_StillFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

// The group follows the pointer over the board.
void BM_DragFrame(benchmark::State& state) {
    Screen screen;
    if (!screen.Ok()) return state.SkipWithError(screen.error.c_str());
    Harness h(2);
    h.SetBoard(ambrel::bench::HalfBoard());
    h.WaitForGroup();
    eng::Vec2 pad = h.pad();
    h.Press(pad);
    FrameTimes t;
    int i = 0;
    for (auto _ : state) {
        float x = 3 * ambrel::HexGridManager::xStep + static_cast<float>((i++ % 40) - 20) * 0.1f;
        Timed(screen, *h.world, t, [&] { h.Drag({x, 6.5f}); });
    }
    t.Report(state);
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// Released over the board: the group flies up, lands and the next one comes in.
void BM_LaunchFrames(benchmark::State& state) {
    Screen screen;
    if (!screen.Ok()) return state.SkipWithError(screen.error.c_str());
    FrameTimes t;
    for (auto _ : state) {
        Harness h(3);
        h.WaitForGroup();
        eng::Vec2 pad = h.pad(), to{3 * ambrel::HexGridManager::xStep, 6.5f};
        h.Press(pad);
        for (int s = 1; s <= 10; ++s) h.Drag(pad + (to - pad) * (s / 10.0f));
        Timed(screen, *h.world, t, [&] { h.Release(to); });
        for (int f = 0; f < 90; ++f) Timed(screen, *h.world, t, [&] { h.Idle(); });
    }
    t.Report(state);
}
BENCHMARK(BM_LaunchFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

// Merges, settling, score and combo text, coins: a chain on a crowded board; and three 9s
// that make a bomb and its blast.
void BM_ChainFrames(benchmark::State& state) {
    Screen screen;
    if (!screen.Ok()) return state.SkipWithError(screen.error.c_str());
    bool bomb = state.range(0) == 1;
    FrameTimes t;
    for (auto _ : state) {
        Harness h(5);
        if (bomb)
            h.SetBoard(Harness::Board({"9.9.1.2", ".9.4.3.", "2.1.2.1", ".4.3.4.", "1.2.1.2", ".3.4.3."}));
        else
            h.SetBoard(ambrel::bench::CrowdedChainBoard());
        screen.Draw(*h.world);
        h.grid().StartDeleteHexs();
        for (int f = 0; f < 3000 && h.grid().IsChainRunning(); ++f) Timed(screen, *h.world, t, [&] { h.Step(); });
        for (int f = 0; f < 60; ++f) Timed(screen, *h.world, t, [&] { h.Step(); });  // banners and coins fade
        if (bomb && h.grid().BombCount() == 0) return state.SkipWithError("no bomb was made");
    }
    t.Report(state);
    state.SetLabel(bomb ? "bomb" : "merge chain");
}
BENCHMARK(BM_ChainFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Bot games back to back, every frame drawn: the text and icon caches and the process's
// memory must stay flat once the first minute has filled them.
void BM_LongSession(benchmark::State& state) {
    Screen screen;
    if (!screen.Ok()) return state.SkipWithError(screen.error.c_str());
    const long frames = state.range(0);
    FrameTimes t;
    double rssAtMinute = 0, cacheAtMinute = 0;
    for (auto _ : state) {
        long f = 0;
        for (uint64_t seed = 1; f < frames; ++seed) {
            Harness h(seed);
            ambrel::app::Autoplay bot(1000, seed, 3);
            while (!bot.Finished() && f < frames) {
                Timed(screen, *h.world, t, [&] {
                    h.world->input().BeginFrame();
                    bot.Drive(*h.world);
                    h.world->Frame(Harness::kFrame);
                });
                if (++f == 3600) {
                    rssAtMinute = RssMb();
                    cacheAtMinute = static_cast<double>(screen.renderer().CachedTextPixels());
                }
            }
        }
    }
    t.Report(state);
    state.counters["rss_mb_at_1min"] = rssAtMinute;
    state.counters["rss_mb_end"] = RssMb();
    state.counters["text_cache_mpx_at_1min"] = cacheAtMinute / 1e6;
    state.counters["text_cache_mpx_end"] = static_cast<double>(screen.renderer().CachedTextPixels()) / 1e6;
    state.counters["icon_cache_mpx_end"] = static_cast<double>(screen.renderer().CachedIconPixels()) / 1e6;
}
BENCHMARK(BM_LongSession)->Arg(18000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
