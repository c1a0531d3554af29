/*
 * Fills in the callbacks through which the board and the score reach the session and the
 * publishing service.
 */
#include "scene/board_links.h"

#include "board/hex_grid_manager.h"
#include "resolution/score_manager.h"
#include "services/publishing_service.h"
#include "session/game_manager.h"
#include "session/tip_controller.h"

namespace ambrel {

void ConnectSession(eng::World& world, HexGridManager& grid, ScoreManager& score) {
    // The manager is looked up at each call, so none means not playing. The world is held by
    // reference and must outlive these hooks.
    grid.hooks.isPlay = [&world] {
        GameManager* gm = GameManager::InstanceIn(world);
        return gm && gm->IsPlay();
    };
    grid.hooks.gameOver = [&world] {
        if (GameManager* gm = GameManager::InstanceIn(world)) gm->GameOver();
    };
    grid.hooks.isTipCompleted = [&world] { return TipController::IsTipCompleted(world); };
    score.reportScore = [](const LeaderboardId& id, int value) {
        if (PublishingService::Instance) PublishingService::Instance->ReportScore(id, value);
    };
}

}  // namespace ambrel
