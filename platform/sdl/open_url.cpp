#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include "platform/sdl/sdl_platform.h"

extern char** environ;

namespace plat::sdl {

bool IsOpenableUrl(const std::string& url) {
    if (url.size() > 4096) return false;
    size_t rest = 0;
    auto starts = [&](const char* scheme, size_t n) {
        if (url.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        rest = n;
        return true;
    };
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    // A folder of ours (where a shared picture was saved): absolute, and there.
    if (starts("file://", 7)) {
        std::string path = url.substr(7);
        struct stat st {};
        return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!starts("https://", 8) && !starts("http://", 7)) return false;
    // A host must follow, and nothing a browser or xdg-open could read as another argument.
    return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) return false;
    std::string prog = "xdg-open";
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap it without blocking the frame loop.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace plat::sdl
