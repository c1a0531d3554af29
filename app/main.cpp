#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "app/startup_plan.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Rasterised labels and icons (tens of KB each) come and go with the caches: mapped
    // on their own, they go back to the system when dropped instead of leaving holes
    // that keep a long session's heap at its high-water mark.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024);
    // The drawing threads share two heaps: 1 MB less than one each. Set before any thread
    // starts: each one that allocates before it gets a heap of its own, limit or not.
    mallopt(M_ARENA_MAX, 2);
#endif
    ambrel::app::Options opts;
    std::string error;
    if (ambrel::app::ParseOptions(argc, argv, &opts, &error) != ambrel::app::ParseStatus::Ok) {
        std::fprintf(stderr, "ambrel: %s\n%s", error.c_str(), ambrel::app::Usage());
        return 2;
    }
    // Options that do not go together are refused as a malformed one is.
    const std::optional<ambrel::app::StartupPlan> plan = ambrel::app::PlanStartup(opts, &error);
    if (!plan) {
        std::fprintf(stderr, "ambrel: %s\n%s", error.c_str(), ambrel::app::Usage());
        return 2;
    }
    if (opts.help) {
        std::fputs(ambrel::app::Usage(), stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("ambrel %s\n", AMBREL_VERSION);
        return 0;
    }
    ambrel::app::GameApp app;
    int code = 0;
    if (!app.Init(opts, *plan, &error, &code)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        return code;
    }
    return app.Run();
}
