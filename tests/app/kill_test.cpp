// A bot game in a child process, killed with SIGKILL at random moments, over and over on
// the same data folder. After every kill the next launch must resume the game paused under
// the welcome-back popup, with the board, next group and score of one of the last two
// moments the game was at rest: never a board of one move beside the group or score of
// another. A kill between a launch and its rest keeps the move: the resumed game runs its
// chain and comes to rest with the board and score that move led to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sqlite/sqlite_settings.h"

namespace {

namespace fs = std::filesystem;

// One moment of rest: the board, the score and (when a later launch told it) the group.
struct Rest {
    std::string board, group;
    int score = 0;
};

std::string EmptyBoard() {
    std::string s;
    for (int y = 0; y < 16; ++y) s += (y ? ";" : "") + std::string("0,0,0,0,0,0,0");
    return s;
}

std::string Field(const std::string& line, const std::string& key) {
    std::string k = "\"" + key + "\":";
    size_t p = line.find(k);
    if (p == std::string::npos) return "";
    p += k.size();
    if (line[p] == '"') {
        size_t e = line.find('"', p + 1);
        return line.substr(p + 1, e - p - 1);
    }
    if (line[p] == '[') {
        int depth = 0;
        size_t e = p;
        for (; e < line.size(); ++e) {
            depth += line[e] == '[' ? 1 : line[e] == ']' ? -1 : 0;
            if (depth == 0) break;
        }
        return line.substr(p, e - p + 1);
    }
    size_t e = line.find_first_of(",}", p);
    return line.substr(p, e - p);
}

// The numbers of a move's "group" field ([[c,r,n],...]) as a group text ("2,5,1").
std::string GroupNumbers(const std::string& group) {
    std::string out;
    std::vector<int> v;
    int n = 0;
    bool in = false;
    int depth = 0, index = 0;
    for (char c : group) {
        if (c == '[') {
            ++depth;
            index = 0;
            continue;
        }
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            in = true;
            continue;
        }
        if (in) {
            if (depth == 2 && index == 2) out += (out.empty() ? "" : ",") + std::to_string(n);
            ++index;
            n = 0;
            in = false;
        }
        if (c == ']') --depth;
    }
    return out;
}

// Runs the game with the arguments; returns its pid (stdout to the file when given).
pid_t Launch(const std::vector<std::string>& args, const std::string& out) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        int nul = open("/dev/null", O_WRONLY);
        dup2(nul, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The moments at rest of a round: where it began, then after every move or power-up the
// record wrote; a move's group is the group of the moment before it. A step that begins
// elsewhere than the last one ended (after a revive's sweep, or in a new game) begins at
// one more such moment.
std::vector<Rest> Rests(const std::string& record, const Rest& start, int* moves) {
    std::vector<Rest> rests{start};
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.back() != '}') continue;            // cut by the kill
        if (line.find("\"after\":") == std::string::npos) continue;  // the header: no moment at rest
        const Rest before{Field(line, "before"), "", std::atoi(Field(line, "scoreBefore").c_str())};
        if (before.board != rests.back().board || before.score != rests.back().score) rests.push_back(before);
        if (line.find("\"move\":") != std::string::npos && line.find("\"group\":") != std::string::npos) {
            rests.back().group = GroupNumbers(Field(line, "group"));
            ++*moves;
        }
        rests.push_back({Field(line, "after"), "", std::atoi(Field(line, "scoreAfter").c_str())});
    }
    return rests;
}

// The board text with the numbers of a move's "group" field set in their cells.
std::string WithTiles(const std::string& board, const std::string& group) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(board);
    for (std::string row; std::getline(in, row, ';');) {
        std::vector<std::string> cells;
        std::stringstream r(row);
        for (std::string cell; std::getline(r, cell, ',');) cells.push_back(cell);
        rows.push_back(cells);
    }
    std::vector<int> v;
    int n = 0;
    bool in_number = false;
    for (char c : group) {
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            in_number = true;
            continue;
        }
        if (in_number) v.push_back(n);
        n = 0;
        in_number = false;
    }
    for (size_t k = 0; k + 2 < v.size(); k += 3)
        if (static_cast<size_t>(v[k + 1]) < rows.size() && static_cast<size_t>(v[k]) < rows[v[k + 1]].size())
            rows[v[k + 1]][v[k]] = std::to_string(v[k + 2]);
    std::string out;
    for (size_t y = 0; y < rows.size(); ++y) {
        if (y) out += ';';
        for (size_t x = 0; x < rows[y].size(); ++x) out += (x ? "," : "") + rows[y][x];
    }
    return out;
}

// The moment a record's move came to rest at, for the move whose landed tiles make the
// board and whose score before is the score given: where a launch stored as it was let go
// leads.
bool RestAfterLaunch(const std::string& record, const std::string& landed, int scoreBefore, Rest* out) {
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.back() != '}' || Field(line, "kind") != "move") continue;
        if (std::atoi(Field(line, "scoreBefore").c_str()) != scoreBefore) continue;
        if (WithTiles(Field(line, "before"), Field(line, "group")) != landed) continue;
        *out = {Field(line, "after"), "", std::atoi(Field(line, "scoreAfter").c_str())};
        return true;
    }
    return false;
}

struct Stored {
    int state = -1, lastScore = -1;
    bool revived = false, chainPending = false;
    std::string board, group;
};

Stored Read(const std::string& dir) {
    Stored s;
    std::string err;
    auto store = plat::SqliteSettings::Open(dir, &err);
    if (!store) return s;
    store->GetInt("GameState", &s.state);
    store->GetInt("LastScore", &s.lastScore);
    store->GetString("HexGridString", &s.board);
    store->GetString("HexGroupString", &s.group);
    int revive = 0;
    s.revived = store->GetInt("ReviveRequested", &revive) && revive == 1;
    s.chainPending = store->HasKey("ChainPending");
    return s;
}

// What the killed rounds went through, from their records and stores.
struct Coverage {
    std::map<std::string, int> uses;  // rounds whose record holds such a power-up line
    int revived = 0;                  // rounds that left a revived game to resume
    int launches = 0;                 // rounds killed between a launch and its rest
    int rounds = 0;                   // rounds run
};

// Where every round that finds no game to resume begins: a game the bot starts on an empty
// board, or a stored one it resumes.
struct KillPlan {
    std::string name;
    int rounds = 30;
    // Writes the game a round begins from into an empty folder (none: the bot starts one).
    std::function<void(const std::string& dir)> seedFolder;
    Rest seeded;  // the moment at rest that folder holds
    // Changes the folder before each round as a quit may leave it (none: nothing).
    std::function<void(const std::string& dir)> beforeRound;
    // Kills land between these many times a short game's wall time.
    double earlyFactor = 1.0 / 3, lateFactor = 4;
    std::vector<std::string> probe;  // the short game's arguments after the binary
    // More rounds, up to maxRounds, until the rounds so far have met this.
    std::function<bool(const Coverage&)> until;
    int maxRounds = 0;
};

void KillRounds(const KillPlan& plan, Coverage* coverage) {
    const fs::path root = fs::temp_directory_path() / ("ambrel_kill_" + plan.name + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string dir = (root / "d").string();
    std::mt19937 rnd(20261223);
    // Kills land from the start-up to a few moves in (or across the seeded game), however
    // fast this machine (and this build: a sanitizer build starts several times slower)
    // runs the game: the range is measured on a short game first.
    const std::string probe = (root / "probe").string();
    if (plan.seedFolder) plan.seedFolder(probe);
    auto t0 = std::chrono::steady_clock::now();
    int probeStatus = 0;
    std::vector<std::string> probeArgs{AMBREL_BIN, "--headless", "--data-dir", probe};
    probeArgs.insert(probeArgs.end(), plan.probe.begin(), plan.probe.end());
    waitpid(Launch(probeArgs, ""), &probeStatus, 0);
    int shortGameMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    fs::remove_all(probe);
    std::uniform_int_distribution<int> delayMs(std::max(10, static_cast<int>(shortGameMs * plan.earlyFactor)),
                                               std::max(120, static_cast<int>(shortGameMs * plan.lateFactor)));

    const std::string before = (root / "before").string();  // the folder as a round begins
    Rest known{EmptyBoard(), "", 0};                        // what the folder holds at rest before a round
    bool fresh = true;                                      // no game in the folder: one begins
    int resumed = 0, launchKills = 0;
    int rounds = plan.rounds;
    for (int round = 0; round < rounds; ++round) {
        if (round == rounds - 1 && plan.until && coverage && !plan.until(*coverage) && rounds < plan.maxRounds)
            ++rounds;
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string record = (root / ("r" + std::to_string(round) + ".jsonl")).string();
        const std::string seed = std::to_string(round + 1);
        if (fresh && plan.seedFolder) {
            fs::remove_all(dir);
            plan.seedFolder(dir);
        }
        if (plan.beforeRound && fs::exists(dir)) plan.beforeRound(dir);
        fs::remove_all(before);
        if (fs::exists(dir)) fs::copy(dir, before, fs::copy_options::recursive);
        pid_t pid = Launch(
            {AMBREL_BIN, "--headless", "--autoplay", "100000", "--seed", seed, "--data-dir", dir, "--record", record},
            "");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rnd)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const Rest start = !fresh ? known : plan.seedFolder ? plan.seeded : Rest{EmptyBoard(), "", 0};
        int moves = 0;
        const std::vector<Rest> rests = Rests(record, start, &moves);
        if (coverage) {
            std::ifstream in(record);
            std::set<std::string> kinds;
            for (std::string line; std::getline(in, line);)
                if (line.back() == '}' && line.find("\"powerup\":") != std::string::npos)
                    kinds.insert(Field(line, "powerup"));
            for (const auto& k : kinds) ++coverage->uses[k];
        }

        Stored s = Read(dir);
        if (s.state == 3 || s.state == 0 || s.state == -1) {
            // Killed after a game over or before play began: nothing to resume.
            fresh = true;
            continue;
        }
        if (coverage && s.revived) ++coverage->revived;
        ASSERT_TRUE(s.state == 1 || s.state == 2) << s.state;
        // The bot's game is the same on every run from the same folder and seed: what a
        // kill cut short is had by playing the round again without one.
        const auto playAgain = [&](std::vector<Rest>* replayed, std::string* againRecord) {
            const std::string again = (root / "again").string();
            *againRecord = (root / "again.jsonl").string();
            fs::remove_all(again);
            fs::remove(*againRecord);
            if (fs::exists(before)) fs::copy(before, again, fs::copy_options::recursive);
            int againStatus = 0;
            waitpid(Launch({AMBREL_BIN, "--headless", "--autoplay", std::to_string(moves + 2), "--seed", seed,
                            "--data-dir", again, "--record", *againRecord},
                           ""),
                    &againStatus, 0);
            int replayedMoves = 0;
            *replayed = Rests(*againRecord, start, &replayedMoves);
            ASSERT_GT(replayed->size(), rests.size()) << "the round played again did not get past the kill";
            for (size_t k = 0; k < rests.size(); ++k)
                ASSERT_TRUE((*replayed)[k].board == rests[k].board && (*replayed)[k].score == rests[k].score)
                    << "the round played again differs at step " << k;
        };
        const std::string summary = (root / "summary.json").string();
        int status2 = 0;
        if (s.chainPending) {
            // Killed between a launch and its rest: the store holds the launch, its tiles
            // landed, no group yet and the score before its chain. Its record line (written
            // as the chain ends) may be there already; else the round played again has it.
            ++launchKills;
            if (coverage) ++coverage->launches;
            EXPECT_EQ(s.group, "") << "no group is on offer while a launch's chain is to run";
            Rest after;
            bool found = RestAfterLaunch(record, s.board, s.lastScore, &after);
            if (!found) {
                std::vector<Rest> replayed;
                std::string againRecord;
                playAgain(&replayed, &againRecord);
                if (::testing::Test::HasFatalFailure()) return;
                found = RestAfterLaunch(againRecord, s.board, s.lastScore, &after);
            }
            ASSERT_TRUE(found) << "the stored launch " << s.board << " at score " << s.lastScore
                               << " is no move of the game";
            // The next launch resumes it, paused under the welcome-back popup, with the chain
            // run: the board after the move, not before it.
            waitpid(Launch({AMBREL_BIN, "--headless", "--autoplay", "0", "--data-dir", dir}, summary), &status2, 0);
            ASSERT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0);
            std::ifstream sj(summary);
            std::string line;
            std::getline(sj, line);
            EXPECT_EQ(Field(line, "state"), "Pause") << line;
            EXPECT_EQ(Field(line, "board"), after.board) << "the resumed chain ends where the move did";
            EXPECT_EQ(std::atoi(Field(line, "score").c_str()), after.score);
            Stored rested = Read(dir);
            EXPECT_EQ(rested.state, 2);
            EXPECT_FALSE(rested.chainPending) << line;
            EXPECT_EQ(rested.board, after.board) << "and is stored at that rest";
            EXPECT_EQ(rested.lastScore, after.score);
            EXPECT_NE(rested.group, "") << "with the next group";
            known = {rested.board, rested.group, rested.lastScore};
            fresh = false;
            ++resumed;
            continue;
        }
        // One of the last two moments at rest, whole.
        bool matched = false;
        for (size_t k = rests.size() >= 2 ? rests.size() - 2 : 0; k < rests.size(); ++k) {
            const Rest& r = rests[k];
            // Unknown for the last one; none stored for a moment whose group is still to come
            // (a revive's sweep).
            bool groupOk = r.group.empty() || s.group.empty() || r.group == s.group;
            if (r.board == s.board && r.score == s.lastScore && groupOk) matched = true;
        }
        if (!matched) {
            // The store commits as the board comes to rest, the record's line once its
            // recorder sees the step end; a kill between the two leaves the store one step
            // past the record.
            std::vector<Rest> replayed;
            std::string againRecord;
            playAgain(&replayed, &againRecord);
            if (::testing::Test::HasFatalFailure()) return;
            const Rest& next = replayed[rests.size()];
            matched = next.board == s.board && next.score == s.lastScore &&
                      (next.group.empty() || s.group.empty() || next.group == s.group);
        }
        EXPECT_TRUE(matched) << "stored board " << s.board << " group " << s.group << " score " << s.lastScore
                             << "\nlast at rest: " << rests.back().board << " score " << rests.back().score;

        // The next launch resumes it, paused, under the welcome-back popup.
        pid_t check = Launch({AMBREL_BIN, "--headless", "--autoplay", "0", "--data-dir", dir}, summary);
        waitpid(check, &status2, 0);
        ASSERT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0);
        std::ifstream sj(summary);
        std::string line;
        std::getline(sj, line);
        EXPECT_EQ(Field(line, "state"), "Pause") << line;
        EXPECT_EQ(Field(line, "board"), s.board);
        EXPECT_EQ(std::atoi(Field(line, "score").c_str()), s.lastScore);
        Stored after = Read(dir);
        EXPECT_EQ(after.state, 2);
        // A game stored before its first group, or on its game-over screen, has none to compare.
        if (!s.group.empty()) {
            EXPECT_EQ(after.group, s.group) << "the resumed group is the stored one";
        }
        known = {s.board, s.group, s.lastScore};
        fresh = false;
        ++resumed;
    }
    std::printf("%s: %d of %d kills resumed a game, %d of them between a launch and its rest\n", plan.name.c_str(),
                resumed, rounds, launchKills);
    if (coverage) coverage->rounds = rounds;
    EXPECT_GE(resumed, rounds / 2) << "most kills should land in a game";
    fs::remove_all(root);
}

TEST(Kill, EveryKillResumesAMomentAtRestOrTheLaunchItCutShort) {
    Coverage covered;
    KillRounds({"new",
                30,
                nullptr,
                {},
                nullptr,
                1.0 / 3,
                4,
                {"--autoplay", "3", "--seed", "1"},
                [](const Coverage& c) { return c.launches > 0; },
                60},
               &covered);
    EXPECT_GT(covered.launches, 0) << "no kill landed between a launch and its rest";
}

// A full board of numbers that merge with nothing.
std::string FullBoard() {
    std::string s;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int n = (x + y) % 2 ? 1 + (x + y / 2) % 4 : 0;
            s += (x ? "," : "") + std::to_string(n);
        }
        if (y < 15) s += ";";
    }
    return s;
}

// A game left on its game-over screen with a full board, no coins (the free videos pay),
// undos and a score that
// fills the surprise box and earns the revive: the bot resumes it and revives it at once,
// and the rows the sweep leaves soon have it use every power-up.
void SeedGameToRevive(const std::string& dir) {
    std::string err;
    auto store = plat::SqliteSettings::Open(dir, &err);
    ASSERT_TRUE(store) << err;
    for (const auto& [key, value] : std::vector<std::pair<std::string, int>>{{"GameState", 1},
                                                                             {"LastScore", 5000},
                                                                             {"best_score", 100},
                                                                             {"BestScore24", 100},
                                                                             {"coin", 0},
                                                                             {"undo", 2},
                                                                             {"TipStatus", 3},
                                                                             {"purchasedStarterPack", 1},
                                                                             {"GameCount", 3}})
        store->SetInt(key, value);
    store->SetString("HexGridString", FullBoard());
    store->SetString("HexGroupString", "");
}

// A hammer price kept from a quit, at the ceiling: after its one free video the hammer is
// out of reach, so the bot replaces the group too.
void PriceTheHammerOut(const std::string& dir) {
    std::string err;
    auto store = plat::SqliteSettings::Open(dir, &err);
    ASSERT_TRUE(store) << err;
    store->SetInt("HammerPrice", 999'999'999);
}

// The rounds follow one seeded game through its power-ups, its revive and its end; a game
// over seeds the next. AMBREL_KILL_ROUNDS asks for a longer run by hand.
TEST(Kill, EveryKillAmongPowerUpsAndARevivedGameResumesAMomentAtRest) {
    const char* asked = std::getenv("AMBREL_KILL_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 12;
    Coverage covered;
    const auto everyKind = [](const Coverage& c) {
        for (const char* kind : {"hammer", "replace", "undo", "surpriseBox"})
            if (!c.uses.count(kind)) return false;
        return c.revived > 0;
    };
    KillRounds({"powerups",
                rounds,
                SeedGameToRevive,
                {FullBoard(), "", 5000},
                PriceTheHammerOut,
                0.05,
                0.8,
                {"--autoplay", "100000", "--seed", "1"},
                everyKind,
                std::max(rounds, 60)},
               &covered);
    std::printf("rounds %d: hammer %d, replace %d, undo %d, surprise box %d, revived game %d\n", covered.rounds,
                covered.uses["hammer"], covered.uses["replace"], covered.uses["undo"], covered.uses["surpriseBox"],
                covered.revived);
    for (const char* kind : {"hammer", "replace", "undo", "surpriseBox"})
        EXPECT_GT(covered.uses[kind], 0) << "no round used the " << kind;
    EXPECT_GT(covered.revived, 0) << "no round left a revived game";
}

// Runs the game to its end; its exit status, and its stdout in *out.
int RunToEnd(const std::vector<std::string>& args, const std::string& outFile, std::string* out) {
    int status = 0;
    waitpid(Launch(args, outFile), &status, 0);
    std::ifstream in(outFile);
    std::getline(in, *out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The record of the game a kill cut between a launch and its rest replays as it was made,
// and so does the record of the game resumed from it (on the store as the kill left it).
TEST(Kill, TheRecordsOfAGameKilledDuringAChainAndOfItsResumeReplayIdentically) {
    const fs::path root = fs::temp_directory_path() / ("ambrel_kill_replay_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string dir = (root / "d").string(), kept = (root / "kept").string();
    const std::string killed = (root / "killed.jsonl").string(), resumed = (root / "resumed.jsonl").string();
    std::mt19937 rnd(7);
    std::uniform_int_distribution<int> delayMs(10, 400);
    bool pending = false;
    for (int attempt = 0; attempt < 60 && !pending; ++attempt) {
        fs::remove_all(dir);
        fs::remove(killed);
        pid_t pid = Launch(
            {AMBREL_BIN, "--headless", "--autoplay", "100000", "--seed", "3", "--data-dir", dir, "--record", killed},
            "");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rnd)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pending = Read(dir).chainPending && Read(dir).state == 1;
    }
    ASSERT_TRUE(pending) << "no kill landed between a launch and its rest";
    fs::copy(dir, kept, fs::copy_options::recursive);
    fs::remove(fs::path(kept) / "ambrel.lock");

    const std::string out = (root / "out.json").string();
    std::string line;
    EXPECT_EQ(RunToEnd({AMBREL_BIN, "--headless", "--replay", killed}, out, &line), 0) << line;
    EXPECT_NE(line.find("\"identical\":true"), std::string::npos) << line;

    ASSERT_EQ(
        RunToEnd({AMBREL_BIN, "--headless", "--autoplay", "6", "--seed", "4", "--data-dir", dir, "--record", resumed},
                 out, &line),
        0)
        << line;
    EXPECT_EQ(RunToEnd({AMBREL_BIN, "--headless", "--replay", resumed, "--data-dir", kept}, out, &line), 0) << line;
    EXPECT_NE(line.find("\"replayed\":6,"), std::string::npos) << line;
    EXPECT_NE(line.find("\"identical\":true"), std::string::npos) << line;
    fs::remove_all(root);
}

}  // namespace
