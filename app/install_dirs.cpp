#include "app/install_dirs.h"

#include <unistd.h>

#include <climits>

#include "platform/sdl/sdl_module.h"

namespace ambrel::app {

std::string ExecutableDir() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string AssetsDir(const std::string& exeDir) {
    // Only the build's own executable reads the source tree: an installed game that lost its
    // data says so instead of quietly drawing from a checkout that happens to be there.
    if (exeDir.empty() || exeDir == AMBREL_BUILD_APP_DIR) return AMBREL_ASSETS_DIR;
    return exeDir + "/" AMBREL_INSTALL_DATA_REL;
}

std::vector<std::string> ModuleCandidates(const std::string& exeDir) {
    // Where the build put it only when the system will not say where we are: an installed
    // game must not load some build's module of another version.
    if (exeDir.empty()) return {AMBREL_SDL_MODULE_PATH};
    return {exeDir + "/" AMBREL_SDL_MODULE_FILE, exeDir + "/" AMBREL_INSTALL_MODULE_REL "/" AMBREL_SDL_MODULE_FILE};
}

}  // namespace ambrel::app
