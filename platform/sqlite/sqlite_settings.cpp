#include "platform/sqlite/sqlite_settings.h"

#include <limits.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "engine/frame_trace.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

constexpr int kKindInt = 1;
constexpr int kKindText = 2;
constexpr int kBusyTimeoutMs = 3000;
// The log folds back into the file this long after a burst of writes, on the store's thread.
constexpr auto kCheckpointDelay = std::chrono::milliseconds(200);
// A log this long hurries the thread, which then folds it back at once.
constexpr int kHurryPages = 256;
// A writer still faster than the thread folds the log back itself once it holds this many
// pages, without waiting for the thread (a frame should not wait for the disk's lock).
constexpr int kInlineCheckpointPages = 640;
// Only a log this long, with the thread stuck behind a stalled disk, makes the writer wait
// for the thread, so that the log stays bounded however fast it is written.
constexpr int kWaitCheckpointPages = 1200;
// A log grown past this is cut back to it once it has been folded in.
constexpr int kLogSizeLimitBytes = 512 * 1024;
constexpr int kMaxReports = 6;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ival INTEGER, sval TEXT)";
constexpr const char* kGet = "SELECT kind, ival, sval FROM kv WHERE key = ?1";
constexpr const char* kHas = "SELECT 1 FROM kv WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM kv WHERE key = ?1";
// IMMEDIATE takes the write lock up front, so a busy peer is waited for at the start and
// never half-way through a batch.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
constexpr const char* kSetInt =
    "INSERT INTO kv(key, kind, ival, sval) VALUES(?1, 1, ?2, NULL) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = NULL";
constexpr const char* kSetText =
    "INSERT INTO kv(key, kind, ival, sval) VALUES(?1, 2, NULL, ?2) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = NULL, sval = excluded.sval";

bool IsBrokenCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Keys end up in a one-line message: keep it one line and short.
std::string Printable(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (out.size() >= 60) {
            out += "...";
            break;
        }
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    return out;
}

// integrity_check answers in many lines; the message must stay one.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= 160) {
            out += "...";
            break;
        }
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += "; ";
        } else {
            out += c;
        }
    }
    const std::string banner = "*** in database main ***; ";
    if (out.rfind(banner, 0) == 0) out.erase(0, banner.size());
    return out;
}

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Failures that go away by themselves (room freed, a peer done, the disk back): the values
// are kept and tried again. Any other failure is about the write itself.
bool IsPassing(int rc) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOMEM: return true;
        default: return false;
    }
}

// The library's words, or plainer ones when the disk is the reason: the system's error
// number is often gone by the time the library reports, so ask about the place itself.
std::string Why(sqlite3* db, int rc, const std::string& path = "") {
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL) return "disk full";
    if (primary == SQLITE_IOERR && !path.empty()) {
        struct statvfs vfs {};
        const std::string dir = fs::path(path).parent_path().string();
        if (statvfs(dir.empty() ? "." : dir.c_str(), &vfs) == 0 &&
            static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize < 64 * 1024)
            return "disk full";
        rlimit rl{};
        if (getrlimit(RLIMIT_FSIZE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
            for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
                std::error_code ec;
                const uintmax_t size = fs::file_size(file, ec);
                if (!ec && size + 64 * 1024 > rl.rlim_cur) return "file size limit reached";
            }
        }
    }
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Folds the log into the file on the store's own connection and syncs both. That
// connection writes with synchronous=OFF (so that a commit, and the log header a restart
// rewrites, never wait for the disk); syncing is switched on only for the checkpoint.
int CheckpointAndSync(sqlite3* db, int mode) {
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", mode, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return rc;
}

// Retries a set-up step that met a peer holding the file, for as long as a write would wait.
// SQLite answers some of these at once rather than through the busy handler.
int RetryWhileBusy(const std::function<int()>& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int rc = step();
    for (int n = 1; IsBusy(rc) && std::chrono::steady_clock::now() < deadline; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + n % 7));
        rc = step();
    }
    return rc;
}

// What keeps the file at path from being a settings file; empty when it is one or absent.
std::string WhatIsWrong(const std::string& path) {
    struct stat own {};
    if (lstat(path.c_str(), &own) != 0)
        return errno == ENOENT ? "" : std::string("cannot look at it: ") + std::strerror(errno);
    struct stat st = own;
    if (S_ISLNK(own.st_mode) && stat(path.c_str(), &st) != 0) {
        const int err = errno;
        char target[PATH_MAX] = {};
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
        return "it is a symbolic link to " + to + ", which " +
               (err == ENOENT ? std::string("does not exist") : std::string("cannot be used: ") + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe (FIFO), not a file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return "";
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string LocalStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves the file and its -wal/-shm companions to a name no file has yet; never overwrites.
bool MoveAside(const std::string& path, std::string* movedTo, std::string* error) {
    const std::string base = path + ".broken-" + LocalStamp();
    std::string target;
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (!Exists(candidate) && !Exists(candidate + "-wal") && !Exists(candidate + "-shm")) {
            target = std::move(candidate);
            break;
        }
    }
    if (target.empty()) {
        *error = "no free name to move it aside next to " + path;
        return false;
    }
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        *error = "cannot move it aside to " + target + ": " + ec.message();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            *error = "moved it to " + target + " but not its " + suffix + " file: " + ec.message();
            return false;
        }
    }
    *movedTo = target;
    return true;
}

}  // namespace

// Folds the log into the file on a connection and thread of its own, so that the fsyncs
// never fall on the frame that wrote.
class SqliteSettings::Checkpointer {
public:
    static std::unique_ptr<Checkpointer> Start(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        // Closing is the store's business, not this helper's.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A connection checkpoints only once it has read the file and so opened the log; its
        // checkpoints sync the log before and the file after folding.
        if (sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA schema_version", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        std::unique_ptr<Checkpointer> c(new Checkpointer(db));
        c->thread_ = std::thread([p = c.get()] { p->Run(); });
        return c;
    }
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        sqlite3_close_v2(db_);
    }
    void Wake() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (dirty_) return;
            dirty_ = true;
        }
        wake_.notify_one();
    }
    // The log is long: fold it back without waiting for the rest of the burst.
    void Hurry() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (hurry_) return;
            dirty_ = hurry_ = true;
        }
        wake_.notify_one();
    }

private:
    explicit Checkpointer(sqlite3* db) : db_(db) {}
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return dirty_ || stop_; });
            if (stop_) return;
            // Let the rest of the burst (a whole chain's saves) land first.
            wake_.wait_for(lock, kCheckpointDelay, [&] { return stop_ || hurry_; });
            if (stop_) return;
            dirty_ = hurry_ = false;
            lock.unlock();
            // Passive: never waits for, nor holds up, the writer. A failure is tried again
            // after the next write.
            sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* db_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool hurry_ = false;
    bool stop_ = false;
};

std::unique_ptr<SqliteSettings> SqliteSettings::Open(const std::string& dataDir, std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    if (dataDir.empty()) {
        *error = "settings: no data folder given";
        return nullptr;
    }

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        *error = "settings: cannot create folder " + dataDir + ": " + ec.message();
        return nullptr;
    }
    if (!fs::is_directory(dataDir, ec)) {
        *error = "settings: " + dataDir + " is not a folder";
        return nullptr;
    }
    // SQLite would only say "unable to open database file"; ask the system first for a
    // clearer line. Root passes these checks, SQLite's own errors still catch the rest.
    if (access(dataDir.c_str(), W_OK | X_OK) != 0) {
        *error = "settings: folder " + dataDir + " is not writable: " + std::strerror(errno);
        return nullptr;
    }

    std::unique_ptr<SqliteSettings> store(new SqliteSettings());
    store->path_ = (fs::path(dataDir) / "settings.db").string();
    const std::string& path = store->path_;
    for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
        const std::string wrong = WhatIsWrong(file);
        if (!wrong.empty()) {
            *error = "settings: cannot use " + file + ": " + wrong;
            return nullptr;
        }
    }
    if (Exists(path) && access(path.c_str(), R_OK | W_OK) != 0) {
        *error = "settings: file " + path + " is not writable: " + std::strerror(errno);
        return nullptr;
    }

    std::string why;
    Attempt attempt = store->Connect(&why);
    if (attempt == Attempt::Broken) {
        store->Disconnect();
        std::string movedTo, moveError;
        if (!MoveAside(path, &movedTo, &moveError)) {
            *error = "settings: " + path + " is not a usable store (" + why + ") and " + moveError;
            return nullptr;
        }
        std::fprintf(stderr, "settings: %s was not a usable store (%s); moved it to %s and started a fresh one\n",
                     path.c_str(), why.c_str(), movedTo.c_str());
        attempt = store->Connect(&why);
    }
    if (attempt != Attempt::Ok) {
        *error = "settings: cannot open " + path + ": " + why;
        return nullptr;
    }
    store->ready_ = true;
    store->RememberFile();
    store->LoadSaved();
    store->checkpointer_ = Checkpointer::Start(path);
    sqlite3_wal_hook(store->db_, &SqliteSettings::OnCommit, store.get());
    return store;
}

SqliteSettings::~SqliteSettings() {
    checkpointer_.reset();
    std::string error;
    if (!Sync(&error)) std::fprintf(stderr, "%s\n", error.c_str());
    // Closing folds in what is left: let it sync.
    if (ready_ && db_) sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    Disconnect();
}

int SqliteSettings::OnCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<SqliteSettings*>(self);
    store->logPages_ = pages;
    if (store->checkpointer_) store->checkpointer_->Wake();
    return SQLITE_OK;
}

void SqliteSettings::KeepLogSmall() {
    if (!checkpointer_) {
        if (logPages_ >= kHurryPages / 4) CheckpointAndSync(db_, SQLITE_CHECKPOINT_PASSIVE);
    } else if (logPages_ >= kWaitCheckpointPages) {
        // Restart waits for the thread's checkpoint, so the next write starts the log anew.
        CheckpointAndSync(db_, SQLITE_CHECKPOINT_RESTART);
    } else if (logPages_ >= kInlineCheckpointPages) {
        // A writer far ahead of the thread: passive never waits for the thread's checkpoint
        // (a restart would, for up to the busy timeout); once the log is folded in whole the
        // next write starts it anew.
        CheckpointAndSync(db_, SQLITE_CHECKPOINT_PASSIVE);
    } else if (logPages_ >= kHurryPages) {
        checkpointer_->Hurry();
    }
    logPages_ = 0;
}

bool SqliteSettings::Sync(std::string* error) {
    eng::FrameTrace::Scope timed(eng::FramePhase::Settings);
    if (!ready_) return true;
    if (!pending_.empty() || lost_) WriteBatch({});
    if (!db_) {
        if (error)
            *error = "settings: " + std::to_string(pending_.size()) + " written value(s) could not be saved in " +
                     path_ + ": " + failedWhy_;
        return pending_.empty();
    }
    // Truncate: the log is folded in completely, both files are synced and the log emptied.
    // The store's own folding thread may be mid-checkpoint: wait for it, as a write would.
    const int rc = RetryWhileBusy([this] { return CheckpointAndSync(db_, SQLITE_CHECKPOINT_TRUNCATE); });
    if (!pending_.empty()) {
        if (error)
            *error = "settings: " + std::to_string(pending_.size()) + " written value(s) could not be saved in " +
                     path_ + ": " +
                     (rc == SQLITE_OK && !failedWhy_.empty() ? failedWhy_
                                                             : Why(db_, rc == SQLITE_OK ? SQLITE_IOERR : rc, path_));
        return false;
    }
    return true;
}

void SqliteSettings::Disconnect() {
    for (sqlite3_stmt** stmt : {&get_, &setInt_, &setText_, &has_, &delete_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SqliteSettings::Attempt SqliteSettings::Connect(std::string* why) {
    const auto fail = [&](int rc, const std::string& what) {
        *why = what + ": " + Why(db_, rc, path_);
        return IsBrokenCode(rc) ? Attempt::Broken : Attempt::Failed;
    };
    // Runs a statement to its end; the first column of the first row goes to *first.
    const auto runOnce = [&](const char* sql, std::string* first) {
        sqlite3_stmt* stmt = nullptr;
        if (first) first->clear();
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        bool gotFirst = false;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (first && !gotFirst) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                *first = text ? reinterpret_cast<const char*>(text) : "";
                gotFirst = true;
            }
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    const auto run = [&](const char* sql, std::string* first) {
        return RetryWhileBusy([&] { return runOnce(sql, first); });
    };

    // Judge a foreign file before SQLite touches it: opening one next to a -wal file would
    // fold that log in, or delete it, before we could move the pair aside.
    std::error_code ec;
    const auto size = fs::file_size(path_, ec);
    if (!ec && size > 0) {
        char magic[16] = {};
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        const size_t got = f ? std::fread(magic, 1, sizeof magic, f) : 0;
        if (f) std::fclose(f);
        if (got != sizeof magic || std::memcmp(magic, "SQLite format 3", sizeof magic) != 0) {
            *why = "not an SQLite database";
            return Attempt::Broken;
        }
        if (size < 512) {  // smaller than the smallest page: cut short
            *why = "truncated to " + std::to_string(size) + " bytes";
            return Attempt::Broken;
        }
    }

    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed the checks, closing must not checkpoint (and so rewrite it).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite quietly falls back to read-only; a store that cannot save must not open.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        *why = "the file is read-only";
        return Attempt::Failed;
    }

    // Everything that decides "broken" only reads, so a file we move aside is moved as found.
    std::string check;
    if ((rc = run("PRAGMA integrity_check", &check)) != SQLITE_OK) return fail(rc, "integrity check");
    if (check != "ok") {
        *why = "integrity check: " + OneLine(check);
        return Attempt::Broken;
    }
    std::string kvType;
    if ((rc = run("SELECT type FROM sqlite_master WHERE name = 'kv'", &kvType)) != SQLITE_OK)
        return fail(rc, "read layout");
    if (!kvType.empty()) {
        std::string detail;
        rc = RetryWhileBusy([&] { return CheckLayout(&detail); });
        // Only a plain "cannot use this" marks the file broken; busy or I/O errors do not.
        if (rc == SQLITE_ERROR || IsBrokenCode(rc)) {
            *why = "table kv cannot be used: " + detail;
            return Attempt::Broken;
        }
        if (rc != SQLITE_OK) {
            *why = "read layout: " + detail;
            return Attempt::Failed;
        }
    }

    std::string mode;
    if ((rc = run("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc, "journal mode");
    if (mode != "wal") {
        *why = "WAL journal not available here (journal mode is " + mode + ")";
        return Attempt::Failed;
    }
    // OFF for this connection's commits: a commit is in the log, and so survives a killed
    // process, when it returns, without waiting for the disk. Even NORMAL would make the
    // first commit after each fold-back sync the log's new header on the frame. The disk is
    // synced by the checkpoints (the thread's, a moment later, and Sync at pause and quit).
    if ((rc = run("PRAGMA synchronous=OFF", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimitBytes);
    if ((rc = run(limit.c_str(), nullptr)) != SQLITE_OK) return fail(rc, "log size limit");

    if (kvType.empty()) {
        if ((rc = run(kCreateTable, nullptr)) != SQLITE_OK) return fail(rc, "create table");
        std::string detail;
        if (RetryWhileBusy([&] { return CheckLayout(&detail); }) != SQLITE_OK) {
            *why = "prepare: " + detail;
            return Attempt::Failed;
        }
    }

    // Taking the write lock proves the log and lock files can be written here.
    if ((rc = run("BEGIN IMMEDIATE", nullptr)) != SQLITE_OK) return fail(rc, "write lock");
    if ((rc = run("COMMIT", nullptr)) != SQLITE_OK) return fail(rc, "write lock");
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Attempt::Ok;
}

int SqliteSettings::CheckLayout(std::string* why) {
    std::set<std::string> columns;
    sqlite3_stmt* info = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &info, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info, 1);
            if (name) columns.insert(reinterpret_cast<const char*>(name));
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(info);
    if (rc != SQLITE_OK) {
        *why = sqlite3_errmsg(db_);
        return rc;
    }
    for (const char* needed : {"key", "kind", "ival", "sval"}) {
        if (!columns.count(needed)) {
            *why = std::string("no column ") + needed;
            return SQLITE_ERROR;
        }
    }
    // Preparing reads the schema only. The upsert's conflict target prepares only when key
    // really is unique, and none of it prepares on a view.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&get_, kGet},         {&has_, kHas},     {&delete_, kDelete}, {&setInt_, kSetInt},
        {&setText_, kSetText}, {&begin_, kBegin}, {&commit_, kCommit}, {&rollback_, kRollback}};
    for (const auto& [stmt, sql] : statements) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            *why = sqlite3_errmsg(db_);
            return rc;
        }
    }
    return SQLITE_OK;
}

void SqliteSettings::Report(const std::string& line) {
    // A flaky disk must not print on every frame that saves something.
    if (reports_ >= kMaxReports) return;
    ++reports_;
    std::fprintf(stderr, "settings: %s%s\n", line.c_str(),
                 reports_ == kMaxReports ? " (no more settings messages in this run)" : "");
}

void SqliteSettings::ReportRuntimeError(const char* what, const std::string& key, int rc) {
    Report(std::string("could not ") + what + " \"" + Printable(key) + "\" in " + path_ + ": " + Why(db_, rc, path_));
}

int SqliteSettings::Apply(const eng::SettingsWrite& write) {
    sqlite3_stmt* stmt = write.erase ? delete_ : write.text ? setText_ : setInt_;
    int rc = sqlite3_bind_text64(stmt, 1, write.key.data(), write.key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK && !write.erase)
        rc = write.text ? sqlite3_bind_text64(stmt, 2, write.textValue.data(), write.textValue.size(), SQLITE_STATIC,
                                              SQLITE_UTF8)
                        : sqlite3_bind_int64(stmt, 2, write.intValue);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqliteSettings::Step(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs the lookup for a key and hands a found row to take, which says whether it holds
// a value of the wanted kind.
template <class Take>
static bool LookUp(sqlite3_stmt* get, const std::string& key, Take take, const std::function<void(int)>& report) {
    if (!get) return false;
    bool found = false;
    int rc = sqlite3_bind_text64(get, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_step(get);
    if (rc == SQLITE_ROW)
        found = take(get);
    else if (rc != SQLITE_DONE)
        report(rc);
    sqlite3_reset(get);
    sqlite3_clear_bindings(get);
    return found;
}

const eng::SettingsWrite* SqliteSettings::Pending(const std::string& key) const {
    if (pending_.empty()) return nullptr;
    const auto it = pending_.find(key);
    return it == pending_.end() ? nullptr : &it->second;
}

bool SqliteSettings::GetInt(const std::string& key, int* out) {
    eng::FrameTrace::Scope timed(eng::FramePhase::Settings);
    if (const eng::SettingsWrite* p = Pending(key)) {
        if (p->erase || p->text) return false;
        if (out) *out = p->intValue;
        return true;
    }
    return LookUp(
        get_, key,
        [out](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) != kKindInt || sqlite3_column_type(st, 1) != SQLITE_INTEGER) return false;
            const int64_t v = sqlite3_column_int64(st, 1);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
            if (out) *out = static_cast<int>(v);
            return true;
        },
        [&](int rc) { ReportRuntimeError("read", key, rc); });
}

bool SqliteSettings::GetString(const std::string& key, std::string* out) {
    eng::FrameTrace::Scope timed(eng::FramePhase::Settings);
    if (const eng::SettingsWrite* p = Pending(key)) {
        if (p->erase || !p->text) return false;
        if (out) *out = p->textValue;
        return true;
    }
    return LookUp(
        get_, key,
        [out](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) != kKindText || sqlite3_column_type(st, 2) != SQLITE_TEXT) return false;
            const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 2));
            const int size = sqlite3_column_bytes(st, 2);
            if (out) out->assign(text ? text : "", static_cast<size_t>(size));
            return true;
        },
        [&](int rc) { ReportRuntimeError("read", key, rc); });
}

bool SqliteSettings::HasKey(const std::string& key) {
    eng::FrameTrace::Scope timed(eng::FramePhase::Settings);
    if (const eng::SettingsWrite* p = Pending(key)) return !p->erase;
    if (!has_) return false;
    int rc = sqlite3_bind_text64(has_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_step(has_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportRuntimeError("read", key, rc);
    sqlite3_reset(has_);
    sqlite3_clear_bindings(has_);
    return rc == SQLITE_ROW;
}

void SqliteSettings::SetInt(const std::string& key, int value) { WriteBatch({{key, false, value, {}, false}}); }

void SqliteSettings::SetString(const std::string& key, const std::string& value) {
    WriteBatch({{key, true, 0, value, false}});
}

void SqliteSettings::DeleteKey(const std::string& key) { WriteBatch({{key, false, 0, {}, true}}); }

int SqliteSettings::Commit(const std::vector<eng::SettingsWrite>& writes, std::string* failedKey, std::string* why) {
    int rc = SQLITE_OK;
    if (writes.empty()) return rc;
    if (writes.size() == 1) {
        *failedKey = writes.front().key;
        rc = Apply(writes.front());
    } else {
        *failedKey = writes.front().key;
        rc = Step(begin_);
        for (size_t i = 0; rc == SQLITE_OK && i < writes.size(); ++i) {
            *failedKey = writes[i].key;
            rc = Apply(writes[i]);
        }
        if (rc == SQLITE_OK) {
            *failedKey = writes.front().key;
            rc = Step(commit_);
        }
    }
    if (rc == SQLITE_OK) return rc;
    *why = Why(db_, rc, path_);
    // Some failures (a full disk) end the transaction themselves; any other is undone here.
    if (!sqlite3_get_autocommit(db_)) Step(rollback_);
    return rc;
}

void SqliteSettings::Hold(const std::vector<eng::SettingsWrite>& writes, const std::string& line) {
    for (const eng::SettingsWrite& w : writes) pending_[w.key] = w;
    if (!failing_) Report(line);
    failing_ = true;
}

void SqliteSettings::WriteBatch(const std::vector<eng::SettingsWrite>& writes) {
    eng::FrameTrace::Scope timed(eng::FramePhase::Settings);
    if (!ready_ || (writes.empty() && pending_.empty() && !lost_)) return;
    // A file deleted, replaced or cut short under the game would take the session with it:
    // seen at the next write, everything is written anew into a fresh one.
    if (!lost_) CheckFile();
    if (lost_ && !Rebuild()) {
        Hold(writes, "could not save in " + path_ + ": " + failedWhy_ + "; the game goes on and saves once it can");
        return;
    }
    // What an earlier failure held back goes first, in the same transaction.
    std::vector<eng::SettingsWrite> held, joined;
    for (const auto& [key, write] : pending_) held.push_back(write);
    if (!held.empty()) {
        joined = held;
        joined.insert(joined.end(), writes.begin(), writes.end());
    }
    const std::vector<eng::SettingsWrite>& all = held.empty() ? writes : joined;

    std::string failedKey, why;
    int rc = Commit(all, &failedKey, &why);
    if ((rc & 0xff) == SQLITE_FULL) {
        // The room may be in the log itself: fold it back and try once more.
        CheckpointAndSync(db_, SQLITE_CHECKPOINT_PASSIVE);
        rc = Commit(all, &failedKey, &why);
    }
    if (IsBrokenCode(rc) && !rebuilt_) {
        // Damaged while the game ran: a fresh file takes everything, this write included.
        lost_ = true;
        lostHow_ = "was damaged (" + why + ")";
        lostMoveAside_ = true;
        for (const eng::SettingsWrite& w : writes) pending_[w.key] = w;
        if (!Rebuild()) {
            Hold({}, "could not save in " + path_ + ": " + failedWhy_ + "; the game goes on and saves once it can");
            return;
        }
        rebuilt_ = true;  // a fresh file found damaged at once is not started again and again
        WriteBatch({});
        rebuilt_ = false;
        return;
    }
    if (rc == SQLITE_OK) {
        if (logPages_ > 0) KeepLogSmall();
        Remember(all);
        pending_.clear();
        if (failing_) Report("saving in " + path_ + " again; nothing written meanwhile was lost");
        failing_ = false;
        failedWhy_.clear();
        return;
    }
    const char* what = writes.size() == 1 && writes.front().erase ? "delete" : "save";
    const std::string line =
        std::string("could not ") + what + " \"" + Printable(failedKey) + "\" in " + path_ + ": " + why;
    if (IsPassing(rc)) {
        failedWhy_ = why;
        Hold(writes, line + "; the game goes on and saves once it can");
        return;
    }
    // The store refuses the write itself (a constraint, a trigger): it is kept like a
    // write a full disk refused, and said; the run then ends in failure unless a later
    // try takes it. What was held back may be what is refused: later writes go on alone.
    if (!held.empty() && !writes.empty() && Commit(writes, &failedKey, &why) == SQLITE_OK) {
        if (logPages_ > 0) KeepLogSmall();
        Remember(writes);
        for (const eng::SettingsWrite& w : writes) pending_.erase(w.key);
        return;
    }
    failedWhy_ = why;
    Hold(writes, line + "; the game goes on and keeps the values, but cannot save them");
}

void SqliteSettings::Remember(const std::vector<eng::SettingsWrite>& writes) {
    for (const eng::SettingsWrite& w : writes) {
        if (w.erase)
            saved_.erase(w.key);
        else
            saved_[w.key] = w;
    }
}

void SqliteSettings::LoadSaved() {
    saved_.clear();
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, ival, sval FROM kv", -1, &all, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(all) == SQLITE_ROW) {
        const auto* key = static_cast<const char*>(sqlite3_column_blob(all, 0));
        eng::SettingsWrite w;
        w.key.assign(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        const int kind = sqlite3_column_int(all, 1);
        if (kind == kKindInt && sqlite3_column_type(all, 2) == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(all, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) continue;
            w.intValue = static_cast<int>(v);
        } else if (kind == kKindText && sqlite3_column_type(all, 3) == SQLITE_TEXT) {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(all, 3));
            w.text = true;
            w.textValue.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all, 3)));
        } else {
            continue;  // a value no read returns is not carried into a fresh file
        }
        saved_[w.key] = std::move(w);
    }
    sqlite3_finalize(all);
}

void SqliteSettings::RememberFile() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return;
    fileDev_ = static_cast<uint64_t>(st.st_dev);
    fileIno_ = static_cast<uint64_t>(st.st_ino);
    fileSize_ = static_cast<int64_t>(st.st_size);
}

void SqliteSettings::CheckFile() {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT) return;  // cannot tell: the write will say what is wrong
        lost_ = true;
        lostHow_ = "was deleted";
        lostMoveAside_ = false;
        return;
    }
    if (static_cast<uint64_t>(st.st_dev) != fileDev_ || static_cast<uint64_t>(st.st_ino) != fileIno_) {
        lost_ = true;
        lostHow_ = "was replaced by another file";
        lostMoveAside_ = true;
        return;
    }
    const int64_t size = static_cast<int64_t>(st.st_size);
    if (size < fileSize_) {
        // The file only shrinks by itself when its own header says so.
        unsigned char header[100] = {};
        std::FILE* f = std::fopen(path_.c_str(), "rb");
        const size_t got = f ? std::fread(header, 1, sizeof header, f) : 0;
        if (f) std::fclose(f);
        const int64_t pageSize = got == sizeof header ? (header[16] << 8 | header[17]) : 0;
        const int64_t pages =
            got == sizeof header ? (int64_t{header[28]} << 24 | header[29] << 16 | header[30] << 8 | header[31]) : 0;
        const bool whole = got == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0 &&
                           size >= (pageSize == 1 ? 65536 : pageSize) * pages;
        if (!whole) {
            lost_ = true;
            lostHow_ = "was cut short to " + std::to_string(size) + " bytes";
            lostMoveAside_ = true;
            return;
        }
    }
    fileSize_ = size;
}

bool SqliteSettings::Rebuild() {
    // Reads go on seeing every value while no file holds them.
    for (const auto& [key, write] : saved_) pending_.try_emplace(key, write);
    if (db_) {
        checkpointer_.reset();
        // Folding this store's log into whatever the file has become would only damage it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        Disconnect();
        std::error_code ec;
        if (lostHow_.rfind("was replaced", 0) == 0 || lostHow_ == "was deleted") {
            // This store's log and lock files belong to the file that is gone.
            fs::remove(path_ + "-wal", ec);
            fs::remove(path_ + "-shm", ec);
        }
        std::string movedTo, moveError, line = path_ + " " + lostHow_ + " while the game ran";
        if (lostMoveAside_ && Exists(path_)) {
            if (MoveAside(path_, &movedTo, &moveError))
                line += "; moved it to " + movedTo;
            else
                line += " and " + moveError;
        }
        Report(line + "; writing everything the game keeps into a fresh one");
    }
    if (Exists(path_)) {
        // Still there: nothing may be written over it.
        failedWhy_ = path_ + " " + lostHow_ + " and cannot be moved aside";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    std::string why;
    if (Connect(&why) != Attempt::Ok) {
        Disconnect();
        failedWhy_ = "cannot start a fresh store: " + why;
        return false;
    }
    lost_ = false;
    saved_.clear();
    RememberFile();
    checkpointer_ = Checkpointer::Start(path_);
    sqlite3_wal_hook(db_, &SqliteSettings::OnCommit, this);
    return true;
}

}  // namespace plat
