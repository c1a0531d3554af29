/*
 * Keeps lifetime totals over ended games and the running counts of the game in progress. Connect
 * hooks into the game manager's start, rest and end, and each hook adds its writes to the batch it
 * is given, so they are stored together with the game's own. TakeUp sets the baselines, Update
 * samples the peaks during play, and Counts joins both with what earlier rests stored. At the end
 * those counts pass through Read, Add and Write into the totals. Per-game counts use keys of the
 * current slot; the totals use plain keys.
 */
#include "session/statistics.h"

#include <algorithm>
#include <cstdio>

#include "board/board.h"
#include "board/game_slot.h"
#include "board/hex_grid_manager.h"
#include "engine/counter.h"
#include "engine/world.h"
#include "resolution/combo_manager.h"
#include "session/game_manager.h"

namespace ambrel {

namespace stats {

// Items that are not plain digits are skipped rather than failing the whole list: "12,,x,7" gives
// 12 and 7. A minus sign also drops its item.
std::vector<int> ParseInts(const std::string& text) {
    std::vector<int> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        // Nine digits make at most 999999999, which fits an int, so stoi cannot throw for range.
        if (item.empty() || item.size() > 9 || item.find_first_not_of("0123456789") != std::string::npos) continue;
        out.push_back(std::stoi(item));
    }
    return out;
}

// Averages what there is when fewer than ten scores are kept: 10, 20 and 25 give 55 / 3 = 18, the
// fraction cut. The wide sum keeps ten large scores from overflowing.
int Totals::LastTenAverage() const {
    if (scores.empty()) return 0;
    const size_t n = std::min<size_t>(scores.size(), 10);
    long long sum = 0;
    for (size_t i = scores.size() - n; i < scores.size(); ++i) sum += scores[i];
    return static_cast<int>(sum / static_cast<long long>(n));
}

// Stored values are forced into range here, so the rest of the code can rely on counts of at least
// 0 and a highest tile of 0 to 9.
Totals Read(const eng::Settings& s) {
    Totals t;
    t.games = std::max(0, s.GetInt(KeyGames, 0));
    t.total = std::max(0, s.GetInt(KeyTotal, 0));
    t.best = std::max(0, s.GetInt(KeyBest, 0));
    t.highestTile = std::clamp(s.GetInt(KeyHighestTile, 0), 0, 9);
    t.merges = std::max(0, s.GetInt(KeyMerges, 0));
    t.bombs = std::max(0, s.GetInt(KeyBombs, 0));
    t.longestCombo = std::max(0, s.GetInt(KeyLongestCombo, 0));
    t.powerUps = std::max(0, s.GetInt(KeyPowerUps, 0));
    t.seconds = std::max(0, s.GetInt(KeySeconds, 0));
    t.scores = ParseInts(s.GetString(KeyScores));
    // New scores are appended at the back, so trimming the front drops the oldest.
    if (t.scores.size() > static_cast<size_t>(kChartScores))
        t.scores.erase(t.scores.begin(), t.scores.end() - kChartScores);
    std::vector<int> tiles = ParseInts(s.GetString(KeyTiles));
    for (size_t i = 0; i < t.tiles.size() && i < tiles.size(); ++i) t.tiles[i] = tiles[i];
    return t;
}

// Works on its own copy of the totals and stores nothing; the caller passes the result to Write.
Totals Add(Totals t, int score, const GameCounts& g) {
    score = std::max(0, score);
    t.games = eng::AddToCounter(t.games, 1);
    t.total = eng::AddToCounter(t.total, score);
    t.best = std::max(t.best, score);
    t.highestTile = std::max(t.highestTile, std::clamp(g.highestTile, 0, 9));
    t.merges = eng::AddToCounter(t.merges, g.merges);
    t.bombs = eng::AddToCounter(t.bombs, g.bombs);
    t.longestCombo = std::max(t.longestCombo, g.longestCombo);
    t.powerUps = eng::AddToCounter(t.powerUps, g.powerUps);
    t.seconds = eng::AddToCounter(t.seconds, g.seconds);
    t.scores.push_back(score);
    // One removal is enough, since Read has already cut the list to kChartScores before the new
    // score is added.
    if (t.scores.size() > static_cast<size_t>(kChartScores)) t.scores.erase(t.scores.begin());
    // Tile 7 is counted at index 6. A game that recorded no tile has 0 here and is left out, which
    // also keeps the index from going below the start.
    if (g.highestTile >= 1 && g.highestTile <= 9) {
        int& n = t.tiles[static_cast<size_t>(g.highestTile - 1)];
        n = eng::AddToCounter(n, 1);
    }
    return t;
}

void Write(const Totals& t, eng::Settings::Batch& b) {
    auto join = [](const auto& values) {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
        return out;
    };
    b.SetInt(KeyGames, t.games)
        .SetInt(KeyTotal, t.total)
        .SetInt(KeyBest, t.best)
        .SetInt(KeyHighestTile, t.highestTile)
        .SetInt(KeyMerges, t.merges)
        .SetInt(KeyBombs, t.bombs)
        .SetInt(KeyLongestCombo, t.longestCombo)
        .SetInt(KeyPowerUps, t.powerUps)
        .SetInt(KeySeconds, t.seconds)
        .SetString(KeyScores, join(t.scores))
        .SetString(KeyTiles, join(t.tiles));
}

// Seconds are cut, not rounded: 59 gives "0m" and 3900 gives 65 minutes, shown as "1h 05m".
// Negative input counts as 0.
std::string Duration(int seconds) {
    const int minutes = std::max(0, seconds) / 60;
    char buf[32];
    if (minutes < 60)
        std::snprintf(buf, sizeof buf, "%dm", minutes);
    else
        std::snprintf(buf, sizeof buf, "%dh %02dm", minutes / 60, minutes % 60);
    return buf;
}

}  // namespace stats

Statistics* Statistics::InstanceIn(eng::World& w) { return w.Slot<Statistics>().get(); }

void Statistics::Awake() { world().Slot<Statistics>() = this; }

void Statistics::OnDestroy() {
    // The slot is cleared only while it still holds this object, so a newer instance that has
    // taken it over stays registered.
    if (auto& slot = world().Slot<Statistics>(); slot.get() == this) slot.reset();
}

// Needs game to be set beforehand and should run once, as each call appends another set of hooks.
// The hooks stay in the game's lists, so each one tests self before using it.
void Statistics::Connect() {
    if (!game) return;
    eng::Ref<Statistics> self = this;
    // A new game starts from nothing; a resumed one from what its rests kept.
    game->startParts.push_back([self](eng::Settings::Batch& b) {
        if (!self) return;
        self->TakeUp(true);
        // The stored counts are zeroed along with the new game's start, so resuming before its
        // first rest does not pick up the previous game's figures.
        b.SetInt(GameSlot::Key(self->world(), stats::GameMerges), 0)
            .SetInt(GameSlot::Key(self->world(), stats::GameBombs), 0)
            .SetInt(GameSlot::Key(self->world(), stats::GameTile), 0)
            .SetInt(GameSlot::Key(self->world(), stats::GameCombo), 0)
            .SetInt(GameSlot::Key(self->world(), stats::GamePowerUps), 0)
            .SetInt(GameSlot::Key(self->world(), stats::GameSeconds), 0);
    });
    game->restParts.push_back([self](eng::Settings::Batch& b) {
        if (!self) return;
        // A resumed game may rest before Update has seen it in play. Its stored counts must be
        // loaded first, or the writes below would replace them with this run's counts alone.
        if (!self->tracking_) self->TakeUp(false);
        const stats::GameCounts c = self->Counts();
        b.SetInt(GameSlot::Key(self->world(), stats::GameMerges), c.merges)
            .SetInt(GameSlot::Key(self->world(), stats::GameBombs), c.bombs)
            .SetInt(GameSlot::Key(self->world(), stats::GameTile), c.highestTile)
            .SetInt(GameSlot::Key(self->world(), stats::GameCombo), c.longestCombo)
            .SetInt(GameSlot::Key(self->world(), stats::GamePowerUps), c.powerUps)
            .SetInt(GameSlot::Key(self->world(), stats::GameSeconds), c.seconds);
    });
    game->endParts.push_back([self](eng::Settings::Batch& b, int score) {
        if (!self) return;
        if (!self->tracking_) self->TakeUp(false);
        stats::Write(stats::Add(stats::Read(self->world().settings()), score, self->Counts()), b);
        // The next game, or a stored one resumed, must then be taken up afresh instead of
        // continuing from these baselines.
        self->tracking_ = false;
    });
}

void Statistics::TakeUp(bool fresh) {
    auto& s = world().settings();
    before_ = {};
    if (!fresh) {
        before_.merges = s.GetInt(GameSlot::Key(world(), stats::GameMerges), 0);
        before_.bombs = s.GetInt(GameSlot::Key(world(), stats::GameBombs), 0);
        before_.highestTile = s.GetInt(GameSlot::Key(world(), stats::GameTile), 0);
        before_.longestCombo = s.GetInt(GameSlot::Key(world(), stats::GameCombo), 0);
        before_.powerUps = s.GetInt(GameSlot::Key(world(), stats::GamePowerUps), 0);
        before_.seconds = s.GetInt(GameSlot::Key(world(), stats::GameSeconds), 0);
    }
    HexGridManager* grid = game ? game->HexGridMngr() : nullptr;
    // The grid's counters are not reset here, so their present values are remembered and
    // subtracted later.
    mergesAtStart_ = grid ? grid->MergeCount() : 0;
    bombsAtStart_ = grid ? grid->BombCount() : 0;
    highestTile_ = longestCombo_ = powerUps_ = 0;
    startRealtime_ = world().time().realtime;
    tracking_ = true;
}

// Changes no state, so it can run at every rest without counting anything twice. With 12 merges
// stored, a grid count of 40 at take-up and 55 now, the result is 12 + 15 = 27.
stats::GameCounts Statistics::Counts() const {
    HexGridManager* grid = game ? game->HexGridMngr() : nullptr;
    stats::GameCounts c = before_;
    c.merges = eng::AddToCounter(c.merges, grid ? grid->MergeCount() - mergesAtStart_ : 0);
    c.bombs = eng::AddToCounter(c.bombs, grid ? grid->BombCount() - bombsAtStart_ : 0);
    c.highestTile = std::max(c.highestTile, highestTile_);
    c.longestCombo = std::max(c.longestCombo, longestCombo_);
    c.powerUps = eng::AddToCounter(c.powerUps, powerUps_);
    // Real time since take-up, with pauses included; time between two runs is not.
    c.seconds = eng::AddToCounter(c.seconds, static_cast<int>(world().time().realtime - startRealtime_));
    return c;
}

void Statistics::Update() {
    if (!game || !game->IsPlay()) return;
    if (!tracking_) TakeUp(false);
    // Combo and tiles are sampled each frame of play because a peak may be gone by the next rest.
    if (combo) longestCombo_ = std::max(longestCombo_, combo->ComboNumber());
    if (HexGridManager* grid = game->HexGridMngr()) {
        const Board b = grid->Snapshot();
        // Values from kBomb upwards are not number tiles and must not count as the highest one.
        for (int x = 0; x < Board::kColumns; ++x)
            for (int y = 0; y < Board::kRows; ++y)
                if (int n = b.At(x, y); n < Board::kBomb) highestTile_ = std::max(highestTile_, n);
    }
}

}  // namespace ambrel
