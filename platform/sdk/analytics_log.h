// analytics.jsonl in the data folder: one JSON line per event, written by a background
// thread so the frame never waits for the disk. Lines reach the operating system within
// a fraction of a second (a killed game loses at most the last one), the queue is
// drained on a normal quit, and the file is kept under its size limit by rotating it to
// analytics.1.jsonl.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plat::sdk {

class AnalyticsLog {
public:
    static constexpr long kMaxBytes = 5L * 1024 * 1024;

    // folder: where analytics.jsonl goes. threaded false writes on the caller's thread
    // (builds without threads). A folder that cannot be written, or anything but a plain
    // file where the log goes (a pipe is never waited on), disables the log with one line
    // on stderr; so does the first write that fails (a full disk).
    AnalyticsLog(const std::string& folder, bool threaded = true, long maxBytes = kMaxBytes);
    ~AnalyticsLog();  // drains the queue
    AnalyticsLog(const AnalyticsLog&) = delete;
    AnalyticsLog& operator=(const AnalyticsLog&) = delete;

    bool enabled() const { return enabled_; }
    const std::string& path() const { return path_; }
    // One line, without its newline. Never blocks on the disk.
    void Append(std::string line);
    // Waits until everything appended so far is written (tests, quitting).
    void Flush();

private:
    void Run();
    void WriteLine(const std::string& line);
    void FlushFile();
    void Disable(const std::string& why);

    std::string path_, rotated_;
    long maxBytes_;
    bool threaded_;
    std::atomic<bool> enabled_{true};
    std::FILE* file_ = nullptr;
    long size_ = 0;

    std::mutex mu_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool writing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace plat::sdk
