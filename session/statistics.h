// What the player's games add up to: games, scores (the last 50 of them), the highest tile
// of each game, merges, bombs, the longest combo, power-ups used and play time. The game
// under way keeps its own counts with every rest (under its slot, so the daily's and the
// normal game's never mix); the end folds them into the totals in its own transaction.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/services.h"

namespace ambrel {

namespace stats {

constexpr int kChartScores = 50;

constexpr const char* KeyGames = "stats/games";
constexpr const char* KeyTotal = "stats/total";  // every score added (capped)
constexpr const char* KeyBest = "stats/best";
constexpr const char* KeyScores = "stats/scores";  // the last kChartScores, oldest first, ','
constexpr const char* KeyHighestTile = "stats/highestTile";
constexpr const char* KeyTiles = "stats/tiles";  // games whose highest tile was 1..9, ','
constexpr const char* KeyMerges = "stats/merges";
constexpr const char* KeyBombs = "stats/bombs";
constexpr const char* KeyLongestCombo = "stats/longestCombo";
constexpr const char* KeyPowerUps = "stats/powerUps";
constexpr const char* KeySeconds = "stats/seconds";
// The game under way, beside its board (GameSlot adds "daily/" for the daily's).
constexpr const char* GameMerges = "stats/game/merges";
constexpr const char* GameBombs = "stats/game/bombs";
constexpr const char* GameTile = "stats/game/tile";
constexpr const char* GameCombo = "stats/game/combo";
constexpr const char* GamePowerUps = "stats/game/powerUps";
constexpr const char* GameSeconds = "stats/game/seconds";

// One game's counts.
struct GameCounts {
    int merges = 0, bombs = 0, highestTile = 0, longestCombo = 0, powerUps = 0, seconds = 0;
};

// Everything the screen shows.
struct Totals {
    int games = 0, total = 0, best = 0, highestTile = 0, merges = 0, bombs = 0, longestCombo = 0, powerUps = 0,
        seconds = 0;
    std::vector<int> scores;     // the last ones, oldest first
    std::array<int, 9> tiles{};  // games per highest tile
    int Average() const { return games > 0 ? total / games : 0; }
    int LastTenAverage() const;
};

Totals Read(const eng::Settings& s);
// The totals once a game with these counts and this score has ended.
Totals Add(Totals t, int score, const GameCounts& game);
void Write(const Totals& t, eng::Settings::Batch& b);
std::vector<int> ParseInts(const std::string& text);
// 3725 s -> "1h 02m"; under an hour "12m".
std::string Duration(int seconds);

}  // namespace stats

class GameManager;
class HexGridManager;
class ComboMananger;

class Statistics : public eng::Component {
public:
    // The world's statistics (its slot); null when there is none.
    static Statistics* InstanceIn(eng::World& w);
    GameManager* game = nullptr;     // set in the scene
    ComboMananger* combo = nullptr;  // set in the scene

    // Hooks the counts into the game manager's transactions; called by the scene.
    void Connect();
    // A power-up took effect in this game.
    void PowerUpUsed() { ++powerUps_; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    // The counts so far: what this run took up, plus what it has seen.
    stats::GameCounts Counts() const;
    void TakeUp(bool fresh);

    bool tracking_ = false;
    stats::GameCounts before_;  // stored by earlier runs of this game
    int mergesAtStart_ = 0, bombsAtStart_ = 0;
    int highestTile_ = 0, longestCombo_ = 0, powerUps_ = 0;
    double startRealtime_ = 0;
};

}  // namespace ambrel
