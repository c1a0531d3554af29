/*
 * Finds the session through the world's slot and passes advert requests on to the publishing side.
 */
#include "screens/game_session.h"

#include "engine/world.h"

namespace ambrel {

GameSession* GameSession::CurrentIn(eng::World& w) { return w.Slot<GameSession>().get(); }

void GameSession::ShowInterstitial(eng::World& w, InterstitialLocation where, std::function<void()> onContinue) {
    w.sdk().ShowInterstitial(InterstitialLocationName(where), std::move(onContinue));
}

// False, too, when there is no publishing service.
bool GameSession::RewardedVideoReady() {
    return PublishingService::Instance && PublishingService::Instance->IsRewardedVideoAvailable();
}

}  // namespace ambrel
