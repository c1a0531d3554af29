// What the power-ups need from the rest of the game, in one place: the session's flags,
// the tutorial, the internet, rewarded videos, analytics and the popups they open.
#pragma once

#include <functional>
#include <string>

#include "engine/services.h"

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace ambrel {

class Board;
class CoinManager;
class HexGridManager;

namespace powerups {

// Power-ups act only between moves: no group in flight, no chain resolving, no other
// power-up at work (the hammer's blow counts until its chain has ended).
bool BetweenMoves(const HexGridManager& grid);
bool IsPowerUpAble(eng::World& w);
void IsPowerUpAble(eng::World& w, bool able);
void PauseGame(eng::World& w);
void UnpauseGame(eng::World& w);
bool IsPlayOrPause(eng::World& w);
bool IsPlay(eng::World& w);
// A tap may act on the board: a game in play with nothing over it (no popup, no advert).
bool BoardTakesTaps(eng::World& w);
// Pays for a use whose result comes to rest a moment later (the game stores both as one
// moment; see GameManager::PayBeforeRest).
void PayBeforeRest(CoinManager& coins, int price);
// Stores the moment an undo brings back, with the writes that pay for it, in one
// transaction (outside a game only those writes).
void StoreUndoneMoment(eng::World& w, const Board& board, const std::string& group, eng::Settings::Batch with);
// Stores a launch as it is let go: the board with its tiles landed, with the launch's mark
// and undo snapshot, in one transaction (outside a game only those writes).
void StoreLaunchedMoment(eng::World& w, const Board& landed, eng::Settings::Batch with);

// Full opacity for a usable control, half for one that is not.
void ShowUsable(eng::GameObject& control, bool usable);
constexpr float DisabledAlpha = 0.5f;

bool IsTip2Completed(eng::World& w);
bool HasInternet(eng::World& w);
bool RewardedVideoReady();
// The callback runs exactly once, later, on the main thread.
void ShowRewardedVideo(std::function<void(bool)> done);
void OpenShopForCoins(eng::World& w);
void WarnNoInternet(eng::World& w);

// Analytics, with the power-ups' own vocabulary.
void ReportButton(eng::World& w, const std::string& button);
void ReportSurpriseBoxButton(eng::World& w, float fillPercent);
void ReportRvClicked(eng::World& w, const std::string& rvType);
void ReportRvWatched(eng::World& w, const std::string& rvType);
void ReportPowerUpUsed(eng::World& w, const std::string& powerUpName);
void ReportTransaction(eng::World& w, const std::string& productId, int pricePaid);

}  // namespace powerups
}  // namespace ambrel
