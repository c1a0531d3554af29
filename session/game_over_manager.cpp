/*
 * Runs the end-of-game screen: OnEnable fills it, decides whether a revive is offered, and starts
 * two coroutines, one counting the score up and one counting the seconds left. Without an offer
 * the game ends at once through GameManager::GameOver. With one, that call waits for the countdown
 * animation to finish or for a tap to continue, while a revive goes to GameManager::Revive
 * instead. These answers share offerOpen, so the first one taken shuts out the others.
 */
#include "session/game_over_manager.h"

#include <cmath>
#include <string>

#include "board/game_slot.h"
#include "board/launch_state.h"
#include "engine/animator.h"
#include "engine/world.h"
#include "resolution/score_manager.h"
#include "screens/camera_size_control.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "services/publishing_service.h"
#include "session/game_manager.h"

namespace ambrel {

namespace {
void SetShown(eng::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

// With a 24-hour best of 1000, a score of 400 gives 0.4 and passes, while 340 gives 0.34 and
// fails. A score above 0 against a best of 0 divides to infinity and passes.
bool GameOverManager::ScoreEarnsRevive(int score, int best24) {
    // 0 / 0 is not a number and fails the test, as it should: nothing to revive for.
    float share = static_cast<float>(score) / static_cast<float>(best24);
    return share >= kReviveShare;
}

void GameOverManager::Awake() {
    panelManager = gameObject().GetComponentInParent<PanelManager>();
    scoreManager = gameObject().GetComponentInParent<ScoreManager>();
}

void GameOverManager::Report(const char* button) { analytics::ButtonClick(DDNAConstants::ScreenGameOver, button); }

void GameOverManager::OnEnable() {
    GameManager* gm = GameManager::InstanceIn(world());
    ScoreManager* sm = scoreManager.get();
    if (!gm || !sm) return;
    auto* anim = gameObject().GetComponent<eng::Animator>();
    // A tap to continue disables the animator, so it has to be enabled again before a trigger is
    // set below.
    if (anim) anim->SetEnabled(true);
    int score = sm->Score();
    newBest = score > 0 && score > sm->BestBeforeGame();
    counted = false;
    SetShown(newBestBadge, false);  // until the count-up reaches it

    StartCoroutine(counterSt());

    // The game has raised the stored best at every rest: it is a new best when it beat
    // the best it began with.
    if (sm->BestBeforeGame() < score) {
        if (!sm->StoreBestAndLastScore() && sm->reportScore) sm->reportScore(ScoreManager::LEADERBOARD_ID, score);
        if (bestScoreText) bestScoreText->text = "Best Score " + std::to_string(score);
        analytics::LevelUp();
    } else {
        if (bestScoreText) bestScoreText->text = "Best Score " + std::to_string(sm->GetBestScore());
    }

    // The 24-hour best is read before this game is stored into it.
    // No revive in the daily: its results compare fairly.
    bool offered = !GameSlot::Daily(world()) && !gm->IsReviveRequested() && GameManager::RewardedVideoReady() &&
                   ScoreEarnsRevive(score, sm->GetBestScore24());
    SetShown(tapToContinueButton, offered);
    SetShown(reviveText, offered);
    SetShown(reviveButton, offered);
    SetShown(retryButton, !offered);
    SetShown(homeButton, !offered);
    // offerOpen is set before anything can answer the offer. Without an offer it is cleared before
    // GameOver, the second of the two calls that end a game.
    if (offered) {
        offerOpen = true;
        if (anim) anim->SetTrigger("GameOverRevive");
        analytics::RvImpression(DDNAConstants::ScreenGameOver, DDNAConstants::RvTypeRevive);
    } else {
        offerOpen = false;
        if (anim) anim->SetTrigger("GameOver");
        gm->GameOver();
    }

    sm->StoreBestScore24();

    if (!gm->isReviveClosed) {
        // An ended game holds its duration; one still on offer holds its start mark.
        float duration = gm->GameState() == GameManager::States::GameOver
                             ? gm->MissionDuration()
                             : static_cast<float>(world().time().realtime) - gm->MissionDuration();
        float fill = surpriseBoxController ? surpriseBoxController->GetFillPercent(score) : 0.0f;
        analytics::MissionFailed(offered, Launch(world()).isMissionTutorial, duration, fill);
    }

    StartCoroutine(CountRevive());
}

// t grows by twice the frame time, so the count-up lasts half a second: at t = 0.3 a score of 500
// shows 150. The cap at 1 makes the last pass show the whole score however long the frame was.
eng::Routine GameOverManager::counterSt() {
    float t = 0;
    while (true) {
        t += 2 * world().time().deltaTime;
        int score = scoreManager ? scoreManager->Score() : 0;
        float shown = static_cast<float>(score) * std::min(t, 1.0f);
        if (scoreText) scoreText->text = std::to_string(static_cast<long>(std::nearbyint(shown)));
        if (t >= 1) break;
        co_await eng::NextFrame();
    }
    // The badge needs both the count-up done and no open offer. Whichever comes last shows it:
    // this coroutine, or CloseOffer, which tests counted.
    counted = true;
    if (!offerOpen) ShowNewBest();
}

// An active badge is left alone, so "Pop" does not start over. OnEnable hides the badge again for
// the next showing.
void GameOverManager::ShowNewBest() {
    if (!newBest || !newBestBadge || newBestBadge->activeSelf()) return;
    newBestBadge->SetActive(true);
    if (auto* anim = newBestBadge->GetComponent<eng::Animator>()) anim->Play("Pop");
}

// Only keeps the number handed to analytics and to Revive. Reaching 0 does not close the offer;
// OnReviveCountdownAnimationFinished does that.
eng::Routine GameOverManager::CountRevive() {
    while (reviveSecondsLeft > 0) {
        co_await eng::RealSeconds(1);
        --reviveSecondsLeft;
    }
}

// Changes the screen only. The callers follow it with GameOver, which ends the game.
void GameOverManager::CloseOffer() {
    offerOpen = false;
    SetShown(tapToContinueButton, false);
    SetShown(reviveText, false);
    SetShown(reviveButton, false);
    SetShown(retryButton, true);
    SetShown(homeButton, true);
    if (counted) ShowNewBest();
}

void GameOverManager::OnReviveCountdownAnimationFinished() {
    if (!offerOpen) return;
    CloseOffer();
    if (GameManager* gm = GameManager::InstanceIn(world())) gm->GameOver();
}

void GameOverManager::OnClickTapToContinueButton() {
    if (!offerOpen) return;
    Report("TapToContinueButton");
    // Stops the countdown animation, whose end would otherwise answer the same offer.
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) anim->SetEnabled(false);
    CloseOffer();
    if (GameManager* gm = GameManager::InstanceIn(world())) gm->GameOver();
}

void GameOverManager::OnClickRetryButton() {
    Report("RetryButton");
    if (GameManager* gm = GameManager::InstanceIn(world())) gm->Retry(false);
}

void GameOverManager::OnClickReviveButton() {
    if (!offerOpen) return;
    Report("ReviveButton");
    // Returning here leaves offerOpen set, so the player can try again until the countdown closes
    // the offer.
    if (internetStatus && !internetStatus()) {
        if (panelManager) panelManager->ShowWarningPanel(WarningTypes::NoInternet);
        return;
    }
    // Readiness decides only whether the click is reported; Revive is called either way.
    if (GameManager::RewardedVideoReady())
        analytics::RvClicked(DDNAConstants::ScreenGameOver, DDNAConstants::RvTypeRevive, reviveSecondsLeft);
    // CloseOffer and GameOver are left out on purpose here: the screen is hidden and the game is
    // handed to Revive without being ended.
    offerOpen = false;
    int secondsLeft = reviveSecondsLeft;
    gameObject().SetActive(false);
    if (GameManager* gm = GameManager::InstanceIn(world())) gm->Revive(secondsLeft);
}

void GameOverManager::OnClickRemoveAds() {
    Report("NoAdsButton");
    if (onRemoveAds) onRemoveAds();
}

void GameOverManager::OnClickLeaderboardButton() {
    Report("LeaderboardButton");
    if (onLeaderboard) onLeaderboard();
}

void GameOverManager::OnClickShareButton() {
    Report("ShareButton");
    if (onShare) onShare();
}

void GameOverManager::OnClickHomeButton() {
    Report("HomeButton");
    if (GameManager* gm = GameManager::InstanceIn(world())) gm->CallBackToMainMenuLocation();
}

void GameOverManager::OnClickRateButton() {
    Report("RateButton");
    if (onRate) onRate();
}

void GameOverLayout::OnEnable() {
    if (!bottomButtons) return;
    // With no publishing service the row is placed as if adverts were on. The height is worked out
    // on enabling only, so a change in adverts shows the next time the screen opens.
    bool ads = !PublishingService::Instance || PublishingService::Instance->AreAdsEnabled();
    bool iphoneX = CameraSizeControl::IsIPhoneX(world());
    bottomButtons->anchoredPosition.y = ads ? (iphoneX ? 380.0f : 300.0f) : (iphoneX ? 360.0f : 240.0f);
}

}  // namespace ambrel
