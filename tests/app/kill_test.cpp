// A bot game in a child process, killed with SIGKILL at random moments, over and over on
// the same data folder. After every kill the next launch must resume the game paused under
// the welcome-back popup, with the board, next group and score of one of the last two
// moments the game was at rest: never a board of one move beside the group or score of
// another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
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
        if (line.empty() || line.back() != '}') continue;  // cut by the kill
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

struct Stored {
    int state = -1, lastScore = -1;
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
    return s;
}

TEST(Kill, EveryKillResumesAMomentAtRest) {
    const fs::path root = fs::temp_directory_path() / ("ambrel_kill_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string dir = (root / "d").string();
    std::mt19937 rnd(20261223);
    // Kills land from the start-up to a few moves in, however fast this machine (and this
    // build: a sanitizer build starts several times slower) runs the game: the range is
    // measured on a short game first.
    const std::string probe = (root / "probe").string();
    auto t0 = std::chrono::steady_clock::now();
    int probeStatus = 0;
    waitpid(Launch({AMBREL_BIN, "--headless", "--autoplay", "3", "--seed", "1", "--data-dir", probe}, ""), &probeStatus, 0);
    int shortGameMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    fs::remove_all(probe);
    std::uniform_int_distribution<int> delayMs(std::max(10, shortGameMs / 3), std::max(120, shortGameMs * 4));

    const std::string before = (root / "before").string();  // the folder as a round begins
    Rest known{EmptyBoard(), "", 0};  // what the folder holds at rest before a round
    bool fresh = true;                  // no game in the folder: the bot starts one
    int resumed = 0, rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string record = (root / ("r" + std::to_string(round) + ".jsonl")).string();
        const std::string seed = std::to_string(round + 1);
        fs::remove_all(before);
        if (fs::exists(dir)) fs::copy(dir, before, fs::copy_options::recursive);
        pid_t pid = Launch({AMBREL_BIN, "--headless", "--autoplay", "100000", "--seed", seed, "--data-dir", dir,
                            "--record", record},
                           "");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rnd)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const Rest start = fresh ? Rest{EmptyBoard(), "", 0} : known;
        int moves = 0;
        const std::vector<Rest> rests = Rests(record, start, &moves);

        Stored s = Read(dir);
        if (s.state == 3 || s.state == 0 || s.state == -1) {
            // Killed after a game over or before play began: nothing to resume.
            fresh = true;
            continue;
        }
        ASSERT_TRUE(s.state == 1 || s.state == 2) << s.state;
        // One of the last two moments at rest, whole.
        bool matched = false;
        for (size_t k = rests.size() >= 2 ? rests.size() - 2 : 0; k < rests.size(); ++k) {
            const Rest& r = rests[k];
            bool groupOk = r.group.empty() || r.group == s.group;  // unknown for the last one
            if (r.board == s.board && r.score == s.lastScore && groupOk) matched = true;
        }
        if (!matched) {
            // The store commits as the board comes to rest, the record's line once its
            // recorder sees the step end; a kill between the two leaves the store one step
            // past the record. The bot's game is the same on every run from the same folder
            // and seed, so that step is had by playing the round again without a kill.
            const std::string again = (root / "again").string();
            const std::string againRecord = (root / "again.jsonl").string();
            fs::remove_all(again);
            fs::remove(againRecord);
            if (fs::exists(before)) fs::copy(before, again, fs::copy_options::recursive);
            waitpid(Launch({AMBREL_BIN, "--headless", "--autoplay", std::to_string(moves + 2), "--seed", seed,
                            "--data-dir", again, "--record", againRecord},
                           ""),
                    &status, 0);
            int replayedMoves = 0;
            const std::vector<Rest> replayed = Rests(againRecord, start, &replayedMoves);
            ASSERT_GT(replayed.size(), rests.size()) << "the round played again did not get past the kill";
            for (size_t k = 0; k < rests.size(); ++k)
                ASSERT_TRUE(replayed[k].board == rests[k].board && replayed[k].score == rests[k].score)
                    << "the round played again differs at step " << k;
            const Rest& next = replayed[rests.size()];
            matched = next.board == s.board && next.score == s.lastScore && (next.group.empty() || next.group == s.group);
        }
        EXPECT_TRUE(matched) << "stored board " << s.board << " group " << s.group << " score " << s.lastScore
                             << "\nlast at rest: " << rests.back().board << " score " << rests.back().score;

        // The next launch resumes it, paused, under the welcome-back popup.
        const std::string summary = (root / "summary.json").string();
        pid_t check = Launch({AMBREL_BIN, "--headless", "--autoplay", "0", "--data-dir", dir}, summary);
        waitpid(check, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream sj(summary);
        std::string line;
        std::getline(sj, line);
        EXPECT_EQ(Field(line, "state"), "Pause") << line;
        EXPECT_EQ(Field(line, "board"), s.board);
        EXPECT_EQ(std::atoi(Field(line, "score").c_str()), s.lastScore);
        Stored after = Read(dir);
        EXPECT_EQ(after.state, 2);
        EXPECT_EQ(after.group, s.group) << "the resumed group is the stored one";
        known = {s.board, s.group, s.lastScore};
        fresh = false;
        ++resumed;
    }
    std::printf("%d of %d kills resumed a game\n", resumed, rounds);
    EXPECT_GE(resumed, rounds / 2) << "most kills should land in a game";
    fs::remove_all(root);
}

}  // namespace
