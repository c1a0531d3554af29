// The first-game tutorial: tip 1 drags the first group up, tip 2 taps the second one to
// turn it, then a quiet watch over the first merges marks the tutorial completed.
#pragma once

#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/services.h"

namespace eng {
class World;
class Animator;
class Canvas;
}  // namespace eng

namespace ambrel {

class HexGridManager;
class ConnectionManager;

class TipController : public eng::Component {
public:
    enum class TipStatus { Tip1Completed = 1, Tip2Completed = 2, Tip3Completed = 3 };

    static constexpr const char* KeyTipStatus = "TipStatus";
    static constexpr const char* KeyIsTipIntro = "IsTipIntro";
    // How far the tip-1 group may move under a held pointer before the hint gives way.
    static constexpr float kDragHintDistance = 0.4f;
    // How close to the tip-2 group a press and its release must be to count as the tap.
    static constexpr float kTapDistance = 0.8f;
    // Where the overlay sits above the point it follows, in canvas units.
    static constexpr float kOverlayLift = 1490;

    eng::Animator* animator = nullptr;                // set in the scene
    eng::GameObject* thumb = nullptr;                 // set in the scene
    eng::GameObject* rotateArrowAnimation = nullptr;  // set in the scene

    static void ResetTip(eng::World& w);
    // The same reset as part of a caller's transaction.
    static void ResetTip(eng::Settings::Batch& b);
    static bool IsTip1Completed(eng::World& w);
    static bool IsTip2Completed(eng::World& w);
    static bool IsTipCompleted(eng::World& w);

    const std::string& TutorialType() const { return tutorialType; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ChangeTipStatus(TipStatus status);
    void Tip1();
    void ShowTip1();
    void Tip2();
    void ShowTip2();
    void StopAnimator();
    void Finish();
    eng::Vec3 GetScreenPosition(eng::Vec3 p, const eng::Canvas& canvas) const;
    eng::Routine IsSuccesTip1();
    void Report(const std::string& step, int stepId);
    eng::Vec2 PointerWorld() const;

    HexGridManager* hexGridManager = nullptr;
    eng::ObjRef hexGridManagerObj;
    ConnectionManager* connectionManager = nullptr;
    bool isRotate = false;
    bool isMatchTextShowed = false;
    eng::Canvas* canvas = nullptr;
    std::string tutorialType = "INTRO";
    eng::ObjRef tip1HexGroup;
    eng::ObjRef tip2HexGroup;
    eng::Vec2 touchStartPosition;
    bool isHold = false;
};

}  // namespace ambrel
