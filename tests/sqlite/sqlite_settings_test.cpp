/*
 * Checks the SQLite settings store from outside: through its calls, the files it leaves on disk
 * and what it prints to stderr. The fixture gives each test a fresh temporary folder, where a test
 * typically opens a store, writes, closes it and opens it again to see what really reached the
 * file. Small helpers read that file with the SQLite library directly, so values the store holds
 * in memory cannot hide a failed save. Work that would harm the test process, such as kills, file
 * size limits and dropped rights, runs in a forked child that reports through its exit code, a
 * pipe or a file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sqlite/sqlite_settings.h"

namespace fs = std::filesystem;
using plat::SqliteSettings;

namespace {

// Gives back the raw bytes. A file that cannot be opened reads as an empty string, so a caller
// that must tell the two apart checks that the file exists first.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The parent folder must exist already, and a failed write is not
// reported here.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file with the library itself, outside the store under test.
void RawExec(const fs::path& db, const std::string& sql) {
    // sqlite3_open creates a file that does not exist, which lets the broken-file cases build a
    // whole database from one SQL string.
    sqlite3* h = nullptr;
    // An ASSERT leaves only this helper, not the calling test, which goes on after the failure is
    // recorded.
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // The message is allocated by SQLite and must be freed by it; on success it is still null, and
    // freeing null does nothing.
    sqlite3_free(err);
    sqlite3_close(h);
}

// Returns "ok" for a sound database, otherwise the first problem found or SQLite's error text.
// Opening read-only matters: a missing file gives "cannot open" instead of being created empty and
// then passing.
std::string IntegrityCheck(const fs::path& db) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(h);
        return "cannot open";
    }
    std::string result = "no answer";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        result = sqlite3_errmsg(h);
    // The column text belongs to the statement, so it was copied into the string before this
    // point. If the prepare failed the statement is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return result;
}

// Matches by prefix only, so a moved log such as "...-wal" is listed beside its store; a caller
// that wants just the stores filters the suffixes. Sorting removes the arbitrary order of a
// directory listing.
std::vector<fs::path> BrokenFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.db.broken-", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Counts line ends, so text after the last newline is not counted as a line.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Owns one temporary folder per test. root_ exists from SetUp on, while dir_ is just a name below
// it: opening a store creates it, and a test that puts files there first must create it itself.
class SqliteSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "ambrel-sqlite-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer, and tmpl holds the real path afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // Cases that drop to an unprivileged user still have to reach their folders.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        dir_ = root_ / "data";
    }
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A function that returns a value cannot use ASSERT, so a failed open is recorded here and a
    // null pointer returned. Callers assert on the pointer before using it.
    std::unique_ptr<SqliteSettings> OpenOk(const fs::path& dir) {
        std::string error;
        auto store = SqliteSettings::Open(dir.string(), &error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    std::unique_ptr<SqliteSettings> OpenOk() { return OpenOk(dir_); }
    fs::path DbPath() const { return dir_ / "settings.db"; }

    fs::path root_, dir_;
};

// ---------------------------------------------------------------- values

struct Value {
    std::string key;
    // Chooses which of i and s is written and compared; the other one is filler.
    bool isInt;
    int i;
    std::string s;
};

// One shared table for WriteAll and ExpectAll, so a case added here is both written and checked.
const std::vector<Value>& Values() {
    // Strings with a zero byte inside need their length spelled out: "nul\0key" is 3 + 1 + 3 = 7
    // bytes, and without the 7 the string would end after "nul".
    static const std::vector<Value> values = {
        {"zero", true, 0, ""},
        {"negative", true, -1, ""},
        {"max", true, INT_MAX, ""},
        {"min", true, INT_MIN, ""},
        {"", true, 7, ""},  // the empty key is a key like any other
        {"numeric text", false, 0, "12345"},
        {"empty text", false, 0, ""},
        {"unicode ключ", false, 0, "héllo wörld ✓"},
        {std::string("nul\0key", 7), false, 0, std::string("a\0b", 3)},
        {"it's \"quoted\"", false, 0, "value with 'single' and \"double\" quotes"},
        {"'; DROP TABLE kv; --", false, 0, "'; DROP TABLE kv; --"},
        {"x') OR 1=1; --", true, 99, ""},
        {"long", false, 0, std::string(200000, 'z')},
    };
    return values;
}

void WriteAll(SqliteSettings& store) {
    for (const Value& v : Values()) {
        if (v.isInt)
            store.SetInt(v.key, v.i);
        else
            store.SetString(v.key, v.s);
    }
}

void ExpectAll(SqliteSettings& store) {
    for (const Value& v : Values()) {
        SCOPED_TRACE("key \"" + v.key.substr(0, 40) + "\"");
        EXPECT_TRUE(store.HasKey(v.key));
        int i = 0;
        // Not a value of any case, so the empty text passes only if GetString really cleared s.
        std::string s = "untouched";
        if (v.isInt) {
            ASSERT_TRUE(store.GetInt(v.key, &i));
            EXPECT_EQ(i, v.i);
        } else {
            ASSERT_TRUE(store.GetString(v.key, &s));
            EXPECT_EQ(s, v.s);
        }
    }
}

// Checks the same table twice: on the store that wrote it, and on a second one opened after the
// first is closed, which has just the file to go by.
TEST_F(SqliteSettingsTest, ValuesRoundTripAndSurviveReopen) {
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        WriteAll(*store);
        ExpectAll(*store);
    }
    auto again = OpenOk();
    ASSERT_TRUE(again);
    ExpectAll(*again);
    EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
}

TEST_F(SqliteSettingsTest, KeysAreMatchedExactlyNotAsSql) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    int v = 0;
    // Some probes would match a row if pasted into SQL, "%" would match as a pattern, and "A" and
    // "a " differ from "a" only by case or a trailing blank. None may be found.
    for (const char* probe : {"a' OR '1'='1", "a'--", "%", "A", "a ", "b' OR key='a"}) {
        SCOPED_TRACE(probe);
        EXPECT_FALSE(store->HasKey(probe));
        EXPECT_FALSE(store->GetInt(probe, &v));
    }
    // Pasted into a statement, these keys would delete rows or drop the table; the checks below
    // show that both rows are still there with their values.
    store->DeleteKey("a' OR '1'='1");
    store->SetString("'; DROP TABLE kv; --", "x");
    store->DeleteKey("b' OR 1=1; --");
    EXPECT_TRUE(store->GetInt("a", &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(store->GetInt("b", &v));
    EXPECT_EQ(v, 2);
}

TEST_F(SqliteSettingsTest, ReadAsTheOtherTypeIsMissingAndLeavesOutputAlone) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetInt("score", 12);
    store->SetString("name", "42");
    // Both outputs start with a recognisable default, since callers may rely on a failed read
    // leaving their default in place.
    std::string s = "default";
    int i = -5;
    EXPECT_FALSE(store->GetString("score", &s));
    EXPECT_EQ(s, "default");
    EXPECT_FALSE(store->GetInt("name", &i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(store->HasKey("score"));
    EXPECT_TRUE(store->HasKey("name"));
}

// A key holds one value of one type. After each change of type the old type must read as missing,
// or a stale value could come back through the other getter.
TEST_F(SqliteSettingsTest, WritingTheOtherTypeReplacesTheValue) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    int i = 0;
    std::string s;

    store->SetInt("k", 5);
    store->SetString("k", "five");
    EXPECT_FALSE(store->GetInt("k", &i));
    ASSERT_TRUE(store->GetString("k", &s));
    EXPECT_EQ(s, "five");

    store->SetInt("k", 6);
    EXPECT_FALSE(store->GetString("k", &s));
    ASSERT_TRUE(store->GetInt("k", &i));
    EXPECT_EQ(i, 6);

    store->SetInt("k", 7);  // same type overwrite
    ASSERT_TRUE(store->GetInt("k", &i));
    EXPECT_EQ(i, 7);

    // Closing first means the last of the four writes, 7, has to come out of the file, with no
    // trace of the text written earlier.
    store.reset();
    auto again = OpenOk();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->GetString("k", &s));
    ASSERT_TRUE(again->GetInt("k", &i));
    EXPECT_EQ(i, 7);
}

// Separates three states: an empty text is present, a key not written is missing, and a deleted
// key becomes missing again, also after a reopen.
TEST_F(SqliteSettingsTest, EmptyTextIsNotAMissingKey) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetString("empty", "");
    std::string s = "default";
    ASSERT_TRUE(store->GetString("empty", &s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(store->HasKey("empty"));

    s = "default";
    int i = 3;
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_FALSE(store->GetString("missing", &s));
    EXPECT_FALSE(store->GetInt("missing", &i));
    EXPECT_EQ(s, "default");
    EXPECT_EQ(i, 3);

    store->DeleteKey("empty");
    // Deleting a key that does not exist must do nothing.
    store->DeleteKey("never there");
    EXPECT_FALSE(store->HasKey("empty"));
    EXPECT_FALSE(store->GetString("empty", &s));

    store.reset();
    auto again = OpenOk();
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->HasKey("empty"));
}

TEST_F(SqliteSettingsTest, IntsOutsideThirtyTwoBitsReadAsMissing) {
    // Only another program could put such a value in the file.
    { ASSERT_TRUE(OpenOk()); }
    // The first value is 2 to the power 32, whose low 32 bits are all zero, so a plain cast would
    // read it as 0. The second row has a value in range but the kind 9, and must read as missing
    // too. The table exists because a store was opened and closed just before.
    RawExec(DbPath(), "INSERT INTO kv(key, kind, ival) VALUES('big', 1, 4294967296), ('odd', 9, 1)");
    auto store = OpenOk();
    ASSERT_TRUE(store);
    int i = 11;
    EXPECT_FALSE(store->GetInt("big", &i));
    EXPECT_FALSE(store->GetInt("odd", &i));
    EXPECT_EQ(i, 11);
}

// ---------------------------------------------------------------- opening

TEST_F(SqliteSettingsTest, MissingFoldersAreCreated) {
    // None of the three levels exists yet, so creating just the last one would not be enough.
    const fs::path deep = root_ / "a" / "b" / "c";
    auto store = OpenOk(deep);
    ASSERT_TRUE(store);
    EXPECT_EQ(fs::path(store->Path()), deep / "settings.db");
    store->SetInt("x", 1);
    EXPECT_TRUE(fs::is_regular_file(deep / "settings.db"));
}

TEST_F(SqliteSettingsTest, StoreUsesTheWalJournal) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    store->SetInt("x", 1);
    // The log exists while the store is open, and the file header says WAL (bytes 18, 19 = 2).
    EXPECT_TRUE(fs::exists(DbPath().string() + "-wal"));
    store.reset();
    const std::string header = ReadFile(DbPath());
    // Guards the two reads below, which need bytes 18 and 19 to exist.
    ASSERT_GE(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

struct OpenErrorCase {
    const char* name;
    std::function<fs::path(const fs::path& root)> make;  // returns the data folder to open
};

// Each case builds its own trap below root_ under its own name, so the cases do not disturb one
// another and the user files can be checked once all have run.
TEST_F(SqliteSettingsTest, UnusableFoldersGiveOneLineError) {
    const OpenErrorCase cases[] = {
        {"parent is a file",
         [](const fs::path& root) {
             WriteFile(root / "plain", "x");
             return root / "plain" / "data";
         }},
        {"folder is a file",
         [](const fs::path& root) {
             WriteFile(root / "plain2", "x");
             return root / "plain2";
         }},
        {"settings.db is a folder",
         [](const fs::path& root) {
             fs::create_directories(root / "d" / "settings.db");
             // A file inside the folder lets the end of the test see that the folder was neither
             // moved nor cleared.
             WriteFile(root / "d" / "settings.db" / "keep", "mine");
             return root / "d";
         }},
        {"no folder given", [](const fs::path&) { return fs::path(); }},
        {"settings.db is a named pipe",
         [](const fs::path& root) {
             fs::create_directories(root / "fifo");
             // Opening a pipe that nobody else has open can block, so a store that does not look
             // at the file type first might hang here.
             mkfifo((root / "fifo" / "settings.db").c_str(), 0644);
             return root / "fifo";
         }},
        {"settings.db is a dangling link",
         [](const fs::path& root) {
             fs::create_directories(root / "link");
             // The folder "nowhere" is not created, so the link has no target and no file could be
             // made through it.
             fs::create_symlink(root / "nowhere" / "settings.db", root / "link" / "settings.db");
             return root / "link";
         }},
        {"its log is a folder",
         [](const fs::path& root) {
             // Only the log's name is taken, by a folder; settings.db itself does not exist in
             // this case.
             fs::create_directories(root / "wal" / "settings.db-wal");
             return root / "wal";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = c.make(root_);
        std::string error;
        testing::internal::CaptureStderr();
        auto store = SqliteSettings::Open(dir.string(), &error);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(store);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The line names the file and what is wrong with it, in words.
        if (std::string(c.name).rfind("settings.db is", 0) == 0 || std::string(c.name).rfind("its log", 0) == 0) {
            // The test above goes by how the case name starts and picks four of the seven cases:
            // folder, pipe, dangling link and log folder. Renaming a case can silently drop these
            // two checks.
            EXPECT_NE(error.find((dir / "settings.db").string()), std::string::npos) << error;
            EXPECT_NE(error.find("it is a"), std::string::npos) << error;
        }
        // The caller gets the error through the string, so the same failure must not also be
        // printed.
        EXPECT_EQ(err, "");
        // Without a place to write the error the call still fails cleanly.
        EXPECT_FALSE(SqliteSettings::Open(dir.string(), nullptr));
    }
    // Nothing of the user's was moved or removed.
    EXPECT_EQ(ReadFile(root_ / "d" / "settings.db" / "keep"), "mine");
    EXPECT_EQ(ReadFile(root_ / "plain"), "x");
}

// Forty rounds, each with six processes that open the same folder before it exists. Each opener
// writes a key of its own, and the parent then opens the store and looks for all six.
TEST_F(SqliteSettingsTest, ManyOpeningAFreshStoreAtOnceAllSucceed) {
    // The set-up (log mode, table) waits for the others like any write does.
    constexpr int kRounds = 40, kOpeners = 6;
    int failures = 0;
    std::string firstError;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path dir = root_ / ("fresh" + std::to_string(round));
        const fs::path errFile = root_ / "opener-stderr.txt";
        std::vector<pid_t> pids;
        int go[2];
        // A starting gate: the children block reading this pipe, and when the parent closes its
        // write end they all see end of file at about the same moment.
        ASSERT_EQ(pipe(go), 0);
        for (int k = 0; k < kOpeners; ++k) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Without this the child would itself hold the write end open, and the end of file
                // it waits for would not come.
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) < 0) _exit(3);  // all start together
                std::string error;
                auto store = SqliteSettings::Open(dir.string(), &error);
                if (!store) {
                    // Several children may fail at once; append mode keeps their lines from
                    // overwriting each other.
                    const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                    error += "\n";
                    if (fd >= 0 && write(fd, error.data(), error.size()) < 0) _exit(4);
                    _exit(1);
                }
                store->SetInt("opener" + std::to_string(k), k);
                // Leaves without running destructors or the test framework's exit code, so the
                // store is not closed in an orderly way and the value has to be in the file by the
                // time SetInt returned.
                _exit(0);
            }
            pids.push_back(pid);
        }
        close(go[0]);
        // This last open write end is the start signal; every child must have been forked before
        // it closes.
        close(go[1]);
        for (pid_t pid : pids) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            // Counts a child that was killed by a signal as well as one that exited with an error.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        }
        // Keeps the text of the first round that left an error file; later rounds add to the file
        // but not to this string.
        if (firstError.empty() && fs::exists(errFile)) firstError = ReadFile(errFile);
        auto store = OpenOk(dir);
        ASSERT_TRUE(store);
        // Once an opener has failed its key may be absent, so the key checks stop and the count at
        // the end reports the cause instead.
        for (int k = 0; k < kOpeners && failures == 0; ++k) EXPECT_TRUE(store->HasKey("opener" + std::to_string(k)));
    }
    EXPECT_EQ(failures, 0) << firstError;
}

// Runs fn in a child as an unprivileged user (root writes through permission bits).
// Returns the child's message, or sets *skipped when no such user can be had.
std::string OpenAsUnprivileged(const fs::path& dir, bool* opened, bool* skipped) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The group has to be changed first, because a process that has given up root may no
        // longer change it. A run that is not root stays the user it is, and 77 tells the parent
        // that the switch failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        std::string error;
        auto store = SqliteSettings::Open(dir.string(), &error);
        if (write(fds[1], error.data(), error.size()) < 0) _exit(3);
        // The codes are turned round: 0 means that the open was refused, as the test wants. The
        // parent takes any other end, a crash included, as opened, so a broken child cannot pass.
        // That holds for 77 too, so the caller looks at skipped before opened.
        _exit(store ? 1 : 0);
    }
    // The read loop below ends at end of file, which comes only once the parent's copy of the
    // write end is closed too.
    close(fds[1]);
    std::string msg;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waits after the pipe is drained; the other way round, a child blocked on a full pipe and a
    // waiting parent would hold each other up.
    waitpid(pid, &status, 0);
    *skipped = WIFEXITED(status) && WEXITSTATUS(status) == 77;
    *opened = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return msg;
}

// Tries two kinds of read-only place: an empty folder where nothing can be created, and a writable
// folder whose settings.db cannot be written. The second must not be taken for a broken file and
// moved aside.
TEST_F(SqliteSettingsTest, ReadOnlyPlacesGiveOneLineError) {
    const fs::path roDir = root_ / "ro-folder";
    const fs::path roFile = root_ / "ro-file";
    {
        auto store = OpenOk(roFile);
        ASSERT_TRUE(store);
        store->SetInt("kept", 1);
    }
    fs::create_directories(roDir);
    fs::permissions(roDir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // The folder is writable for anyone, only the file is not.
    fs::permissions(roFile, fs::perms::all);
    // The owner loses the write bit too, so the file also refuses a child that runs as the user
    // who made it.
    fs::permissions(roFile / "settings.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without root the child is the folder's owner, so the owner's write right has to go as well.
    // Under root the child is another user, whom the rights set above already keep from writing.
    if (geteuid() != 0) fs::permissions(roDir, fs::perms::owner_read | fs::perms::owner_exec);

    for (const fs::path& dir : {roDir, roFile}) {
        SCOPED_TRACE(dir.filename().string());
        bool opened = false, skipped = false;
        const std::string msg = OpenAsUnprivileged(dir, &opened, &skipped);
        if (skipped) GTEST_SKIP() << "cannot drop to an unprivileged user";
        EXPECT_FALSE(opened);
        EXPECT_FALSE(msg.empty());
        EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
        EXPECT_NE(msg.find(dir.filename().string()), std::string::npos) << msg;
    }
    // The read-only store was left as it was.
    fs::permissions(roFile / "settings.db", fs::perms::owner_read | fs::perms::owner_write);
    // The owner's write right was given back just above, as this open has to succeed even when the
    // test does not run as root.
    auto store = OpenOk(roFile);
    ASSERT_TRUE(store);
    int v = 0;
    EXPECT_TRUE(store->GetInt("kept", &v));
    EXPECT_TRUE(BrokenFiles(roFile).empty());
}

// ---------------------------------------------------------------- broken files

struct BrokenCase {
    const char* name;
    // Leaves an unusable settings.db (and maybe its -wal) in dir.
    std::function<void(const fs::path& dir)> make;
};

// A real store with enough rows to span many pages.
void MakeStore(const fs::path& dir) {
    // The store closes when this helper returns, so the cases that cut or overwrite settings.db
    // work on a file no store has open.
    auto store = SqliteSettings::Open(dir.string(), nullptr);
    ASSERT_TRUE(store);
    // The values alone are 300 x 200 = 60,000 bytes, nearly 15 pages of 4096, enough for a case to
    // damage the middle and leave both ends whole.
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
}

const std::vector<BrokenCase>& BrokenCases() {
    static const std::vector<BrokenCase> cases = {
        {"garbage bytes",
         [](const fs::path& dir) {
             std::string junk(5000, '\0');
             // A fixed seed gives the same junk on each run, so a failure can be repeated.
             std::mt19937 rng(1);
             for (char& c : junk) c = static_cast<char>(rng());
             WriteFile(dir / "settings.db", junk);
         }},
        {"text file", [](const fs::path& dir) { WriteFile(dir / "settings.db", "volume=3\nmusic=on\n"); }},
        {"truncated to half",
         [](const fs::path& dir) {
             MakeStore(dir);
             // The header and the first pages survive; the file is just shorter than they say.
             fs::resize_file(dir / "settings.db", fs::file_size(dir / "settings.db") / 2);
         }},
        {"truncated inside the header",
         [](const fs::path& dir) {
             MakeStore(dir);
             // An SQLite header takes 100 bytes, so not even that is complete.
             fs::resize_file(dir / "settings.db", 50);
         }},
        {"pages overwritten",
         [](const fs::path& dir) {
             MakeStore(dir);
             std::string bytes = ReadFile(dir / "settings.db");
             // The loop below subtracts 4096 from an unsigned size, which would wrap round for a
             // smaller file, and it needs bytes between the first and the last block to damage.
             ASSERT_GT(bytes.size(), 8192u);
             // Starts 8 bytes into the second 4096-byte block, stops before the last one and
             // changes each seventh byte. The header block is untouched, so looking at the header
             // alone does not reveal the damage.
             for (size_t i = 4096 + 8; i < bytes.size() - 4096; i += 7) bytes[i] = static_cast<char>(0xA5);
             WriteFile(dir / "settings.db", bytes);
         }},
        {"table of another layout",
         [](const fs::path& dir) {
             // A sound database with a kv table, but with other columns; an integrity check alone
             // would accept it.
             RawExec(dir / "settings.db", "CREATE TABLE kv(name TEXT, data BLOB); INSERT INTO kv VALUES('a', x'00')");
         }},
        {"key not unique",
         [](const fs::path& dir) {
             // The columns have the names the store uses, but nothing makes the key unique and "a"
             // is there twice, so a read could return either 1 or 2.
             RawExec(dir / "settings.db",
                     "CREATE TABLE kv(key TEXT, kind INTEGER, ival INTEGER, sval TEXT);"
                     "INSERT INTO kv VALUES('a', 1, 1, NULL), ('a', 1, 2, NULL)");
         }},
        {"kv is a view",
         [](const fs::path& dir) {
             // The view offers the expected column names and can be read, but a plain view cannot
             // be written to.
             RawExec(dir / "settings.db", "CREATE VIEW kv AS SELECT 'a' AS key, 1 AS kind, 1 AS ival, NULL AS sval");
         }},
        {"garbage with its log files",
         [](const fs::path& dir) {
             WriteFile(dir / "settings.db", std::string(4096, 'G'));
             WriteFile(dir / "settings.db-wal", "old log");
             WriteFile(dir / "settings.db-shm", "old shm");
         }},
    };
    return cases;
}

// For each kind of damage the old file must survive byte for byte under a new name, exactly one
// line must say where it went, and a working store must stand in its place. A second open then
// proves that the fresh store is not itself taken for broken.
TEST_F(SqliteSettingsTest, BrokenFileIsMovedAsideAndAFreshStoreStarts) {
    for (const BrokenCase& c : BrokenCases()) {
        SCOPED_TRACE(c.name);
        // The case's index, found from its address. This works because c refers to an element of
        // the one static vector and is not a copy.
        const fs::path dir = root_ / ("case-" + std::to_string(&c - BrokenCases().data()));
        fs::create_directories(dir);
        c.make(dir);
        // Taken before the open, since the store moves the file away.
        const std::string before = ReadFile(dir / "settings.db");
        const bool hadWal = fs::exists(dir / "settings.db-wal");
        const std::string walBefore = hadWal ? ReadFile(dir / "settings.db-wal") : "";

        testing::internal::CaptureStderr();
        auto store = OpenOk(dir);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store);

        // One moved store; its log files, if any, go with it under the same name.
        std::vector<fs::path> moved;
        for (const auto& p : BrokenFiles(dir)) {
            const std::string n = p.string();
            // Leaves the companions out, so a store moved together with its logs still counts as
            // one.
            if (!n.ends_with("-wal") && !n.ends_with("-shm")) moved.push_back(p);
        }
        ASSERT_EQ(moved.size(), 1u) << err;
        // A plain comparison instead of EXPECT_EQ, which would print thousands of raw bytes on a
        // mismatch.
        EXPECT_TRUE(ReadFile(moved[0]) == before) << "the moved file is not the file as found";
        if (hadWal) {
            EXPECT_TRUE(ReadFile(moved[0].string() + "-wal") == walBefore);
        }
        // A new log under the usual name is fine, as the fresh store is open. The old contents are
        // not: SQLite could take them for part of the new store.
        EXPECT_FALSE(fs::exists(dir / "settings.db-wal") && ReadFile(dir / "settings.db-wal") == walBefore);
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find(moved[0].string()), std::string::npos) << err;

        // Fresh and working.
        EXPECT_FALSE(store->HasKey("a"));
        // "a" is a key in the hand-made tables and "key1" one in the stores from MakeStore;
        // neither may carry over.
        EXPECT_FALSE(store->HasKey("key1"));
        store->SetInt("after", 3);
        int v = 0;
        EXPECT_TRUE(store->GetInt("after", &v));
        store.reset();
        EXPECT_EQ(IntegrityCheck(dir / "settings.db"), "ok");

        // The fresh store is fine, so the next start says nothing.
        testing::internal::CaptureStderr();
        auto again = OpenOk(dir);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->GetInt("after", &v));
    }
}

// Occupies the names the store would choose, then breaks the file twice. Both the decoys and the
// two new broken files must be there at the end.
TEST_F(SqliteSettingsTest, MovingAsideNeverOverwritesAnEarlierBrokenFile) {
    fs::create_directories(dir_);
    // Earlier broken files under every name this run could pick in the next seconds.
    std::vector<fs::path> decoys;
    const std::time_t now = std::time(nullptr);
    for (int s = 0; s < 5; ++s) {
        const std::time_t t = now + s;
        std::tm tm{};
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        // Has to follow the store's own naming, local time included; otherwise the decoys stand in
        // nobody's way and the test proves nothing.
        const std::string base = DbPath().string() + ".broken-" + stamp;
        decoys.push_back(base);
        decoys.push_back(base + "-1");
        // Both names were just added, so the plain one is second from the end and the "-1" one is
        // last.
        WriteFile(decoys[decoys.size() - 2], "earlier " + std::to_string(s));
        WriteFile(decoys.back(), "earlier " + std::to_string(s) + "-1");
    }
    // The store from the first round closes at the end of the loop body, so the second round
    // writes its junk over a file nobody has open.
    for (int round = 0; round < 2; ++round) {
        WriteFile(DbPath(), "junk " + std::to_string(round));
        testing::internal::CaptureStderr();
        auto store = OpenOk();
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store);
    }
    // The decoys lie in pairs, two for each second: i = 5 is second 5 / 2 = 2 with an odd index,
    // so its text must be "earlier 2-1".
    for (size_t i = 0; i < decoys.size(); ++i)
        EXPECT_EQ(ReadFile(decoys[i]), "earlier " + std::to_string(i / 2) + (i % 2 ? "-1" : "")) << decoys[i];
    const auto broken = BrokenFiles(dir_);
    // Ten decoys and two newly moved files make 12. Logs would be counted as well, so this also
    // shows that none were moved along.
    ASSERT_EQ(broken.size(), decoys.size() + 2);
    int found = 0;
    for (const auto& p : broken) {
        const std::string text = ReadFile(p);
        if (text == "junk 0" || text == "junk 1") ++found;
    }
    EXPECT_EQ(found, 2);
}

// ---------------------------------------------------------------- run-time failures

TEST_F(SqliteSettingsTest, WritesTheDiskRefusesAreKeptAndSavedOnceItTakesThem) {
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        store->SetInt("before", 1);
    }
    const fs::path errFile = root_ / "stderr.txt";
    // The size limit and the redirected stderr affect a whole process, so a child takes them on.
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(3);
        auto store = SqliteSettings::Open(dir_.string(), nullptr);
        if (!store) _exit(4);
        // Files may not grow past this from here on, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // 256 KiB is room for just 16 of the 16 KiB values below. With the signal ignored, a write
        // past the limit fails with an error instead of killing the child. The hard limit stays
        // unlimited, which is what lets the soft one be raised again later.
        rlimit rl{256 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(5);
        for (int i = 0; i < 300; ++i) {
            const std::string key = "big" + std::to_string(i);
            store->SetString(key, std::string(16 * 1024, 'x'));
            store->SetInt("n" + std::to_string(i), i);
            // Drops the value of the round before, so at the end just "big299" should remain. In
            // the first round the key is "big-1", which does not exist, and the delete does
            // nothing.
            store->DeleteKey("big" + std::to_string(i - 1));
            int n = -1;
            // The game reads back what it wrote, saved or not.
            if (!store->HasKey(key) || !store->GetInt("n" + std::to_string(i), &n) || n != i ||
                store->HasKey("big" + std::to_string(i - 1)))
                _exit(6);
        }
        std::string error;
        rl.rlim_cur = RLIM_INFINITY;  // room again
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(5);
        store->SetInt("after", 1);
        // The process ends without closing the store, so Sync alone has to bring the waiting
        // values to the file, and its failure becomes exit code 8.
        _exit(store->Sync(&error) ? 0 : 8);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string err = ReadFile(errFile);
    // Any exit code, even a failing one, gets past this line; a death by signal does not. The code
    // itself is judged next.
    ASSERT_TRUE(WIFEXITED(status)) << "child died: " << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    // Folding the log back makes room now and then, so saving may stop and start again a
    // few times: each change is said once, and the last word is that saving works.
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << err;
    EXPECT_LE(lines.size(), 6u) << err;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The lines must alternate, starting with a failure: 0, 2 and 4 say that saving stopped
        // and why, 1, 3 and 5 that it works again. Two failures in a row would mean that the same
        // state was announced twice.
        if (i % 2 == 0) {
            EXPECT_NE(lines[i].find("could not "), std::string::npos) << lines[i];
            EXPECT_NE(lines[i].find("file size limit reached"), std::string::npos) << lines[i];
        } else {
            EXPECT_NE(lines[i].find("again"), std::string::npos) << lines[i];
        }
    }
    if (lines.size() < 6) {
        EXPECT_NE(lines.back().find("again"), std::string::npos) << err;
    }

    auto store = OpenOk();
    ASSERT_TRUE(store);
    EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
    int v = 0;
    EXPECT_TRUE(store->GetInt("before", &v) && v == 1);
    EXPECT_TRUE(store->GetInt("after", &v) && v == 1);
    // These small values were written among the refused ones, so each one missing here would be a
    // change that was accepted and then lost.
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(store->GetInt("n" + std::to_string(i), &v) && v == i) << i;
    EXPECT_TRUE(store->HasKey("big299"));
    EXPECT_FALSE(store->HasKey("big298"));
    EXPECT_TRUE(BrokenFiles(dir_).empty());
}

// A small volume of its own to fill; needs root (or the right to mount).
class FullDiskTest : public SqliteSettingsTest {
protected:
    void SetUp() override {
        SqliteSettingsTest::SetUp();
        vol_ = root_ / "vol";
        fs::create_directories(vol_);
        // A memory-backed volume of 1 MiB can be filled quickly without touching the machine's own
        // disk.
        mounted_ = mount("ambrel-test", vol_.c_str(), "tmpfs", 0, "size=1m") == 0;
        // A skip in SetUp keeps the test body from running, but TearDown still runs, which is why
        // mounted_ records whether there is something to unmount.
        if (!mounted_) GTEST_SKIP() << "cannot mount a small volume here: " << std::strerror(errno);
    }
    void TearDown() override {
        // Has to come before the base TearDown, since a mount point cannot be removed. The detach
        // flag takes the volume out of the tree even if something on it is still open.
        if (mounted_) umount2(vol_.c_str(), MNT_DETACH);
        SqliteSettingsTest::TearDown();
    }
    // Writes a file until the volume says it is full.
    void Fill() {
        const int fd = open((vol_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // A short write still counts as progress; the loop ends at the first call that writes
        // nothing, and errno is read before close can change it.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(fd);
    }
    fs::path vol_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, AFullDiskIsSaidAndSavingResumesOnceThereIsRoom) {
    const fs::path dir = vol_ / "data";
    testing::internal::CaptureStderr();
    {
        auto store = OpenOk(dir);
        ASSERT_TRUE(store);
        store->SetInt("coin", 5);
        Fill();
        // The assertions in Fill leave only Fill, so the test has to stop itself here.
        if (HasFatalFailure()) return;
        // Changing a value the file already holds needs no new room: the log is reused.
        for (int i = 0; i < 300; ++i) store->SetInt("coin", 100 + i);
        // New values do; they wait in memory and the game reads them back.
        for (int i = 0; i < 60; ++i) store->SetString("board" + std::to_string(i), std::string(3000, 'a' + i % 26));
        std::string text;
        // The last text is 59 % 26 = 7 letters past "a", so 3000 times "h", read back although the
        // volume is full.
        EXPECT_TRUE(store->GetString("board59", &text) && text == std::string(3000, 'a' + 59 % 26));
        int coin = 0;
        // The last of the 300 changes wrote 100 + 299 = 399.
        EXPECT_TRUE(store->GetInt("coin", &coin) && coin == 399) << coin;
        fs::remove(vol_ / "filler");
        // Room alone changes nothing by itself here; this write gives the store an occasion to
        // save what has been waiting, before the block ends and closes it.
        store->SetInt("coin", 1000);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // One line for the stop and one for the recovery, however many writes failed in between.
    ASSERT_EQ(Lines(err), 2) << err;
    EXPECT_NE(err.find("disk full"), std::string::npos) << err;
    // Cuts the first line off, so "again" must stand in the second.
    EXPECT_NE(err.substr(err.find('\n') + 1).find("again"), std::string::npos) << err;

    auto store = OpenOk(dir);
    ASSERT_TRUE(store);
    int coin = 0;
    EXPECT_TRUE(store->GetInt("coin", &coin) && coin == 1000) << coin;
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(store->HasKey("board" + std::to_string(i))) << i;
    EXPECT_EQ(IntegrityCheck(dir / "settings.db"), "ok");
}

TEST_F(SqliteSettingsTest, TheLogStaysSmallAndSyncEmptiesIt) {
    auto store = OpenOk();
    ASSERT_TRUE(store);
    const fs::path wal = dir_ / "settings.db-wal";
    uintmax_t largest = 0;
    // Far faster than any game saves: the writer folds the log back itself.
    for (int i = 0; i < 5000; ++i) {
        store->SetInt("coin", i);
        std::error_code ec;
        // When the size cannot be read this overload returns the largest possible number, so the
        // log has to exist after each write or the bound below fails.
        largest = std::max<uintmax_t>(largest, fs::file_size(wal, ec));
    }
    // Bounded: a few hundred pages on a quiet machine. Under heavy load the folding thread
    // lags and the writer's own fold-backs carry it (7.8 MB seen with a whole suite running
    // beside it), so the bar is what a log never folded back would pass: 5000 writes of a
    // page each, about 20 MB. It is not the quiet figure.
    EXPECT_LT(largest, 12u << 20) << "bytes";
    std::string error;
    EXPECT_TRUE(store->Sync(&error)) << error;
    // Expects a log that is present but empty: this overload of file_size throws if the file is
    // gone.
    EXPECT_EQ(fs::file_size(wal), 0u);
    int coin = 0;
    EXPECT_TRUE(store->GetInt("coin", &coin) && coin == 4999);
}

// ---------------------------------------------------------------- durability

struct Reported {
    bool isInt;
    // Kept as text for ints too, just as the writer printed it.
    std::string value;
};

// Runs the writer until killed; collects every write it reported as returned.
void RunAndKill(const fs::path& dir, const std::string& tag, std::chrono::microseconds delay,
                std::vector<std::pair<std::string, Reported>>* writes, const char* mode = nullptr) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // A null mode ends the argument list early, so the writer gets two arguments and writes
        // single values; "batch" becomes its third.
        execl(AMBREL_SETTINGS_WRITER, AMBREL_SETTINGS_WRITER, dir.c_str(), tag.c_str(), mode, nullptr);
        // Reached only when the program could not be started; the check for a kill below then
        // normally reports it.
        _exit(127);
    }
    close(fds[1]);
    std::this_thread::sleep_for(delay);
    // Nobody reads the pipe before this, so a fast writer may be waiting on a full one. The kill
    // ends that as well.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Lines already in the pipe were written before the kill.
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // A writer that ended by itself, for instance because it could not open the store, would make
    // the test pass without testing a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own, status " << status;

    size_t pos = 0;
    while (true) {
        const size_t end = data.find('\n', pos);
        if (end == std::string::npos) break;  // a line cut by the kill tells nothing
        const std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        // In "i r0.n4 13" the key starts at index 2 and the next blank is at 7, which gives
        // "r0.n4" and "13". The value takes the rest of the line, blanks included. A batch line
        // splits the same way, with the tag as key and the batch number as value.
        const size_t sp = line.find(' ', 2);
        ASSERT_TRUE(line.size() > 2 && sp != std::string::npos) << line;
        writes->push_back({line.substr(2, sp - 2), {line[0] == 'i', line.substr(sp + 1)}});
    }
}

// Kills a writer thirty times on the same folder. After each kill, all writes reported so far,
// from earlier rounds too, must read back, and the store must open without a word and without
// moving anything aside.
TEST_F(SqliteSettingsTest, WritesThatReturnedSurviveAKill) {
    std::random_device rd;
    // Shown in the trace of a failure, so the same delays can be tried again, though the exact
    // moment of a kill still varies.
    const unsigned seed = rd();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Some kills land while the writer is still opening the store.
    std::uniform_int_distribution<int> delayUs(0, 120000);

    std::map<std::string, Reported> expected;  // last reported write per key
    size_t total = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string tag = "r" + std::to_string(round);
        std::vector<std::pair<std::string, Reported>> writes;
        // The first three rounds kill after 0, 1 and 2 ms to hit the start-up; the others wait up
        // to 120 ms.
        RunAndKill(dir_, tag, std::chrono::microseconds(round < 3 ? round * 1000 : delayUs(rng)), &writes);
        if (HasFatalFailure()) return;
        total += writes.size();
        // Tags differ between rounds, so the map grows; within a round a later report of the same
        // key, as with ".flip", replaces the earlier one.
        for (auto& [key, rep] : writes) expected[key] = rep;

        if (fs::exists(DbPath())) {  // an early kill may land before the file exists
            EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
        }
        testing::internal::CaptureStderr();
        auto store = OpenOk();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a killed writer left a store that looks broken";
        ASSERT_TRUE(store);
        for (const auto& [key, rep] : expected) {
            const bool flip = key.ends_with(".flip");
            int i = 0;
            std::string s;
            std::string got = "<missing>";
            if (store->GetInt(key, &i))
                got = "i " + std::to_string(i);
            else if (store->GetString(key, &s))
                got = "s " + s;
            const std::string want = (rep.isInt ? "i " : "s ") + rep.value;
            // The flip key is rewritten on each pass, so one unreported write may show. If the
            // last report was "odd 7", the number is 7 and the only other accepted value is the
            // int 8; after an int 8 it is the text "odd 9". Anything else is a lost or mixed-up
            // write.
            if (flip && got != want) {
                // The write after the last reported one may have landed before the kill.
                const int n = rep.isInt ? std::stoi(rep.value) : std::stoi(rep.value.substr(4));
                const std::string next =
                    (n + 1) % 2 == 0 ? "i " + std::to_string(n + 1) : "s odd " + std::to_string(n + 1);
                EXPECT_EQ(got, next) << key << " (last reported " << want << ")";
            } else {
                EXPECT_EQ(got, want) << key;
            }
        }
        EXPECT_TRUE(BrokenFiles(dir_).empty());
    }
    EXPECT_GT(total, 100u) << "the writer hardly wrote anything before the kills";
}

// Nine keys carry the same number in each batch, so a batch cut in two would show as different
// numbers side by side.
TEST_F(SqliteSettingsTest, ABatchIsWholeAfterAKill) {
    // Has to equal the writer's constant: a smaller number here would leave keys unchecked, a
    // larger one would look for keys that are not written.
    constexpr int kBatchKeys = 8;  // as the writer writes them
    std::random_device rd;
    const unsigned seed = rd();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 80000);

    std::map<std::string, int> lastReported;  // per round's tag; -1: no batch returned
    int batches = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string tag = "r" + std::to_string(round);
        std::vector<std::pair<std::string, Reported>> writes;
        RunAndKill(dir_, tag, std::chrono::microseconds(delayUs(rng)), &writes, "batch");
        if (HasFatalFailure()) return;
        // Batches count from 0, so -1 fits the rule below: with nothing reported, either no batch
        // is there or batch 0 is.
        lastReported[tag] = writes.empty() ? -1 : std::stoi(writes.back().second.value);
        batches += static_cast<int>(writes.size());

        auto store = OpenOk();
        ASSERT_TRUE(store);
        for (const auto& [t, last] : lastReported) {
            std::vector<std::string> got;
            for (int k = 0; k < kBatchKeys; ++k) {
                int v = 0;
                got.push_back(store->GetInt(t + ".b" + std::to_string(k), &v) ? std::to_string(v) : "<missing>");
            }
            std::string text;
            // Cuts off "text ", five characters, so "text 12" compares as "12" with the ints.
            got.push_back(store->GetString(t + ".bt", &text) ? text.substr(5) : "<missing>");
            const std::string first = got.front();
            for (const std::string& g : got) EXPECT_EQ(g, first) << t << ": a batch was split by the kill";
            // The batch after the last reported one may have committed before the kill.
            const std::string reported = last < 0 ? "<missing>" : std::to_string(last);
            EXPECT_TRUE(first == reported || first == std::to_string(last + 1))
                << t << ": " << first << " after " << reported;
        }
    }
    EXPECT_GT(batches, 50) << "the writer hardly wrote anything before the kills";
}

TEST_F(SqliteSettingsTest, BatchesApplyInOrderAndSurviveReopen) {
    {
        auto store = OpenOk();
        ASSERT_TRUE(store);
        store->SetInt("gone", 4);
        // An entry holds the key, whether it is a text, the int, the text, and whether it deletes
        // the key. "coin" appears twice on purpose, to show that the order within a batch counts.
        store->WriteBatch({{"coin", false, 5, {}, false},
                           {"HexGridString", true, 0, "0,1;'; DROP TABLE kv; --", false},
                           {"coin", false, 6, {}, false},
                           {"gone", false, 0, {}, true},
                           {"undo", false, 2, {}, false}});
    }
    auto store = OpenOk();
    ASSERT_TRUE(store);
    int i = 0;
    std::string s;
    EXPECT_TRUE(store->GetInt("coin", &i) && i == 6) << i;  // the later write wins
    EXPECT_TRUE(store->GetString("HexGridString", &s) && s == "0,1;'; DROP TABLE kv; --") << s;
    EXPECT_TRUE(store->GetInt("undo", &i) && i == 2);
    EXPECT_FALSE(store->HasKey("gone"));
}

// Reads a value straight from the file, as the next launch would find it.
std::string InFile(const fs::path& db, const std::string& key) {
    sqlite3* h = nullptr;
    std::string out = "<missing>";
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Expects the unused one of the two columns to be null. An int comes back as its decimal
        // text, so callers compare strings for both types.
        if (sqlite3_prepare_v2(h, "SELECT coalesce(ival, sval) FROM kv WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            // With -1 the key ends at its first zero byte, so this helper does not suit keys that
            // contain one.
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

struct Refusal {
    const char* what;
    // SQL that makes the database itself refuse certain writes, so the failure happens in the
    // middle of a transaction.
    const char* trigger;
    bool laterWritesLand;  // writes to other keys still save
};

// The refused values stay readable in memory while the file keeps its old state as a whole, and
// Sync reports the failure instead of hiding it.
TEST_F(SqliteSettingsTest, AWriteTheStoreRefusesIsKeptSaidOnceAndFailsTheQuit) {
    const Refusal cases[] = {
        {"one key refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         true},
        {"every update refused",
         "CREATE TRIGGER refuse BEFORE UPDATE ON kv BEGIN SELECT RAISE(ABORT, 'no updates'); END", false},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        {
            auto store = OpenOk();
            ASSERT_TRUE(store);
            store->SetInt("coin", 1);
        }
        // Added while no store is open; the next open has to accept a table with a trigger on it,
        // or the test would end up on a fresh store without one.
        RawExec(DbPath(), c.trigger);
        auto store = OpenOk();
        ASSERT_TRUE(store);
        testing::internal::CaptureStderr();
        // In the first case the third entry is refused, so the two before it have to be undone and
        // the one after it must not land. In the second case "coin" already exists, so writing it
        // is the refused update.
        store->WriteBatch({{"coin", false, 2, {}, false},
                           {"undo", true, 0, "x", false},
                           {"refused", false, 1, {}, false},
                           {"after", false, 3, {}, false}});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find("could not save"), std::string::npos) << err;
        // The batch is whole or absent in the file, and the game reads what it wrote.
        EXPECT_EQ(InFile(DbPath(), "coin"), "1");
        EXPECT_EQ(InFile(DbPath(), "after"), "<missing>");
        int coin = 0, after = 0;
        EXPECT_TRUE(store->GetInt("coin", &coin) && coin == 2) << coin;
        EXPECT_TRUE(store->GetInt("after", &after) && after == 3);

        // The store is not left inside the failed transaction, and says nothing more.
        testing::internal::CaptureStderr();
        // Sent while the first batch is still waiting. With one key refused, "later" must reach
        // the file; with every update refused, "coin" fails again and "later" stays out with it.
        store->WriteBatch({{"coin", false, 7, {}, false}, {"later", false, 1, {}, false}});
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 0) << err;
        EXPECT_EQ(InFile(DbPath(), "later"), c.laterWritesLand ? "1" : "<missing>");
        EXPECT_TRUE(store->GetInt("coin", &coin) && coin == 7) << coin;
        // Quitting: what could not be saved is said, and the run fails.
        std::string error;
        EXPECT_FALSE(store->Sync(&error));
        EXPECT_NE(error.find("could not be saved"), std::string::npos) << error;
        // Closing may print once more about what was not saved; the text is caught to keep the
        // test output quiet and is not checked.
        testing::internal::CaptureStderr();
        store.reset();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
    }
}

}  // namespace

namespace {

struct LostFile {
    const char* what;
    std::function<void(const fs::path& db)> lose;
    bool keptAside;  // the file found in its place is moved aside, not written over
};

// Unlike BrokenFiles this leaves out the log companions, so the size of the result is the number
// of stores moved aside. The order is whatever the directory gives.
std::vector<fs::path> FilesStarting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (const std::string name = e.path().filename().string();
            name.rfind(prefix, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
            out.push_back(e.path());
    return out;
}

// Takes the file away or spoils it under an open store. The next write has to notice, say so in
// one line and put down everything the store knows, not just the new value.
TEST_F(SqliteSettingsTest, AFileLostWhileTheGameRunsIsWrittenAnewAtTheNextWrite) {
    const LostFile cases[] = {
        {"deleted", [](const fs::path& db) { fs::remove(db); }, false},
        {"its folder deleted", [](const fs::path& db) { fs::remove_all(db.parent_path()); }, false},
        {"replaced",
         [](const fs::path& db) {
             // The other database is finished under its own name and then renamed into place, so
             // the path leads to a different file while the open store still holds the old one.
             const fs::path other = db.string() + ".other";
             RawExec(other, "CREATE TABLE t(x); INSERT INTO t VALUES(1)");
             fs::rename(other, db);
         },
         true},
        {"cut short", [](const fs::path& db) { fs::resize_file(db, 100); }, true},
        {"emptied", [](const fs::path& db) { fs::resize_file(db, 0); }, true},
    };
    for (const LostFile& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        auto store = OpenOk();
        ASSERT_TRUE(store);
        store->SetInt("coin", 120);
        store->WriteBatch({{"HexGridString", true, 0, "0,1,0", false}, {"LastScore", false, 300, {}, false}});
        store->SetInt("gone", 1);
        // A key written and deleted again before the loss; writing everything anew must not bring
        // it back.
        store->DeleteKey("gone");
        std::string error;
        ASSERT_TRUE(store->Sync(&error)) << error;  // folded into the file itself
        c.lose(DbPath());

        testing::internal::CaptureStderr();
        store->SetInt("best_score", 900);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find("while the game ran"), std::string::npos) << err;
        // A second write after the recovery shows that the store goes on with the new file.
        store->SetInt("coin", 121);
        EXPECT_TRUE(store->Sync(&error)) << error;
        store.reset();

        EXPECT_EQ(IntegrityCheck(DbPath()), "ok");
        EXPECT_EQ(InFile(DbPath(), "coin"), "121");
        // This text and "LastScore" were not written again after the loss, so their presence shows
        // that the file was rebuilt from what the store still knew.
        EXPECT_EQ(InFile(DbPath(), "HexGridString"), "0,1,0");
        EXPECT_EQ(InFile(DbPath(), "LastScore"), "300");
        EXPECT_EQ(InFile(DbPath(), "best_score"), "900");
        EXPECT_EQ(InFile(DbPath(), "gone"), "<missing>");
        // A deleted file leaves nothing to keep, so no broken file may appear; a replaced, cut or
        // emptied one must be set aside exactly once.
        EXPECT_EQ(FilesStarting(dir_, "settings.db.broken-").size(), c.keptAside ? 1u : 0u);
    }
}

}  // namespace
