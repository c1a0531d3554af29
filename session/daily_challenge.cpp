/*
 * Runs one stored game per UTC date and turns its outcome into a streak, a history and a shareable
 * text. The free functions in daily are calculations on dates and text; DailyChallenge reads and
 * writes the settings around them. Begin makes the daily's slot current, after which the hooks
 * placed by Connect let GameManager call back at each rest, at launch and at the end. At the end,
 * AddToEnd fills the transaction first, and Finished runs once it is written.
 */
#include "session/daily_challenge.h"

#include <algorithm>
#include <cstdio>

#include "board/board.h"
#include "board/game_slot.h"
#include "board/hex_grid_manager.h"
#include "engine/world.h"
#include "resolution/score_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "services/social.h"
#include "session/game_manager.h"

namespace ambrel {

namespace daily {

namespace {
constexpr size_t kKeptDays = 60;
constexpr int kShareDays = 7;

// FNV-1a, 64 bits.
uint64_t Hash(const std::string& text, uint64_t h = 0xcbf29ce484222325ULL) {
    // The unsigned type matters: plain char is signed on some platforms, and a byte above 127
    // would then hash differently there.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}
}  // namespace

// The date must also format back to the very same text, so each day has one spelling and dates can
// be compared as strings elsewhere.
std::optional<int64_t> DayNumber(const std::string& date) {
    auto d = eng::Dates::Parse(date, kDateFormat);
    if (!d || eng::Dates::Format(*d, kDateFormat) != date) return std::nullopt;
    int64_t s = eng::Dates::ToSeconds(*d);
    // Rounds down for times before 1970 too: -1 second gives (-1 - 86399) / 86400 = -1, where
    // plain division would give day 0.
    return s >= 0 ? s / 86400 : (s - 86399) / 86400;
}

std::string DateOfDay(int64_t day) { return eng::Dates::Format(eng::Dates::FromUnix(day * 86400), kDateFormat); }

// Changing this prefix or the date format changes the draws of every day.
uint64_t Seed(const std::string& date) { return Hash("ambrel daily " + date); }

// An unreadable date leaves the streak alone. With 3 in a row up to day 10, finishing day 11 gives
// 4, while finishing day 13 gives 1.
Streak CountDay(Streak s, const std::string& date) {
    auto d = DayNumber(date);
    if (!d) return s;
    auto last = DayNumber(s.day);
    // With no readable last day, as before the first daily, the count starts at 1.
    if (!last || *d > *last + 1) {
        s.current = 1;
    } else if (*d == *last + 1) {
        ++s.current;
    } else {
        return s;  // that day again, or one before it
    }
    s.day = date;
    s.longest = std::max(s.longest, s.current);
    return s;
}

// A broken streak stays stored until the next finished daily; it is only hidden here. With day 10
// as the last one counted, day 11 still shows it and day 12 shows 0.
int ShownStreak(const Streak& s, const std::string& today) {
    auto t = DayNumber(today), last = DayNumber(s.day);
    if (!t || !last) return 0;
    // A clock moved back shows the streak it had rather than losing it.
    return *last >= *t - 1 ? s.current : 0;
}

// Damaged items are dropped one by one, so the readable days around them survive.
std::vector<DayScore> ParseHistory(const std::string& text) {
    std::vector<DayScore> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(at, end - at);
        // Moves past the comma before any continue below, so a skipped item cannot loop forever;
        // after the last item it passes the end of the text.
        at = end + 1;
        size_t eq = item.find('=');
        if (eq == std::string::npos || !DayNumber(item.substr(0, eq))) continue;
        const std::string digits = item.substr(eq + 1);
        // Nine digits at most keep std::stoi within int, so it cannot throw here.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        out.push_back({item.substr(0, eq), std::stoi(digits)});
    }
    // The fixed-width year-month-day text sorts in date order as plain strings.
    std::stable_sort(out.begin(), out.end(), [](const DayScore& a, const DayScore& b) { return a.date < b.date; });
    return out;
}

std::string AddToHistory(const std::string& text, const std::string& date, int score) {
    std::vector<DayScore> days = ParseHistory(text);
    days.erase(std::remove_if(days.begin(), days.end(), [&](const DayScore& d) { return d.date == date; }), days.end());
    // A negative score is kept as 0, since ParseHistory would refuse the minus sign and lose the
    // day.
    days.push_back({date, std::max(0, score)});
    std::stable_sort(days.begin(), days.end(), [](const DayScore& a, const DayScore& b) { return a.date < b.date; });
    // Drops from the front, where the oldest are: with 61 days, just the first goes.
    if (days.size() > kKeptDays) days.erase(days.begin(), days.end() - static_cast<long>(kKeptDays));
    std::string out;
    for (const auto& d : days) out += (out.empty() ? "" : ",") + d.date + "=" + std::to_string(d.score);
    return out;
}

std::string Grouped(int n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 3412 that is at i = 1,
        // with three left.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (n < 0 ? "-" : "") + out;
}

std::string ShareText(const std::string& date, int score, int bestTile, int bombs,
                      const std::vector<DayScore>& history) {
    std::string text = "Ambrel daily " + date + " \u00b7 " + Grouped(score) + " \u00b7 best tile " +
                       std::to_string(bestTile) + " \u00b7 " + std::to_string(bombs) +
                       (bombs == 1 ? " bomb" : " bombs") + "\n";
    auto today = DayNumber(date);
    // Runs from six days back to the day itself, so the last mark is the shared day. An unreadable
    // date gives no marks.
    for (int i = kShareDays - 1; today && i >= 0; --i) {
        const std::string day = DateOfDay(*today - i);
        bool played = std::any_of(history.begin(), history.end(), [&](const DayScore& d) { return d.date == day; });
        text += played ? "\u2b22" : "\u2b21";
    }
    return text;
}

}  // namespace daily

// GameManager runs these hooks for the normal game as well, so each tests that the daily's slot is
// current. The Ref lets a hook do nothing once this component is gone.
void DailyChallenge::Connect() {
    if (game) {
        eng::Ref<DailyChallenge> self = this;
        game->restParts.push_back([self](eng::Settings::Batch& b) {
            if (self && GameSlot::Daily(self->world())) self->AddToRest(b);
        });
        game->onLaunch = [self] { return self && self->OnLaunch(); };
        game->endParts.push_back([self](eng::Settings::Batch& b, int score) {
            if (self && GameSlot::Daily(self->world())) self->AddToEnd(b, score);
        });
        game->onGameEnded.push_back([self](int score) {
            if (self && GameSlot::Daily(self->world())) self->Finished(score);
        });
    }
}

DailyChallenge* DailyChallenge::InstanceIn(eng::World& w) { return w.Slot<DailyChallenge>().get(); }

void DailyChallenge::Awake() { world().Slot<DailyChallenge>() = this; }

void DailyChallenge::OnDestroy() {
    // Clears the slot only while it still holds this object, so a daily that has taken it over
    // stays registered.
    if (auto& slot = world().Slot<DailyChallenge>(); slot.get() == this) slot.reset();
}

std::string DailyChallenge::Today() const {
    if (!Launch(world()).launchDate.empty()) return Launch(world()).launchDate;
    return eng::Dates::Format(world().dates().NowUtc(), daily::kDateFormat);
}

// Only the day in the slot has a status: any other date gives None, even one played to its end
// earlier.
daily::Status DailyChallenge::StatusOf(const std::string& date) const {
    auto& s = world().settings();
    if (s.GetString(daily::KeyDate) != date) return daily::Status::None;
    int v = s.GetInt(daily::KeyStatus, 0);
    return v == 1 ? daily::Status::UnderWay : v == 2 ? daily::Status::Finished : daily::Status::None;
}

daily::Streak DailyChallenge::StoredStreak() const {
    auto& s = world().settings();
    return {s.GetString(daily::KeyStreakDay), s.GetInt(daily::KeyStreak, 0), s.GetInt(daily::KeyLongest, 0)};
}

HexGridManager* DailyChallenge::Grid() const { return game ? game->HexGridMngr() : nullptr; }

// Values from Board::kBomb up are not counted as tiles. Gives 0 without a grid.
int DailyChallenge::BoardBestTile() const {
    HexGridManager* grid = Grid();
    if (!grid) return 0;
    Board b = grid->Snapshot();
    int best = 0;
    for (int x = 0; x < Board::kColumns; ++x)
        for (int y = 0; y < Board::kRows; ++y)
            if (int n = b.At(x, y); n < Board::kBomb) best = std::max(best, n);
    return best;
}

// An unfinished game of an earlier day has status None for today, so it is replaced by a new one.
bool DailyChallenge::Play() {
    const std::string today = Today();
    daily::Status st = StatusOf(today);
    if (st == daily::Status::Finished || !game) return false;
    Begin(today, st == daily::Status::UnderWay, false);
    return true;
}

bool DailyChallenge::OnLaunch() {
    auto& s = world().settings();
    if (!Launch(world()).launchDate.empty()) {
        if (Play()) return true;
        // Played to its end already: the usual start, with the day's result on top.
        if (showPanel) showPanel();
        return false;
    }
    // The slot is switched just long enough for Key to name the daily's own game state, and is
    // back before any return below.
    GameSlot::Daily(world(), true);
    int stored = s.GetInt(GameSlot::Key(world(), GameManager::PrefGameState), 0);
    GameSlot::Daily(world(), false);
    const std::string date = s.GetString(daily::KeyDate);
    if ((stored != 1 && stored != 2) || StatusOf(date) != daily::Status::UnderWay) return false;
    // Left on the board when the app went: back as it was, paused, whatever today is.
    Begin(date, true, true);
    return true;
}

// The slot must be switched before any GameSlot::Key below, or the normal game's board and score
// would be read or overwritten.
void DailyChallenge::Begin(const std::string& date, bool resume, bool underWelcomeBack) {
    date_ = date;
    auto& s = world().settings();
    GameSlot::Daily(world(), true);
    if (powerUpRow) powerUpRow->SetActive(false);
    // BombCount is used as a difference from here on: with 3 bombs before this run, a count of 5
    // now and 7 later, the game has made 3 + 7 - 5 = 5.
    bombsAtStart_ = Grid() ? Grid()->BombCount() : 0;
    if (resume) {
        bombsBefore_ = s.GetInt(daily::KeyBombs, 0);
        bestTile_ = s.GetInt(daily::KeyBestTile, 0);
        // Drawn again from the day and the game as it stands, so a relaunch offers the same
        // groups as going on would have: no new draw by quitting.
        const std::string text = s.GetString(GameSlot::Key(world(), HexGridManager::PrefsHexGridString)) + "|" +
                                 s.GetString(GameSlot::Key(world(), HexGridManager::PrefsHexGroupString)) + "|" +
                                 std::to_string(s.GetInt(GameSlot::Key(world(), ScoreManager::PrefsLastScore), 0));
        // Seeded before the resume, so whatever that draws already follows this seed.
        world().random().Seed(daily::Seed(date) ^ daily::Seed(text));
        game->ResumeStoredGame(underWelcomeBack);
        return;
    }
    bombsBefore_ = 0;
    bestTile_ = 0;
    // The day and its empty board together: a kill before the first rest resumes this day's
    // game from its start, never an older day's board.
    eng::Settings::Batch b;
    b.SetString(daily::KeyDate, date)
        .SetInt(daily::KeyStatus, static_cast<int>(daily::Status::UnderWay))
        .SetInt(daily::KeyBombs, 0)
        .SetInt(daily::KeyBestTile, 0)
        .SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGridString), Board().Text())
        .SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGroupString), "")
        .SetInt(GameSlot::Key(world(), ScoreManager::PrefsLastScore), 0);
    HexGridManager::ClearChainPending(world(), b);
    s.Write(b);
    // Seeded from the date alone and before Play, so the game's draws start from the same point
    // for everyone.
    world().random().Seed(daily::Seed(date));
    analytics::DailyStarted(date);
    game->Play();
}

// Looks at the board during play so that a tile which later leaves it still counts as the best.
void DailyChallenge::Update() {
    if (GameSlot::Daily(world()) && game && game->IsPlay()) bestTile_ = std::max(bestTile_, BoardBestTile());
}

// Reads the board again, so the stored best tile does not depend on whether Update has run this
// frame.
void DailyChallenge::AddToRest(eng::Settings::Batch& b) const {
    int bombs = bombsBefore_ + (Grid() ? Grid()->BombCount() - bombsAtStart_ : 0);
    b.SetInt(daily::KeyBombs, bombs).SetInt(daily::KeyBestTile, std::max(bestTile_, BoardBestTile()));
}

// Counts for date_, the day the game began, so one that runs past midnight UTC still belongs to
// its own day.
void DailyChallenge::AddToEnd(eng::Settings::Batch& b, int score) {
    auto& s = world().settings();
    // Once the day is stored as finished, a further end adds nothing, so the streak and history
    // count it once.
    if (StatusOf(date_) != daily::Status::UnderWay) return;
    daily::Streak streak = daily::CountDay(StoredStreak(), date_);
    AddToRest(b);
    b.SetInt(daily::KeyStatus, static_cast<int>(daily::Status::Finished))
        .SetInt(daily::KeyScore, score)
        .SetInt(daily::KeyBest, std::max(score, s.GetInt(daily::KeyBest, 0)))
        .SetString(daily::KeyStreakDay, streak.day)
        .SetInt(daily::KeyStreak, streak.current)
        .SetInt(daily::KeyLongest, streak.longest)
        .SetString(daily::KeyHistory, daily::AddToHistory(s.GetString(daily::KeyHistory), date_, score));
    // Tells Finished that this end was counted; without it no event is sent and no panel is shown.
    finishing_ = true;
}

// Runs after the end's transaction is written, so StoredStreak already includes this day.
void DailyChallenge::Finished(int score) {
    if (!finishing_) return;
    finishing_ = false;
    analytics::DailyFinished(date_, score, StoredStreak().current);
    if (showPanel) showPanel();
}

std::string DailyChallenge::ResultLine() const {
    const std::string today = Today();
    if (StatusOf(today) != daily::Status::Finished) return "";
    auto& s = world().settings();
    int bombs = s.GetInt(daily::KeyBombs, 0);
    return daily::Grouped(s.GetInt(daily::KeyScore, 0)) + " \u00b7 best tile " +
           std::to_string(s.GetInt(daily::KeyBestTile, 0)) + " \u00b7 " + std::to_string(bombs) +
           (bombs == 1 ? " bomb" : " bombs");
}

std::string DailyChallenge::ShareTextToday() const {
    const std::string today = Today();
    if (StatusOf(today) != daily::Status::Finished) return "";
    auto& s = world().settings();
    return daily::ShareText(today, s.GetInt(daily::KeyScore, 0), s.GetInt(daily::KeyBestTile, 0),
                            s.GetInt(daily::KeyBombs, 0), daily::ParseHistory(s.GetString(daily::KeyHistory)));
}

void DailyChallenge::Share() {
    const std::string text = ShareTextToday();
    if (text.empty() || !PublishingService::Instance) return;
    PublishingService::Instance->Share(text, "", SocialManager::storeUrl, "Ambrel daily " + Today(), "text/plain");
}

}  // namespace ambrel
