// One use of a power-up as it takes effect, for whoever keeps a record of the game.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ambrel {

struct PowerUpUse {
    std::string powerup;  // a record name from the table below
    int x = -1, y = -1;   // the struck cell (hammer)
    std::string prize;    // "coin" or "undo" (surprise box)
    int amount = 0;
};

// Called the moment a use takes effect, before it pays or changes the board.
using PowerUpListener = std::function<void(const PowerUpUse&)>;

// A power-up's names: in records (and as its transaction's product), in the analytics
// events, and its button in the scene.
struct PowerUpNames {
    const char* record;
    const char* analytics;
    const char* button;
};

namespace powerups {
inline constexpr PowerUpNames kHammer{"hammer", "Hammer", "HammerButton"};
inline constexpr PowerUpNames kReplace{"replace", "Replace", "ReplaceButton"};
inline constexpr PowerUpNames kUndo{"undo", "Undo", "UndoButton"};
inline constexpr PowerUpNames kSurpriseBox{"surpriseBox", "SurpriseBox", "SurpriseBoxButton"};
inline constexpr PowerUpNames kHint{"hint", "Hint", "HintButton"};
inline constexpr PowerUpNames kAll[] = {kHammer, kReplace, kUndo, kSurpriseBox, kHint};

// The power-up a record names, or nullptr.
inline const PowerUpNames* ByRecordName(std::string_view record) {
    for (const PowerUpNames& p : kAll)
        if (record == p.record) return &p;
    return nullptr;
}
}  // namespace powerups

}  // namespace ambrel
