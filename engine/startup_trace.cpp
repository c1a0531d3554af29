#include "engine/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng::startup {
namespace {

using Clock = std::chrono::steady_clock;

double SteadySeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

double g_origin = SteadySeconds();

}  // namespace

// Read at every mark (a handful per start), so a test can turn it on and off.
bool Enabled() {
    const char* v = std::getenv("AMBREL_TRACE_STARTUP");
    return v && std::strcmp(v, "1") == 0;
}

double Origin() { return g_origin; }
void SetOrigin(double steadySeconds) { g_origin = steadySeconds; }

void Mark(const char* step) {
    if (!Enabled()) return;
    using namespace std::chrono;
    double ms = (SteadySeconds() - g_origin) * 1000.0;
    double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "ambrel: startup %s %.1f ms (wall %.6f)\n", step, ms, wall);
}

}  // namespace eng::startup
