// The command line: the input is split at NUL bytes into arguments. Whatever they are, the
// parser either accepts them or says why in one short line, and so does the start-up's plan
// of what it accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/startup_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"ambrel"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    ambrel::app::Options opts;
    std::string error;
    const auto status = ambrel::app::ParseOptions(static_cast<int>(argv.size()), argv.data(), &opts, &error);
    if (status != ambrel::app::ParseStatus::Ok) {
        if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) std::abort();
    } else if (opts.width != 0 && (opts.width < 90 || opts.height < 160)) {
        std::abort();
    } else if (!ambrel::app::PlanStartup(opts, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos || error.size() > 300) std::abort();
    }
    return 0;
}
