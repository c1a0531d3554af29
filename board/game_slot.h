// Which stored game the board, the waiting group, the last score and the state are kept
// under: the normal game's keys, or the daily challenge's beside them ("daily/..."), so
// that playing one never overwrites the other. The session sets it as a game starts.
#pragma once

#include <string>

#include "board/launch_state.h"

namespace ambrel {

struct GameSlot {
    static constexpr const char* kDailyPrefix = "daily/";
    // The game on the board is the daily challenge.
    static bool Daily(eng::World& w) { return Launch(w).daily; }
    static void Daily(eng::World& w, bool daily) { Launch(w).daily = daily; }
    static std::string Key(eng::World& w, const char* base) {
        return Daily(w) ? std::string(kDailyPrefix) + base : std::string(base);
    }
};

}  // namespace ambrel
