// Finds and loads the SDL backend module beside the executable. Loading starts on a thread
// of its own, so mapping SDL's libraries overlaps opening the settings.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdl/sdl_platform.h"
#include "platform/x11/early_frame.h"

namespace ambrel::app {

class SdlBackend {
public:
    SdlBackend() = default;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    ~SdlBackend();

    // The window the platform will open, when it will: its first frame's memory is made
    // beside the loading (platform/x11/early_frame.h). 0 x 0: the platform's default size.
    struct Window {
        int width = 0, height = 0;
    };
    void StartLoading(std::optional<Window> window = std::nullopt);
    // nullptr with a one-line *error when the module is missing or the platform fails.
    std::unique_ptr<plat::sdl::Platform> Create(const plat::sdl::Options& options, std::string* error);
    // The backend's address opener; false when the module was never asked for (headless).
    bool OpenUrl(const std::string& url);

private:
    struct Module {
        void* handle = nullptr;
        void* create = nullptr;
        std::string error;
        std::unique_ptr<plat::x11::EarlyFrame> early;
    };
    static Module Load(std::optional<Window> window);
    std::future<Module> loading_;
    Module module_;
    bool loaded_ = false;
};

}  // namespace ambrel::app
