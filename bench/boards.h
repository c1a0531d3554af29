// Boards the game and frame benchmarks share.
#pragma once

#include <string>
#include <vector>

#include "tests/game/harness.h"

namespace ambrel::bench {

// The top rows of a board packed with numbers that do not merge, top row first.
inline std::vector<std::string> PackedRows(int rows) {
    static const char* const kPattern[] = {"1.2.1.2", ".3.4.3.", "2.1.2.1", ".4.3.4."};
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r) out.emplace_back(kPattern[r % 4]);
    return out;
}

inline std::string PackedBoard(int rows, const std::vector<std::string>& below = {}) {
    std::vector<std::string> all = PackedRows(rows);
    all.insert(all.end(), below.begin(), below.end());
    return test::Harness::Board(all);
}

// Half the board packed.
inline const std::string& HalfBoard() {
    static const std::string board = PackedBoard(8);
    return board;
}

// Four 1s that merge into a 2 that then meets two more 2s, under a packed half, and higher
// numbers the settling shakes.
inline const std::string& CrowdedChainBoard() {
    static const std::string board =
        PackedBoard(8, {"1.1.2.1", ".1.3.4.", "5.6.5.6", ".2.1.3.", "6.5.6.5", ".8.7.8.", "7.8.7.8"});
    return board;
}

}  // namespace ambrel::bench
