/*
 * Parses the command line, then prints the usage or version text, or sets up the app and runs it.
 * Bad options exit with 2, a failed setup with the code Init chose, and a run with Run's result.
 */
#include <cstdio>
#include <string>

#include "app/game_app.h"
#include "app/options.h"

int main(int argc, char** argv) {
    ambrel::app::Options opts;
    std::string error;
    if (ambrel::app::ParseOptions(argc, argv, &opts, &error) != ambrel::app::ParseStatus::Ok) {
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
    if (!app.Init(opts, &error, &code)) {
        std::fprintf(stderr, "ambrel: %s\n", error.c_str());
        return code;
    }
    return app.Run();
}
