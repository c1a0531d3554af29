// The game-over screen: the score counted up, the best score, one revive offer with its
// countdown, and the retry, remove-ads, leaderboard, share and rate buttons.
#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/ui.h"
#include "session/surprise_box_meter.h"

namespace ambrel {

class PanelManager;
class ScoreManager;
class CoinManager;

class GameOverManager : public eng::Component {
public:
    // The share of the 24-hour best a score needs for a revive offer.
    static constexpr float kReviveShare = 0.35f;

    eng::Text* bestScoreText = nullptr;              // set in the scene
    eng::Text* scoreText = nullptr;                  // set in the scene
    eng::GameObject* tapToContinueButton = nullptr;  // set in the scene
    eng::GameObject* reviveText = nullptr;           // set in the scene
    eng::GameObject* reviveButton = nullptr;         // set in the scene
    eng::GameObject* retryButton = nullptr;          // set in the scene
    eng::GameObject* homeButton = nullptr;           // set in the scene: shown with retry
    // Shown, with its animation "Pop", once the count-up reaches a new best; set in the scene.
    eng::GameObject* newBestBadge = nullptr;
    CoinManager* coinManager = nullptr;                 // set in the scene
    SurpriseBoxMeter* surpriseBoxController = nullptr;  // set in the scene
    int reviveSecondsLeft = 5;

    // Set by the scene parts that own these buttons' features (purchases, social).
    std::function<void()> onRemoveAds, onLeaderboard, onShare, onRate;
    // Whether the device can reach the internet; the social features set it.
    std::function<bool()> internetStatus;

    void OnReviveCountdownAnimationFinished();
    void OnClickTapToContinueButton();
    void OnClickRetryButton();
    void OnClickReviveButton();
    void OnClickRemoveAds();
    void OnClickLeaderboardButton();
    void OnClickShareButton();
    void OnClickRateButton();
    void OnClickHomeButton();
    // This game's score beat the best there was when it began.
    bool IsNewBest() const { return newBest; }

    // Whether a score earns the revive offer against the 24-hour best (0 / 0 does not).
    static bool ScoreEarnsRevive(int score, int best24);

    void Awake() override;
    void OnEnable() override;

private:
    void Report(const char* button);
    // The offer is gone: revive controls away, retry shown.
    void CloseOffer();
    eng::Routine counterSt();
    eng::Routine CountRevive();

    eng::Ref<PanelManager> panelManager;
    eng::Ref<ScoreManager> scoreManager;
    // A revive offer is up and has not been answered: it ends the game at most once.
    bool offerOpen = false;
    bool newBest = false;
    bool counted = false;  // the count-up has shown the whole score
    void ShowNewBest();
};

// Places the bottom row of buttons by adverts and the screen's shape.
class GameOverLayout : public eng::Component {
public:
    eng::RectTransform* bottomButtons = nullptr;  // set in the scene
    void OnEnable() override;
};

}  // namespace ambrel
