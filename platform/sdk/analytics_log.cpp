#include "platform/sdk/analytics_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/shown_text.h"

namespace plat::sdk {

namespace {
// Opens the log for appending. Without waiting: a pipe left in its place would hold the
// opening (and the game with it) until something read it. And only a plain file: a
// pipe, a device or a folder there is no log.
std::FILE* OpenLog(const std::string& path, std::string* why) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    const int err = errno;
    struct stat st {};
    if (fd < 0 ? stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) : fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        *why = "it is not a plain file";
        return nullptr;
    }
    if (fd < 0) {
        *why = std::strerror(err);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* f = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "ab") : nullptr;
    if (!f) {
        *why = std::strerror(errno);
        close(fd);
    }
    return f;
}
}  // namespace

AnalyticsLog::AnalyticsLog(const std::string& folder, bool threaded, long maxBytes)
    : path_(folder + "/analytics.jsonl"),
      rotated_(folder + "/analytics.1.jsonl"),
      maxBytes_(maxBytes),
      threaded_(threaded) {
    std::string why;
    file_ = OpenLog(path_, &why);
    if (!file_) {
        Disable(why);
        return;
    }
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
    if (threaded_) thread_ = std::thread([this] { Run(); });
}

AnalyticsLog::~AnalyticsLog() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    if (file_ && std::fclose(file_) != 0) Disable(std::strerror(errno));
}

void AnalyticsLog::Disable(const std::string& why) {
    if (!enabled_) return;
    enabled_ = false;
    std::fprintf(stderr, "ambrel: analytics off: cannot write %s (%s); the game plays on\n",
                 eng::ShownPath(path_).c_str(), why.c_str());
}

void AnalyticsLog::Append(std::string line) {
    if (!enabled_) return;
    if (!threaded_) {
        WriteLine(line);
        FlushFile();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void AnalyticsLog::Flush() {
    if (!threaded_ || !thread_.joinable()) return;
    std::unique_lock<std::mutex> lock(mu_);
    // An empty queue is not enough, as the last batch may still be on its way to the file. A
    // disabled log ends the wait too.
    idle_.wait(lock, [&] { return (queue_.empty() && !writing_) || !enabled_; });
}

void AnalyticsLog::Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) break;
        std::deque<std::string> batch;
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        for (const auto& line : batch) WriteLine(line);
        // Handed to the operating system at once: a kill of the game loses nothing written.
        FlushFile();
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
    idle_.notify_all();
}

void AnalyticsLog::FlushFile() {
    // Most writes fail only here, when the buffer meets the disk (a full one).
    if (!file_ || std::fflush(file_) == 0) return;
    Disable(std::strerror(errno));
    std::fclose(file_);
    file_ = nullptr;
}

void AnalyticsLog::WriteLine(const std::string& line) {
    if (!file_) return;
    long bytes = static_cast<long>(line.size()) + 1;
    if (size_ > 0 && size_ + bytes > maxBytes_) {
        std::fclose(file_);
        file_ = nullptr;
        // The older half is kept once; anything before it goes.
        if (std::rename(path_.c_str(), rotated_.c_str()) != 0) {
            Disable(std::string("rotating: ") + std::strerror(errno));
            return;
        }
        std::string why;
        file_ = OpenLog(path_, &why);
        if (!file_) {
            Disable(why);
            return;
        }
        size_ = 0;
    }
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fputc('\n', file_) == EOF) {
        Disable(std::strerror(errno));
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    size_ += bytes;
}

}  // namespace plat::sdk
