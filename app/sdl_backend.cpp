#include "app/sdl_backend.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "app/install_dirs.h"
#include "engine/startup_trace.h"
#include "platform/sdl/sdl_module.h"

namespace ambrel::app {

SdlBackend::~SdlBackend() {
    if (loading_.valid()) loading_.wait();
    // The module stays mapped: the platform it made may still run its last destructors,
    // and unmapping buys nothing at exit.
}

SdlBackend::Module SdlBackend::Load(std::optional<Window> window) {
    Module m;
    // First: its thread must start before SDL's libraries take the loader's lock.
    if (window) m.early = plat::x11::EarlyFrame::Start(window->width, window->height);
    const std::vector<std::string> candidates = ModuleCandidates(ExecutableDir());
    std::string why;
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        m.handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!m.handle) {
            const char* e = ::dlerror();
            why = e ? e : path;
            continue;
        }
        m.create = ::dlsym(m.handle, AMBREL_SDL_CREATE);
        if (m.create) return m;
        why = path + " has no " AMBREL_SDL_CREATE;
    }
    m.handle = nullptr;
    m.error = "cannot load the SDL backend (" AMBREL_SDL_MODULE_FILE "): " +
              (why.empty() ? std::string("not found beside the executable nor in " AMBREL_INSTALL_MODULE_REL) : why) +
              "; install the SDL2 packages (bash tools/deps.sh)";
    return m;
}

void SdlBackend::StartLoading(std::optional<Window> window) {
    if (!loaded_ && !loading_.valid()) loading_ = std::async(std::launch::async, &SdlBackend::Load, window);
}

std::unique_ptr<plat::sdl::Platform> SdlBackend::Create(const plat::sdl::Options& options, std::string* error) {
    if (!loaded_) {
        StartLoading();
        module_ = loading_.get();
        loaded_ = true;
        eng::startup::Mark("module");
    }
    if (!module_.create) {
        if (error) *error = module_.error;
        return nullptr;
    }
    auto create = reinterpret_cast<AmbrelSdlCreateFn>(module_.create);
    if (!module_.early) return std::unique_ptr<plat::sdl::Platform>(create(&options, error));
    plat::sdl::Options o = options;
    // Its environment reads are over before the platform sets variables of its own.
    if (!module_.early->Connected(&o.answeredWidth, &o.answeredHeight)) o.answeredWidth = o.answeredHeight = 0;
    o.earlyFrame = [early = module_.early.get()](int w, int h, plat::x11::SharedPixels* out) {
        return early->Take(w, h, out);
    };
    std::unique_ptr<plat::sdl::Platform> platform(create(&o, error));
    // The window's own connection holds the memory by now, if it took it.
    module_.early.reset();
    return platform;
}

bool SdlBackend::OpenUrl(const std::string& url) {
    if (!loaded_) {
        if (!loading_.valid()) return false;
        module_ = loading_.get();
        loaded_ = true;
    }
    if (!module_.handle) return false;
    auto open = reinterpret_cast<AmbrelSdlOpenUrlFn>(::dlsym(module_.handle, AMBREL_SDL_OPEN_URL));
    return open && open(&url);
}

}  // namespace ambrel::app
