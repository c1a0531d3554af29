// Finds and loads the SDL backend module beside the executable. Loading starts on a thread
// of its own, so mapping SDL's libraries overlaps opening the settings.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/sdl/sdl_platform.h"

namespace ambrel::app {

class SdlBackend {
public:
    SdlBackend() = default;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    ~SdlBackend();

    void StartLoading();
    // nullptr with a one-line *error when the module is missing or the platform fails.
    std::unique_ptr<plat::sdl::Platform> Create(const plat::sdl::Options& options, std::string* error);
    // The backend's address opener; false when the module was never asked for (headless).
    bool OpenUrl(const std::string& url);

private:
    struct Module {
        void* handle = nullptr;
        void* create = nullptr;
        std::string error;
    };
    static Module Load();
    std::future<Module> loading_;
    Module module_;
    bool loaded_ = false;
};

}  // namespace ambrel::app
