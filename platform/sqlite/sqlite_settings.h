// Settings store on one SQLite file (<dataDir>/settings.db), every write committed before
// it returns. Game code never sees this header's library: it talks to eng::SettingsBackend.
//
// A commit is a write into the log (WAL) without waiting for the disk, so it costs the frame
// a few microseconds and survives a killed process. A thread of the store's own folds the
// log into the file and syncs it a moment after each burst of writes, which keeps the log
// small and bounds what a power cut could take; Sync() does it at once (pause, quit).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"

// Opaque library handles, so that no sqlite header leaks to the game.
struct sqlite3;
struct sqlite3_stmt;

namespace plat {

class SqliteSettings final : public eng::SettingsBackend {
public:
    // Opens <dataDir>/settings.db, creating missing folders (like mkdir -p) and the file.
    // A file that is not a usable store is moved aside (settings.db.broken-<time>) with one
    // line on stderr, and a fresh store is started. Returns nullptr and sets *error (when
    // given) to one line when the store cannot be opened for writing.
    static std::unique_ptr<SqliteSettings> Open(const std::string& dataDir, std::string* error);
    ~SqliteSettings() override;

    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    bool GetInt(const std::string& key, int* out) override;
    bool GetString(const std::string& key, std::string* out) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void WriteBatch(const std::vector<eng::SettingsWrite>& writes) override;

    // Saves what a failing disk held back, folds the log into the file and syncs it. False,
    // with one line in *error (when given), when some written values are still not saved.
    bool Sync(std::string* error);

    // Full path of the database file.
    const std::string& Path() const { return path_; }

private:
    enum class Attempt { Ok, Broken, Failed };

    SqliteSettings() = default;
    // One try at opening path_ as a usable store; *why says what went wrong.
    Attempt Connect(std::string* why);
    void Disconnect();
    // Checks the kv table and prepares the statements on it; returns an SQLite code.
    int CheckLayout(std::string* why);
    // Binds and steps the statement of one write; returns an SQLite code, reports nothing.
    int Apply(const eng::SettingsWrite& write);
    // Steps a statement without bindings (BEGIN, COMMIT, ROLLBACK) to its end.
    int Step(sqlite3_stmt* stmt);
    // Runs the writes as one transaction (a lone write is its own); on failure *failedKey
    // and *why say what went wrong.
    int Commit(const std::vector<eng::SettingsWrite>& writes, std::string* failedKey, std::string* why);
    // A write held back by a failing disk, or nullptr.
    const eng::SettingsWrite* Pending(const std::string& key) const;
    void Report(const std::string& line);
    void ReportRuntimeError(const char* what, const std::string& key, int rc);
    // Keeps writes the store could not save, for reads and for the next try; says so once.
    void Hold(const std::vector<eng::SettingsWrite>& writes, const std::string& line);
    // The file's identity and size as this store last left it.
    void RememberFile();
    // Whether the file is still the one this store writes (not deleted, replaced or cut
    // short by someone else); when not, sets lost_ and what happened.
    void CheckFile();
    // Starts a fresh file in place of a lost one, moving a foreign or damaged one aside, and
    // hands everything the store holds to the next write. False while no fresh file opens.
    bool Rebuild();
    // Everything the file holds, read once at open and kept in step with every commit.
    void LoadSaved();
    void Remember(const std::vector<eng::SettingsWrite>& writes);
    static int OnCommit(void* self, sqlite3* db, const char* name, int frames);
    // After a commit: folds the log back here when the thread cannot keep up (or is missing).
    void KeepLogSmall();

    class Checkpointer;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    bool ready_ = false;  // opened and checked: closing may fold the log in
    int reports_ = 0;
    // Writes a full or failing disk refused, newest per key: reads see them, and every later
    // write (and Sync) tries them again first, so saving resumes once there is room.
    std::map<std::string, eng::SettingsWrite> pending_;
    bool failing_ = false;
    std::string failedWhy_;  // why the values held back could not be saved
    // Every value the file holds, as this store committed them: what a lost file is
    // written anew from.
    std::map<std::string, eng::SettingsWrite> saved_;
    uint64_t fileDev_ = 0, fileIno_ = 0;
    int64_t fileSize_ = 0;
    // The file was lost (deleted, replaced, cut short, damaged): what happened, until a
    // fresh one holds everything again.
    bool lost_ = false;
    std::string lostHow_;
    bool lostMoveAside_ = false;  // the file now there is not ours: keep it aside
    bool rebuilt_ = false;        // within the write that started a fresh file
    int logPages_ = 0;            // pages in the log after the last commit
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace plat
