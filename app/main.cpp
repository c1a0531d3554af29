#include <cstdio>
#include <optional>
#include <string>

#include "app/game_app.h"
#include "app/options.h"
#include "app/startup_plan.h"

int main(int argc, char** argv) {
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
