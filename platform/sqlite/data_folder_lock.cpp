#include "platform/sqlite/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace plat {

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::string& dir, std::string* error, bool* heldElsewhere) {
    *heldElsewhere = false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create the data folder " + dir + ": " + ec.message();
        return nullptr;
    }
    const std::string path = (std::filesystem::path(dir) / "ambrel.lock").string();
    // Close-on-exec: a browser started for a link must not keep the folder locked.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *error = "cannot use the lock file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char pid[32] = {};
            const ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
            std::string who = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "";
            while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
            *heldElsewhere = true;
            *error = "another Ambrel is already running with the data folder " + dir +
                     (who.empty() ? "" : " (process " + who + ")");
        } else {
            *error = "cannot lock " + path + ": " + std::strerror(err);
        }
        close(fd);
        return nullptr;
    }
    // Who holds it, for the message the next one prints; the lock itself is the flock, so
    // failing to note it changes nothing.
    const std::string pid = std::to_string(getpid()) + "\n";
    const bool noted = ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    (void)noted;
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { close(fd_); }

}  // namespace plat
