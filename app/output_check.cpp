#include "app/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/shown_text.h"

namespace ambrel::app {

bool CheckOutputFile(const std::string& path, const std::string& what, std::string* error) {
    const auto fail = [&](const std::string& why) {
        *error = "cannot write the " + what + " " + eng::ShownPath(path) + ": " + why;
        return false;
    };
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail("it is a folder");
        if (access(path.c_str(), W_OK) != 0) return fail(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) return true;  // a device or a pipe is written in place
        // A plain file is replaced through its folder, so that has to take files too.
    } else if (errno != ENOENT) {
        return fail(std::strerror(errno));
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0) return fail("folder " + eng::ShownPath(folder) + ": " + std::strerror(errno));
    if (!S_ISDIR(dir.st_mode)) return fail(eng::ShownPath(folder) + " is not a folder");
    // Permission bits do not tell root (or a read-only mount) the truth: make a file.
    const std::string probe = path + ".part-" + std::to_string(getpid());
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("folder " + eng::ShownPath(folder) + ": " + std::strerror(errno));
    close(fd);
    unlink(probe.c_str());
    return true;
}

}  // namespace ambrel::app
