// Which stored game the board, the waiting group, the last score and the state are kept
// under: the normal game's keys, or the daily challenge's beside them ("daily/..."), so
// that playing one never overwrites the other. The session sets it as a game starts.
#pragma once

#include <string>

namespace ambrel {

struct GameSlot {
    static constexpr const char* kDailyPrefix = "daily/";
    // The game on the board is the daily challenge.
    static inline bool daily = false;
    static std::string Key(const char* base) { return daily ? std::string(kDailyPrefix) + base : std::string(base); }
};

}  // namespace ambrel
