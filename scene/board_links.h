// The calls the board and the score make into the folders above them, wired here.
#pragma once

namespace eng {
class World;
}

namespace ambrel {

class HexGridManager;
class ScoreManager;

// The board manager's session hooks (play, game over, the tutorial) and the score's
// leaderboard report.
void ConnectSession(eng::World& world, HexGridManager& grid, ScoreManager& score);

}  // namespace ambrel
