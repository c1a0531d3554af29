// Counters the game adds to (coins, undos, scores, game counts) stop at a ceiling rather
// than wrap round to a negative number that would then be saved.
#pragma once

#include <algorithm>
#include <cstdint>

namespace eng {

// Far above anything a player reaches, far below where an int wraps.
constexpr int kCounterCeiling = 999'999'999;

// value + amount, kept within [0, ceiling].
constexpr int AddToCounter(int value, int amount, int ceiling = kCounterCeiling) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{value} + amount, 0, ceiling));
}

}  // namespace eng
