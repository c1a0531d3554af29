/*
 * Fits the view and the canvas to the window, the adverts and the banner. The banner's height is
 * the shared state: BackgroundController writes it to the launch state when the SDK reports it,
 * and CameraSizeControl notices the change in its Update and fits the camera again. The controller
 * outlives scene loads in the world's slot, and each scene hands it a new strip through Adopt. The
 * canvas scaling and the one phone's shift are applied once, at start-up.
 */
#include "screens/screen_fitting.h"

#include "board/launch_state.h"
#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/publishing_sdk.h"
#include "engine/world.h"
#include "screens/camera_size_control.h"
#include "screens/play_fit.h"
#include "services/publishing_service.h"

namespace ambrel {

void CameraSizeControl::Awake() { Fit(); }

void CameraSizeControl::Update() {
    const auto& c = world().camera();
    if (c.screenWidth != fittedW_ || c.screenHeight != fittedH_ || AdsShown() != fittedAds_ ||
        Launch(world()).backgroundLastHeight != fittedBanner_)
        Fit();
}

// Without a publishing service adverts count as shown, so room for the strip is kept; FitPlay
// assumes 130 units while no height is reported.
bool CameraSizeControl::AdsShown() {
    return !PublishingService::Instance || PublishingService::Instance->mAreAdsEnabled;
}

void CameraSizeControl::Fit() {
    auto& cam = world().camera();
    // The inputs are recorded first and FitPlay gets those same values, so Update compares against
    // exactly what was fitted. Example: 1080 by 1920 with adverts and no reported height leaves
    // 1578 pixels for 9.32 world units, about 169.3 pixels each, which gives a size of about 5.67
    // and a y of about 1.38.
    fittedW_ = cam.screenWidth;
    fittedH_ = cam.screenHeight;
    fittedAds_ = AdsShown();
    fittedBanner_ = Launch(world()).backgroundLastHeight;
    // The board, the waiting group and the power-up row between the top row and the
    // banner's strip (or the bottom edge without adverts), whatever the screen's shape.
    PlayFit f = FitPlay(fittedW_, fittedH_, fittedAds_, static_cast<float>(fittedBanner_));
    cam.orthographicSize = f.cameraSize;
    cam.position.y = f.cameraY;
}

void CanvasScalerControl::Awake() {
    if (!CameraSizeControl::IsLongScreen(world())) return;
    if (auto* canvas = gameObject().GetComponent<eng::Canvas>()) {
        canvas->matchWidthOrHeight = true;
        canvas->match = 0;
    }
}

void BackgroundController::Awake() {
    auto& kept = world().Slot<BackgroundController>();
    // A second controller destroys itself before it registers, so one controller per world listens
    // to the banner and registered_ stays false on the duplicate.
    if (kept && kept.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    kept = this;
    gameObject().DontDestroyOnLoad();
    world().sdk().BannerStatusChanged.Add(eng::Callback<int>::Of(this, &BackgroundController::ShowBannersBackground));
    registered_ = true;
    const int last = Launch(world()).backgroundLastHeight;
    if (last > 0) ShowBannersBackground(last);
}

void BackgroundController::Adopt(eng::World& world, eng::GameObject* strip) {
    BackgroundController* c = world.Slot<BackgroundController>().get();
    if (!c) {
        eng::GameObject* o = world.CreateObject("BackgroundController");
        c = o->AddComponent<BackgroundController>();
    }
    c->backgroundImage = strip;
    c->backgroundRect = strip ? strip->GetComponent<eng::RectTransform>() : nullptr;
    // The controller may have handled the last report before it had this strip, so the height is
    // applied again.
    const int last = Launch(world).backgroundLastHeight;
    if (last > 0) c->ShowBannersBackground(last);
}

void BackgroundController::OnDestroy() {
    if (registered_)
        world().sdk().BannerStatusChanged.Remove(
            eng::Callback<int>::Of(this, &BackgroundController::ShowBannersBackground));
    auto& kept = world().Slot<BackgroundController>();
    // Only the controller that holds the slot empties it; a duplicate being destroyed must leave
    // the survivor in place.
    if (kept.get() == this) kept.reset();
}

void BackgroundController::ShowBannersBackground(int adHeight) {
    Launch(world()).backgroundLastHeight = adHeight;
    // The strip is 20 units taller than the banner: a height of 130 gives 150, placed at y = 65.
    // Zero sets both size and position to 0.
    float h = adHeight > 0 ? static_cast<float>(adHeight + 20) : 0;
    eng::DebugLog("BackgroundController: banner height " + std::to_string(adHeight));
    if (backgroundRect) {
        backgroundRect->sizeDelta.y = h;
        backgroundRect->anchoredPosition.y = h > 0 ? h / 2 - 10 : 0;
    }
    if (backgroundImage) backgroundImage->SetActive(true);
}

void Galaxy_s10e::Start() {
    rect = gameObject().GetComponent<eng::RectTransform>();
    std::string model = world().device().DeviceModel(), name = world().device().DeviceName();
    eng::DebugLog("DEBUG: Galaxy_s10e -> DeviceModel = " + model + ", DeviceName = " + name);
    // The shift is relative to the scene's position, so it belongs in Start, which runs once;
    // repeating it would move the element further each time.
    if ((model == "samsung SM-G970F" || name == "Galaxy S10e") && rect) rect->anchoredPosition.y -= moveDownBy;
}

void Loading::Update() {
    // Scaled by the frame time, so the speed does not depend on the frame rate: 200 degrees a
    // second, a full turn in 1.8 s.
    float degrees = -200.0f * world().time().deltaTime;
    gameObject().SetLocalRotation(gameObject().localRotation() * eng::Quat::AboutZ(degrees));
}

}  // namespace ambrel
