#include "platform/sqlite/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/shown_text.h"

namespace plat {

std::unique_ptr<DataFolderLock> DataFolderLock::Take(const std::string& dir, std::string* error, bool* heldElsewhere) {
    *heldElsewhere = false;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create the data folder " + eng::ShownPath(dir) + ": " + ec.message();
        return nullptr;
    }
    const std::string path = (std::filesystem::path(dir) / "ambrel.lock").string();
    // Close-on-exec: a browser started for a link must not keep the folder locked.
    // Never through a link, and never waiting on a pipe someone put there.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    int err = errno;
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) != 0) err = errno;
    if (fd < 0 || !S_ISREG(st.st_mode)) {
        // Name what is there rather than what the refusal to follow it says.
        std::string why = std::strerror(err);
        if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            why = std::string(S_ISLNK(st.st_mode)   ? "it is a symbolic link"
                              : S_ISDIR(st.st_mode) ? "it is a folder"
                                                    : "it is not a plain file") +
                  "; remove it and the game makes a plain file there";
        if (fd >= 0) close(fd);
        *error = "cannot use the lock file " + eng::ShownPath(path) + ": " + why;
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        if (err == EWOULDBLOCK) {
            char pid[32] = {};
            const ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
            std::string who = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "";
            while (!who.empty() && (who.back() == '\n' || who.back() == ' ')) who.pop_back();
            *heldElsewhere = true;
            *error = "another Ambrel is already running with the data folder " + eng::ShownPath(dir) +
                     (who.empty() ? "" : " (process " + who + ")");
        } else {
            *error = "cannot lock " + eng::ShownPath(path) + ": " + std::strerror(err);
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
