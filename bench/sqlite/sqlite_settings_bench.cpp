// One settings write on the SQLite store, committed and synced as in the game.
// Besides the mean, each run reports the median and p99 of single writes in microseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/sqlite/sqlite_settings.h"

namespace fs = std::filesystem;

namespace {

class TempStore {
public:
    TempStore() {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-sqlite-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        std::string error;
        store_ = plat::SqliteSettings::Open(dir_.string(), &error);
        error_ = error;
    }
    ~TempStore() {
        store_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    plat::SqliteSettings* get() { return store_.get(); }
    const std::string& error() const { return error_; }

private:
    fs::path dir_;
    std::unique_ptr<plat::SqliteSettings> store_;
    std::string error_;
};

template <typename Write>
void TimeWrites(benchmark::State& state, Write write) {
    TempStore temp;
    if (!temp.get()) {
        state.SkipWithError(temp.error().c_str());
        return;
    }
    std::vector<double> us;
    us.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A write may time itself, leaving out what it does besides.
        using Result = decltype(write(*temp.get(), i));
        if constexpr (std::is_void_v<Result>) {
            write(*temp.get(), i++);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        } else {
            const auto spent = write(*temp.get(), i++);
            us.push_back(std::chrono::duration<double, std::micro>(spent).count());
        }
    }
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}

void BM_SetInt(benchmark::State& state) {
    // A handful of keys written over and over, like volume and best score.
    TimeWrites(state, [](plat::SqliteSettings& s, int i) { s.SetInt("best" + std::to_string(i % 8), i); });
}

void BM_SetString(benchmark::State& state) {
    TimeWrites(state, [](plat::SqliteSettings& s, int i) {
        s.SetString("board" + std::to_string(i % 8), "saved board state " + std::to_string(i));
    });
}

// As the game saves during play: a chain's few values in one frame, then the rest of the
// frame. The figures are for single writes; the log's folding back runs meanwhile.
void BM_SetIntAtGamePace(benchmark::State& state) {
    TimeWrites(state, [](plat::SqliteSettings& s, int i) {
        if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(16));
        const auto t0 = std::chrono::steady_clock::now();
        s.SetInt("coin" + std::to_string(i % 4), i);
        return std::chrono::steady_clock::now() - t0;
    });
}

void BM_GetInt(benchmark::State& state) {
    TempStore temp;
    if (!temp.get()) {
        state.SkipWithError(temp.error().c_str());
        return;
    }
    temp.get()->SetInt("best", 1234);
    int v = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(temp.get()->GetInt("best", &v));
    }
}

}  // namespace

BENCHMARK(BM_SetInt)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SetIntAtGamePace)->Unit(benchmark::kMicrosecond)->Iterations(1200)->UseRealTime();
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
