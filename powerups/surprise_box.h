// The surprise box: a meter filled by score; when full, a video opens it for a prize card
// of coins or undos that flies to the coin counter or the undo button.
#pragma once

#include "engine/animator.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "powerups/powerup_use.h"
#include "session/surprise_box_meter.h"

namespace ambrel {

class CoinManager;
class PrizeCardController;
class SurpriseBoxPanel;
class UndoController;

class SurpriseBoxController : public SurpriseBoxMeter {
public:
    static constexpr float maxPositionY = 140.0f;

    eng::GameObject* surpriseBoxPanel = nullptr;      // scene: the popup
    eng::RectTransform* mask = nullptr;               // scene
    eng::RectTransform* surpriseBoxActive = nullptr;  // scene: the filled box inside the mask
    eng::Animator* animator = nullptr;                // scene: "Shake" and "Stop"
    // The filled part as drawn: our canvas has no clipping masks, so the fill is a bar of
    // its own, as long as the mask has uncovered.
    eng::RectTransform* fill = nullptr;  // scene
    float fillLength = 140.0f;           // scene: the bar's full length

    void Refresh(int score);
    float GetFillPercent(int score) const override;
    void ClickSurpriseBox();
    void SucceedSurpriseBox(int score);
    int SurpriseBoxScore() const { return surpriseBoxScore; }
    // The score has filled the box: it opens for a prize.
    bool IsFull() const { return CurrentScore() - surpriseBoxScore >= boxFillScore; }
    void SurpriseBoxScore(int v) { surpriseBoxScore = v; }

private:
    int CurrentScore() const;

    int surpriseBoxScore = 0;
    float boxFillScore = 500.0f;
};

class SurpriseBoxPanel : public eng::Component {
public:
    eng::Button* rVideoButton = nullptr;                     // scene
    SurpriseBoxController* surpriseBoxController = nullptr;  // scene
    eng::GameObject* prizePanel = nullptr;                   // scene
    eng::GameObject* winAPrizePanel = nullptr;               // scene
    eng::GameObject* cardCoin = nullptr;                     // scene; first child: the amount
    eng::GameObject* cardUndo = nullptr;                     // scene; first child: the amount
    UndoController* undoController = nullptr;                // scene
    eng::GameObject* boxOpened = nullptr;                    // scene
    eng::GameObject* boxOpenedWithCard = nullptr;            // scene
    eng::Image* prizeCard = nullptr;                         // scene: the card picture that flies
    PrizeCardController* prizeCardController = nullptr;      // scene
    eng::Button* getButton = nullptr;                        // scene
    eng::RectTransform* prizeCardRect = nullptr;             // scene
    PowerUpListener onUsed;

    void ClickRVideo();
    void ClickClose();
    void ClickGet();
    void ClosePopUp();
    // Shows the popup on its offer page.
    void Show();
    bool IsSuccessVideo() const { return isSuccessVideo; }

    void Start() override;
    void OnEnable() override;
    void OnDrawAhead() override;
    void Update() override;

private:
    // The offer page, its card in place and the video button ready.
    void ShowOffer();
    void OpenBox();
    void TakeCardOut();

    CoinManager* coinManager = nullptr;
    bool isSuccessVideo = false;
    eng::Vec2 firstPosition{0, 65};
};

class PrizeCardController : public eng::Component {
public:
    // The card shrinks from full size at this rate per second of game time.
    static constexpr float ShrinkPerSecond = 1.2f;

    eng::GameObject* cardCoin = nullptr;           // scene
    eng::GameObject* cardUndo = nullptr;           // scene
    UndoController* undoController = nullptr;      // scene
    CoinManager* coinManager = nullptr;            // scene
    eng::GameObject* boxOpened = nullptr;          // scene
    SurpriseBoxPanel* surpriseBoxPanel = nullptr;  // scene
    // Where the card goes, as canvas-unit offsets from the screen's centre; scene data.
    eng::Vec2 coinTarget{-350, 900};
    eng::Vec2 undoTarget{400, -450};

    void MoveToNextPosition();
    bool Flying() const { return flying; }

    void Start() override;

private:
    eng::Routine MoveToUndo();
    void ClosePopUp();

    eng::RectTransform* rec = nullptr;
    eng::Vec2 firstPosition{0, 65};
    bool flying = false;
};

}  // namespace ambrel
