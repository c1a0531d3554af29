/*
 * Turns the running game into record lines and appends them to a file. Observe steps through three
 * states: Idle keeps the latest board, score and coins, Flying waits for the launched group to
 * land and reads its cells, and Resolving waits for the chain to end and hands out the finished
 * line. One line is thus gathered in current_ over several frames, which is why Observe has to see
 * every frame in order. RecordFile remembers its first failure and takes no more lines after it.
 */
#include "app/move_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/hex.h"
#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/world.h"
#include "engine/shown_text.h"
#include "pieces/group_shape.h"
#include "pieces/hex_group.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"

namespace ambrel::app {

int GroupTurns(const HexGroup& group) {
    // Each turn is 60 degrees clockwise; a turn still running counts as made.
    eng::Quat q = group.Action() == HexGroup::Actions::Rotate ? group.TargetRotation() : group.gameObject().rotation();
    // The angle runs counterclockwise, so it is taken from 360: 300 degrees gives 60 / 60 = 1
    // turn, and 0 degrees gives 6, which the remainder below brings back to 0.
    int steps = eng::RoundToInt((360.0f - q.EulerZ()) / 60.0f);
    return ((steps % 6) + 6) % 6;
}

std::string RecordHeader::Json() const {
    JsonLine line;
    // The seed goes in as raw digits because Int takes a signed long long, which would show a seed
    // of 2^63 or more as negative.
    line.String("kind", "header").Int("version", version).Raw("seed", std::to_string(seed));
    line.String("ads", ads).String("store", store).Bool("offline", offline);
    if (!daily.empty()) line.String("daily", daily);
    return line.Close();
}

std::string MoveLine::Json() const {
    // Raw takes finished JSON, so the nested list is built by hand: two tiles become
    // [[2,0,4],[3,1,8]], and no tiles become [].
    std::string g = "[";
    for (size_t i = 0; i < group.size(); ++i) {
        if (i) g += ',';
        g += '[' + std::to_string(group[i][0]) + ',' + std::to_string(group[i][1]) + ',' + std::to_string(group[i][2]) +
             ']';
    }
    g += ']';
    return JsonLine()
        .String("kind", "move")
        .Int("move", move)
        .String("before", before)
        .String("shape", shape)
        .Ints("numbers", numbers)
        .Int("turns", turns)
        .Int("column", column)
        .Raw("group", g)
        .String("after", after)
        .Int("scoreBefore", scoreBefore)
        .Int("scoreAfter", scoreAfter)
        .Int("coinsBefore", coinsBefore)
        .Int("coinsAfter", coinsAfter)
        .Int("merges", merges)
        .Int("combos", combos)
        .Int("bombs", bombs)
        .Close();
}

int RecordedCoins(eng::World& w, int version) {
    const int coins = w.settings().GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin);
    if (version < 2) return coins;
    eng::GameObject* c = w.Find(names::kCoin);
    auto* manager = c ? c->GetComponent<CoinManager>() : nullptr;
    // With 100 coins stored and 5 in flight, version 1 gives 100 and version 2 gives 105, as long
    // as that is within MaxCoin. Without a coin manager the stored count stands alone.
    return manager ? eng::AddToCounter(coins, manager->CoinsInFlight(), CoinManager::MaxCoin) : coins;
}

std::vector<MoveLine> MoveRecorder::Observe(eng::World& w) {
    std::vector<MoveLine> out;
    eng::GameObject* gridObj = w.Find(names::kHexGridManager);
    eng::GameObject* canvas = w.Find(names::kCanvas);
    eng::GameObject* coinObj = w.Find(names::kCoin);
    if (!gridObj || !canvas || !coinObj) return out;
    auto* grid = gridObj->GetComponent<HexGridManager>();
    auto* score = canvas->GetComponent<ScoreManager>();
    const int coins = RecordedCoins(w, version_);
    switch (state_) {
        case State::Idle:
            // A revive also asks for a new group while the last one (already recorded)
            // is still referred to: that is no launch.
            if (grid->Spawnable() && grid->nextHexGroup && grid->nextHexGroup != group_) {
                // Launched in this frame: the board is still the one before the release.
                current_ = MoveLine{};
                // moves_ itself goes up only when the line is finished, so the first move is
                // number 1.
                current_.move = moves_ + 1;
                current_.before = lastBoard_;
                current_.scoreBefore = lastScore_;
                current_.coinsBefore = lastCoins_;
                group_ = grid->nextHexGroup;
                if (auto* hg = group_->GetComponent<HexGroup>()) {
                    current_.shape = ShapeName(hg->shape);
                    if (hg->hexs)
                        for (auto* t : hg->hexs->children())
                            current_.numbers.push_back(t->GetComponent<Hex>()->HexNumber());
                    current_.turns = GroupTurns(*hg);
                    current_.column = eng::RoundToInt(hg->TargetPos().x / HexGridManager::xStep);
                }
                // The grid's counters run on from move to move; their values at launch are kept so
                // that the end of the chain can subtract them.
                mergesAt_ = grid->MergeCount();
                combosAt_ = grid->ComboCount();
                bombsAt_ = grid->BombCount();
                state_ = State::Flying;
            } else {
                // Refreshed in each idle frame without a launch, so that at a launch these still
                // hold the frame before it.
                lastBoard_ = grid->Snapshot().Text();
                lastScore_ = score->Score();
                lastCoins_ = coins;
            }
            break;
        case State::Flying: {
            eng::GameObject* g = group_.get();
            HexGroup* hg = g ? g->GetComponent<HexGroup>() : nullptr;
            // The group counts as flying while its component is enabled. If the object is gone
            // instead, the move goes on with an empty list of landed tiles.
            if (hg && hg->enabled()) break;
            if (hg && hg->hexs)
                for (auto* t : hg->hexs->children()) {
                    HexGridPosPtr cell = HexGridManager::GetHexGridPosition(t->position().xy());
                    current_.group.push_back({cell->x, cell->y, t->GetComponent<Hex>()->HexNumber()});
                }
            state_ = State::Resolving;
            [[fallthrough]];
        }
        case State::Resolving:
            // Falling through from Flying lets a move that has already settled end in the same
            // frame. Both conditions must be false before the after values are read, or they would
            // show a board still changing.
            if (grid->Spawnable() || grid->IsChainRunning()) break;
            current_.after = grid->Snapshot().Text();
            current_.scoreAfter = score->Score();
            current_.coinsAfter = coins;
            current_.merges = grid->MergeCount() - mergesAt_;
            current_.combos = grid->ComboCount() - combosAt_;
            current_.bombs = grid->BombCount() - bombsAt_;
            ++moves_;
            out.push_back(current_);
            state_ = State::Idle;
            // The next launch may come in the very next frame, before an idle frame has refreshed
            // these, so this move's end becomes that move's start.
            lastBoard_ = current_.after;
            lastScore_ = current_.scoreAfter;
            lastCoins_ = coins;
            break;
    }
    return out;
}

bool RecordFile::Open(const std::string& path, std::string* error) {
    path_ = path;
    // A pipe is written only while something reads it: one nobody reads is said, not
    // waited on for ever (a wait no quit signal could end).
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *error = "cannot open the record file " + eng::ShownPath(path) + ": " +
                 (errno == ENXIO ? std::string("it is a pipe that nothing reads") : std::strerror(errno));
        return false;
    }
    // O_NONBLOCK was wanted only for the open. Left on, a write to a pipe whose reader is slow
    // would fail instead of waiting.
    const int flags = fcntl(fd, F_GETFL);
    f_ = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "a") : nullptr;
    if (!f_) {
        *error = "cannot open the record file " + eng::ShownPath(path) + ": " + std::strerror(errno);
        // No stream owns the descriptor here, so it is closed by hand, and only after the message
        // is made, since close may change errno.
        close(fd);
        return false;
    }
    return true;
}

bool RecordFile::WriteLine(const std::string& json, std::string* error) {
    // With no file open this counts as success. After a failure it returns false and leaves *error
    // alone, so the first message stays.
    if (!f_ || failed_) return !failed_;
    const std::string text = json + '\n';
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fflush(f_) != 0) {
        failed_ = true;
        *error = "cannot write the record file " + eng::ShownPath(path_) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool RecordFile::Close(std::string* error) {
    if (!f_) return !failed_;
    const bool closed = std::fclose(f_) == 0;
    // fclose gives up the stream even when it fails, so the pointer is cleared either way and the
    // destructor cannot close it twice.
    f_ = nullptr;
    if (!closed && !failed_) {
        failed_ = true;
        *error = "cannot write the record file " + eng::ShownPath(path_) + ": " + std::strerror(errno);
        return false;
    }
    return !failed_;
}

RecordFile::~RecordFile() {
    // A failure here goes unreported; a caller that needs to know calls Close first.
    if (f_) std::fclose(f_);
}

}  // namespace ambrel::app
