/*
 * Shows and hides the frame around the SDK's campaign video. NativeController asks the SDK for a
 * campaign when enabled, but its image and border appear only once the SDK raises
 * NativeCampaignWillShow. NativeToggler drives the same controller from another object's enabling
 * and disabling.
 */
#include "services/native_campaign.h"

#include <cmath>

#include "engine/debug_log.h"
#include "engine/world.h"

namespace ambrel {

namespace {
constexpr const char* kLocation = "mainScreen";
}

void NativeController::Awake() {
    auto& sdk = world().sdk();
    sdk.NativeCampaignWillShow.Add(eng::Callback<>::Of(this, &NativeController::OnShow));
    sdk.NativeCampaignWillHide.Add(eng::Callback<>::Of(this, &NativeController::OnHide));
    image = gameObject().FindChild("Image");
    // Starts hidden; OnShow reveals both objects when a campaign really comes.
    if (image) image->SetActive(false);
    if (border) border->SetActive(false);
    SetupVideoPlayer();
}

void NativeController::SetupVideoPlayer() {
    // Keeps a second call from adding another player. editorVideo is copied only at creation.
    if (videoPlayer) {
        eng::DebugLog("NativeCampaing::Controller::SetupVideoPlayer:: Video Controller already set !!");
        return;
    }
    eng::DebugLog("NativeCampaing::Controller::SetupVideoPlayer:: Adding Components!!");
    videoPlayer = gameObject().AddComponent<eng::NativeCampaignPlayer>();
    videoPlayer->editorVideo = editorVideo;
}

void NativeController::OnDestroy() {
    auto& sdk = world().sdk();
    // Undoes the two Adds in Awake, so the SDK does not call a destroyed component.
    sdk.NativeCampaignWillShow.Remove(eng::Callback<>::Of(this, &NativeController::OnShow));
    sdk.NativeCampaignWillHide.Remove(eng::Callback<>::Of(this, &NativeController::OnHide));
}

void NativeController::ToggleNative(bool show) {
    if (show) {
        world().sdk().ShowNativeCampaign(kLocation);
        return;
    }
    world().sdk().HideNativeCampaign();
    // Hides the views at once, without waiting for the SDK's hide event; running OnHide twice does
    // no harm.
    OnHide();
}

void NativeController::OnShow() {
    if (image) image->SetActive(true);
    if (border) border->SetActive(true);
}

void NativeController::OnHide() {
    if (image) image->SetActive(false);
    if (border) border->SetActive(false);
}

void NativeToggler::Awake() { nativeController = world().FindObjectOfType<NativeController>(); }

void NativeToggler::OnEnable() {
    if (!nativeController) return eng::DebugLog("NativeToggler::Native Controller not found!!!");
    nativeController->ToggleNative(true);
}

void NativeToggler::OnDisable() {
    if (!nativeController) return eng::DebugLog("NativeToggler::Native Controller not found!!!");
    nativeController->ToggleNative(false);
}

void NativeCampaignDemoSceneCubeRotator::Update() {
    // About its own y axis; this game's objects turn about z, so the turn is composed.
    float half = speed * world().time().deltaTime * eng::kDeg2Rad * 0.5f;
    // A quaternion holds half the turn angle: speed 2 over 0.5 s is a 1 degree turn, so half is
    // 0.5 degrees in radians.
    eng::Quat aboutY{0, std::sin(half), 0, std::cos(half)};
    gameObject().SetLocalRotation(gameObject().localRotation() * aboutY);
}

}  // namespace ambrel
