#include "platform/sqlite/sqlite_settings.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace plat {
namespace {

constexpr int kKindInt = 1;
constexpr int kKindText = 2;
constexpr int kBusyTimeoutMs = 3000;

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
    return store;
}

SqliteSettings::~SqliteSettings() { Disconnect(); }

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
        *why = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return IsBrokenCode(rc) ? Attempt::Broken : Attempt::Failed;
    };
    // Runs a statement to its end; the first column of the first row goes to *first.
    const auto run = [&](const char* sql, std::string* first) {
        sqlite3_stmt* stmt = nullptr;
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
        rc = CheckLayout(&detail);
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
    // FULL syncs the log on every commit, so a write that returned survives a power cut too.
    if ((rc = run("PRAGMA synchronous=FULL", nullptr)) != SQLITE_OK) return fail(rc, "synchronous");

    if (kvType.empty()) {
        if ((rc = run(kCreateTable, nullptr)) != SQLITE_OK) return fail(rc, "create table");
        std::string detail;
        if (CheckLayout(&detail) != SQLITE_OK) {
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
        {&get_, kGet},       {&has_, kHas},       {&delete_, kDelete},     {&setInt_, kSetInt},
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

void SqliteSettings::ReportRuntimeError(const char* what, const std::string& key, int rc) {
    // A full disk would otherwise print on every frame that saves something.
    if (reported_) return;
    reported_ = true;
    std::fprintf(stderr, "settings: could not %s \"%s\" in %s: %s (further settings errors are not shown)\n", what,
                 Printable(key).c_str(), path_.c_str(), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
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

bool SqliteSettings::GetInt(const std::string& key, int* out) {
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

void SqliteSettings::WriteBatch(const std::vector<eng::SettingsWrite>& writes) {
    if (!setInt_ || writes.empty()) return;
    const char* what = writes.front().erase && writes.size() == 1 ? "delete" : "save";
    if (writes.size() == 1) {  // a lone statement is its own transaction
        const int rc = Apply(writes.front());
        if (rc != SQLITE_OK) ReportRuntimeError(what, writes.front().key, rc);
        return;
    }
    int rc = Step(begin_);
    if (rc != SQLITE_OK) {
        ReportRuntimeError(what, writes.front().key, rc);
        return;
    }
    for (const eng::SettingsWrite& w : writes) {
        rc = Apply(w);
        if (rc != SQLITE_OK) {
            ReportRuntimeError(what, w.key, rc);
            break;
        }
    }
    if (rc == SQLITE_OK) {
        rc = Step(commit_);
        if (rc != SQLITE_OK) ReportRuntimeError(what, writes.front().key, rc);
    }
    // Some failures (a full disk) end the transaction themselves; any other is undone here.
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db_)) Step(rollback_);
}

}  // namespace plat
