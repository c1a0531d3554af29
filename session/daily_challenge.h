// The daily challenge: one game a day, the same for every player, its groups drawn from a
// seed that the UTC date alone makes. It is stored as a game of its own beside the normal
// one (GameSlot), counts once per day, and keeps its best, its streaks and the days played.
// Power-ups, revive and videos are off in it, so results compare fairly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/services.h"

namespace ambrel {

namespace daily {

constexpr const char* kDateFormat = "yyyy-MM-dd";
constexpr int kCalendarDays = 30;

// Stored keys, all under the daily's own prefix.
constexpr const char* KeyDate = "daily/date";      // the day of the game in the daily's slot
constexpr const char* KeyStatus = "daily/status";  // 1 under way, 2 finished (for KeyDate)
constexpr const char* KeyBest = "daily/best";
constexpr const char* KeyStreak = "daily/streak";  // days in a row, up to KeyStreakDay
constexpr const char* KeyLongest = "daily/longest";
constexpr const char* KeyStreakDay = "daily/streakDay";
constexpr const char* KeyHistory = "daily/history";    // "yyyy-MM-dd=score" joined by ','
constexpr const char* KeyBestTile = "daily/bestTile";  // of the game in the slot
constexpr const char* KeyBombs = "daily/bombs";        // of the game in the slot
constexpr const char* KeyScore = "daily/score";        // the finished game's score

enum class Status { None = 0, UnderWay = 1, Finished = 2 };

// Days since 1970-01-01 for a "yyyy-MM-dd" text; nothing for any other text.
std::optional<int64_t> DayNumber(const std::string& date);
std::string DateOfDay(int64_t day);
// The same on every platform and build: our own hash of the date's text.
uint64_t Seed(const std::string& date);

struct Streak {
    std::string day;  // the last day counted
    int current = 0;
    int longest = 0;
    bool operator==(const Streak&) const = default;
};
// The streak once the daily of `date` is finished: the next day adds one, the same day
// changes nothing, a gap starts over at 1, and an earlier day (a clock moved back) leaves
// it alone.
Streak CountDay(Streak s, const std::string& date);
// The streak as shown on `today`: it lives while its last day is today or yesterday.
int ShownStreak(const Streak& s, const std::string& today);

// The days played, oldest first.
struct DayScore {
    std::string date;
    int score = 0;
};
std::vector<DayScore> ParseHistory(const std::string& text);
// Adds or replaces the day and keeps the newest kKeptDays.
std::string AddToHistory(const std::string& text, const std::string& date, int score);
// 3412 -> "3,412".
std::string Grouped(int n);
// The spoiler-free result: the day, score, best tile and bombs, and a row of hex marks for
// the last seven days (filled: played).
std::string ShareText(const std::string& date, int score, int bestTile, int bombs,
                      const std::vector<DayScore>& history);

}  // namespace daily

class GameManager;
class HexGridManager;

class DailyChallenge : public eng::Component {
public:
    // The day to play instead of today (--daily) is the launch's `launchDate` (LaunchState).
    // The world's daily (its slot); null when there is none.
    static DailyChallenge* InstanceIn(eng::World& w);

    GameManager* game = nullptr;            // set in the scene
    eng::GameObject* powerUpRow = nullptr;  // set in the scene: hidden in the daily
    // Shows the daily's screen (the panel manager's); set in the scene.
    std::function<void()> showPanel;

    // Today's date in UTC, or the launch date.
    std::string Today() const;
    daily::Status StatusOf(const std::string& date) const;
    daily::Streak StoredStreak() const;
    // Starts today's daily, or resumes it; false when it is finished (it counts once).
    bool Play();
    // The first start of a run: plays the launch date's daily (a finished one shows its
    // result over the home screen), or resumes a daily that was on the board when the app
    // last left. True when the daily took the start.
    bool OnLaunch();
    // The game-over screen has ended a daily: its result, best, streak and day go into the
    // end's transaction; once written, the event and the result card.
    void AddToEnd(eng::Settings::Batch& b, int score);
    void Finished(int score);
    // The finished day's result card and share text (empty when today is not finished).
    std::string ResultLine() const;
    std::string ShareTextToday() const;
    void Share();

    // Hooks the daily into the game manager; called by the scene once the fields are set.
    void Connect();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Begin(const std::string& date, bool resume, bool underWelcomeBack);
    // The values of the game under way that its rests keep with the board.
    void AddToRest(eng::Settings::Batch& b) const;
    int BoardBestTile() const;

    HexGridManager* Grid() const;
    std::string date_;
    int bestTile_ = 0;
    int bombsBefore_ = 0;   // bombs of this game made before this run
    int bombsAtStart_ = 0;  // the board's count when this run took the game up
    bool finishing_ = false;
};

}  // namespace ambrel
