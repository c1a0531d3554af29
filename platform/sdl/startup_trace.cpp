#include "platform/sdl/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::sdl::trace {
namespace {

std::chrono::steady_clock::time_point g_begin = std::chrono::steady_clock::now();

}  // namespace

// Read at every mark (a handful per start), so a test can turn it on and off.
bool Enabled() {
    const char* v = std::getenv("AMBREL_TRACE_STARTUP");
    return v && std::strcmp(v, "1") == 0;
}

void Begin() { g_begin = std::chrono::steady_clock::now(); }

void Mark(const char* step) {
    if (!Enabled()) return;
    using namespace std::chrono;
    double ms = duration<double, std::milli>(steady_clock::now() - g_begin).count();
    double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "ambrel: startup %s %.1f ms (wall %.6f)\n", step, ms, wall);
}

}  // namespace plat::sdl::trace
