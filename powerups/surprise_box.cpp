/*
 * Turns score into prizes: the controller measures the points gained since the last opening, and a
 * click on a full meter shows the popup. A watched video makes the popup draw and store a prize,
 * and the collect press sends the card flying to its counter. The meter starts again when the
 * popup closes after a successful video, not when the prize is stored. The panel and the card call
 * each other: the panel starts the flight, and 0.2 s later the card asks the panel to close. By
 * then the card must hang outside the popup, because hiding the popup would stop the flight.
 */
#include "powerups/surprise_box.h"

#include <algorithm>
#include <cmath>

#include "board/scene_names.h"
#include "engine/counter.h"
#include "engine/world.h"
#include "powerups/powerup_links.h"
#include "powerups/undo_controller.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"

namespace ambrel {

namespace {
ScoreManager* FindScore(eng::World& w) {
    eng::GameObject* canvas = w.Find(names::kCanvas);
    return canvas ? canvas->GetComponent<ScoreManager>() : nullptr;
}

// Canvas-unit offset of an object's centre from the screen's centre: the anchored
// position, in a full-screen parent, that puts a card on top of it.
eng::Vec2 OffsetFromCentre(eng::World& w, const eng::GameObject& o) {
    // RectOf answers in screen pixels, hence the division by the canvas scale: a centre 300 pixels
    // right of the middle at scale 1.5 gives x = 200. The rectangles must be laid out before this
    // is called.
    eng::Vec2 c = w.ui().RectOf(o).Center();
    float s = w.ui().scaleFactor();
    return {(c.x - w.camera().screenWidth * 0.5f) / s, (c.y - w.camera().screenHeight * 0.5f) / s};
}
}  // namespace

// ------------------------------------------------------------------ the meter

int SurpriseBoxController::CurrentScore() const {
    ScoreManager* s = FindScore(world());
    return s ? s->Score() : 0;
}

// The score counts from surpriseBoxScore and is capped at boxFillScore. The remainder is taken by
// 501 rather than 500, so that a full box stays at 100 instead of wrapping to 0. With a base of
// 500, a score of 730 gives 230 / 500 = 46 percent. A score below the base gives a negative
// percentage.
float SurpriseBoxController::GetFillPercent(int score) const {
    float d = static_cast<float>(score - surpriseBoxScore);
    return std::fmod(std::min(boxFillScore, d), boxFillScore + 1) / boxFillScore * 100.0f;
}

void SurpriseBoxController::Refresh(int score) {
    // The picture moves in steps of ten percent: 46 becomes 40, so a = 56, the mask goes to -84
    // and the box to +84. The two offsets cancel out, which keeps the box still while the mask
    // uncovers it. A negative fill is held at zero for the bar alone.
    int q = static_cast<int>(GetFillPercent(score)) / 10 * 10;
    float a = static_cast<float>(q) / 100.0f * maxPositionY;
    if (mask) mask->anchoredPosition.y = a - maxPositionY;
    if (surpriseBoxActive) surpriseBoxActive->anchoredPosition.y = maxPositionY - a;
    if (fill) fill->sizeDelta.x = std::max(0.0f, a) / maxPositionY * fillLength;
    if (animator) animator->SetTrigger(a >= maxPositionY ? "Shake" : "Stop");
}

void SurpriseBoxController::ClickSurpriseBox() {
    int score = CurrentScore();
    powerups::ReportSurpriseBoxButton(world(), GetFillPercent(score));
    // The press is reported above even when the box is not full yet; the popup needs the whole 500
    // points.
    if (score - surpriseBoxScore < boxFillScore) return;
    if (surpriseBoxPanel)
        if (auto* panel = surpriseBoxPanel->GetComponent<SurpriseBoxPanel>()) panel->Show();
}

void SurpriseBoxController::SucceedSurpriseBox(int score) {
    // The current score becomes the new base, so points beyond the full mark are not carried over:
    // opened at 730, the box is full again at 1230.
    surpriseBoxScore = score;
    Refresh(score);
}

// ------------------------------------------------------------------ the popup

void SurpriseBoxPanel::Show() { gameObject().SetActive(true); }

void SurpriseBoxPanel::Start() {
    if (auto* c = world().Find(names::kCoin)) coinManager = c->GetComponent<CoinManager>();
    isSuccessVideo = false;
    if (prizeCardRect) prizeCardRect->anchoredPosition = firstPosition;
}

// Activating the popup pauses the game and ClickClose resumes it, so a popup hidden by another way
// would leave the game paused.
void SurpriseBoxPanel::OnEnable() {
    ShowOffer();
    powerups::PauseGame(world());
}

void SurpriseBoxPanel::OnDrawAhead() {
    // A prize card still flying to its counter is the player's to watch: left alone.
    if (prizeCardController && prizeCardController->Flying()) return;
    ShowOffer();
}

void SurpriseBoxPanel::ShowOffer() {
    if (winAPrizePanel) winAPrizePanel->SetActive(true);
    if (prizePanel) prizePanel->SetActive(false);
    if (prizeCardRect) {
        // The last flight left the card at its target and shrunk to about half size, so both place
        // and scale are put back.
        prizeCardRect->anchoredPosition = firstPosition;
        prizeCardRect->gameObject().SetLocalScale({1, 1, 1});
    }
    if (cardCoin && cardCoin->parent()) cardCoin->parent()->SetActive(true);
    if (cardUndo && cardUndo->parent()) cardUndo->parent()->SetActive(true);
    if (rVideoButton) rVideoButton->interactable = true;
}

void SurpriseBoxPanel::Update() {
    if (world().input().backDown) ClickClose();
}

void SurpriseBoxPanel::ClickRVideo() {
    // The button stays off while the video runs, so one offer cannot start two videos. Both the
    // early return and the callback must turn it on again.
    if (rVideoButton) rVideoButton->interactable = false;
    if (!powerups::RewardedVideoReady()) {
        if (rVideoButton) rVideoButton->interactable = true;
        return;
    }
    powerups::ReportRvClicked(world(), "SurpriseBox");
    // The popup may be destroyed before the video ends; the callback checks this reference before
    // it touches a member.
    eng::Ref<SurpriseBoxPanel> self(this);
    powerups::ShowRewardedVideo([self](bool success) {
        if (!self) return;
        if (self->rVideoButton) self->rVideoButton->interactable = true;
        if (success) self->OpenBox();
        // Remembered until ClickClose, which restarts the meter on the strength of it.
        self->isSuccessVideo = success;
        powerups::ReportRvWatched(self->world(), "SurpriseBox");
    });
}

void SurpriseBoxPanel::OpenBox() {
    if (boxOpenedWithCard) boxOpenedWithCard->SetActive(true);
    if (boxOpened) boxOpened->SetActive(false);
    if (prizeCard) prizeCard->SetEnabled(false);
    if (winAPrizePanel) winAPrizePanel->SetActive(false);
    if (prizePanel) prizePanel->SetActive(true);
    auto& rnd = world().random();
    // The upper bound is exclusive: 1 to 5 undos, or 20 to 100 coins in steps of 20. Both amounts
    // are drawn and written on their cards, but just one card is shown and one prize stored.
    int undos = rnd.Range(1, 6);
    int coins = rnd.Range(1, 6) * 20;
    auto amountText = [](eng::GameObject* card) -> eng::Text* {
        return card && card->childCount() > 0 ? card->GetChild(0)->GetComponent<eng::Text>() : nullptr;
    };
    if (auto* t = amountText(cardCoin)) t->text = std::to_string(coins);
    if (auto* t = amountText(cardUndo)) t->text = std::to_string(undos);
    if (cardCoin) cardCoin->SetActive(false);
    if (cardUndo) cardUndo->SetActive(false);
    auto& s = world().settings();
    // The prize is stored at once; the counters on screen catch up when the card lands.
    if (rnd.Range(0, 2) == 1) {
        if (onUsed) onUsed(PowerUpUse{"surpriseBox", -1, -1, "undo", undos});
        s.SetInt(UndoController::PrefsUndoQty, eng::AddToCounter(s.GetInt(UndoController::PrefsUndoQty, 0), undos));
        if (cardUndo) cardUndo->SetActive(true);
    } else {
        if (onUsed) onUsed(PowerUpUse{"surpriseBox", -1, -1, "coin", coins});
        s.SetInt(CoinManager::CoinKey, eng::AddToCounter(s.GetInt(CoinManager::CoinKey, CoinManager::DefaultCoin),
                                                         coins, CoinManager::MaxCoin));
        if (cardCoin) cardCoin->SetActive(true);
    }
}

void SurpriseBoxPanel::ClickGet() {
    // MoveToNextPosition does not check for a running flight, so the button goes off here to keep
    // a second press from starting another. ClickClose turns it on for the next prize.
    if (getButton) getButton->interactable = false;
    if (boxOpenedWithCard) boxOpenedWithCard->SetActive(false);
    if (boxOpened) boxOpened->SetActive(true);
    if (prizeCard) prizeCard->SetEnabled(true);
    if (prizeCardController) prizeCardController->MoveToNextPosition();
}

void SurpriseBoxPanel::ClickClose() {
    // Closed (Back, the close button) while the card is on its way: the card leaves the
    // popup first, or hiding the popup would stop its flight half way.
    if (prizeCardController && prizeCardController->Flying()) TakeCardOut();
    if (getButton) getButton->interactable = true;
    gameObject().SetActive(false);
    // Without a successful video the meter keeps its points, and the box can be clicked again.
    if (isSuccessVideo && surpriseBoxController) {
        ScoreManager* s = FindScore(world());
        surpriseBoxController->SucceedSurpriseBox(s ? s->Score() : 0);
    }
    isSuccessVideo = false;
    powerups::UnpauseGame(world());
}

void SurpriseBoxPanel::TakeCardOut() {
    // The parent check lets this run twice: ClosePopUp calls it, and ClickClose calls it again
    // while the card is flying.
    if (prizeCard && gameObject().parent() && prizeCard->gameObject().parent() != gameObject().parent())
        prizeCard->gameObject().SetParent(gameObject().parent(), true);
}

void SurpriseBoxPanel::ClosePopUp() {
    // The player may have closed it already, before its 0.2 s were over.
    if (!gameObject().activeSelf()) return;
    // The card keeps flying outside the popup while the popup closes.
    TakeCardOut();
    ClickClose();
}

// ------------------------------------------------------------------ the card

void PrizeCardController::Start() {
    if (cardCoin && cardCoin->parent()) rec = cardCoin->parent()->GetComponent<eng::RectTransform>();
}

void PrizeCardController::MoveToNextPosition() {
    // Looked up again in case the flight is asked for before Start has run. What moves is the
    // parent of cardCoin, for an undo prize too.
    if (!rec && cardCoin && cardCoin->parent()) rec = cardCoin->parent()->GetComponent<eng::RectTransform>();
    StartCoroutine(MoveToUndo());
}

eng::Routine PrizeCardController::MoveToUndo() {
    // Set before the first wait, so that closing the popup at any point of the flight finds the
    // card marked as flying.
    flying = true;
    eng::Vec2 target{0, 0};
    world().ui().Layout();
    if (cardCoin && cardCoin->activeSelf()) {
        // The "Coin" object only holds the balance; the counter is drawn by its icon.
        eng::GameObject* counter = coinManager ? coinManager->hexCoinImage : nullptr;
        target = counter && counter->activeInHierarchy() ? OffsetFromCentre(world(), *counter) : coinTarget;
    }
    if (cardUndo && cardUndo->activeSelf())
        target = undoController ? OffsetFromCentre(world(), undoController->gameObject()) : undoTarget;
    Invoke([this] { ClosePopUp(); }, 0.2);
    float t = 0;
    for (;;) {
        float dt = world().time().deltaTime;
        // Time runs threefold: the card arrives after a third of a second, rests there while still
        // shrinking, and the loop ends at t = 1.3, about 0.43 s in. The popup closes at 0.2 s,
        // when t is about 0.6.
        t += dt * 3;
        if (rec) {
            rec->anchoredPosition = firstPosition + (target - firstPosition) * std::clamp(t, 0.0f, 1.0f);
            eng::Vec3 s = rec->gameObject().localScale();
            float k = std::max(0.0f, s.x - ShrinkPerSecond * dt);
            rec->gameObject().SetLocalScale({k, k, k});
        }
        if (t >= 1.3f) break;
        co_await eng::NextFrame();
    }
    // The prize has been in the settings since the box opened; the counters are refreshed as the
    // card lands. The card then goes back under the parent of boxOpened, ready for the next prize.
    if (undoController) undoController->Refresh();
    if (coinManager) coinManager->RefreshText();
    if (boxOpened && boxOpened->parent()) gameObject().SetParent(boxOpened->parent(), true);
    flying = false;
}

void PrizeCardController::ClosePopUp() {
    if (surpriseBoxPanel) surpriseBoxPanel->ClosePopUp();
}

}  // namespace ambrel
