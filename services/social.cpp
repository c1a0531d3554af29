/*
 * Carries the player's social actions to the publishing service, the device and the SDK.
 * Leaderboard and rating requests pass the internet test first and end at the warning callback
 * when it fails. Sharing skips that test: a coroutine replaces the screenshot file and then hands
 * its path to the SDK.
 */
#include "services/social.h"

#include <cstdio>

#include "engine/debug_log.h"
#include "engine/world.h"
#include "services/publishing_service.h"

namespace ambrel {

bool InternetChecker::Status() {
    eng::World* w = eng::World::Current();
    // With no current world the answer is false, so callers treat it as being offline.
    return w && w->device().InternetReachable();
}

void SocialManager::NoInternet() {
    if (showNoInternetWarning) showNoInternetWarning();
}

void SocialManager::ShowLeaderboard() {
    if (!InternetChecker::Status()) return NoInternet();
    if (PublishingService::Instance) PublishingService::Instance->ShowLeaderboard();
}

void SocialManager::Rate() {
    if (!InternetChecker::Status()) return NoInternet();
    if (PublishingService::Instance) PublishingService::Instance->ShowRateUs();
}

std::string SocialManager::ScreenshotPath() const {
    std::string folder = world().device().DataFolder();
    return folder.empty() ? screenshotFileName : folder + "/" + screenshotFileName;
}

void SocialManager::Share() { StartCoroutine(ShareRoutine()); }

eng::Routine SocialManager::ShareRoutine() {
    eng::Device& device = world().device();
    std::string path = ScreenshotPath();
    // The file name is fixed, so the previous picture would otherwise still lie at this path if
    // the capture failed.
    if (device.FileExists(path)) device.RemoveFile(path);
    // The finished frame is the one captured.
    co_await eng::EndOfFrame();
    std::string error;
    if (!device.CaptureScreenPng(path, &error)) {
        // Sharing a picture that was never written would share nothing, or an old one.
        std::fprintf(stderr, "ambrel: the screenshot to share could not be written: %s\n", error.c_str());
        co_return;
    }
    world().sdk().ShareImage(path);
}

void ButtonInternetCheck::Check() {
    if (auto* b = gameObject().GetComponent<eng::Button>()) b->interactable = InternetChecker::Status();
}

void SocialNotConnectedCanvas::Start() {
    const auto& cam = world().camera();
    // A square screen counts as portrait.
    bool portrait = cam.screenHeight >= cam.screenWidth;
    eng::DebugLog(std::string("SocialNotConnectedCanvas::Start: screen orientation is ") +
                  (portrait ? "Portrait" : "LandscapeLeft"));
    if (!panel) return;
    if (portrait)
        panel->SetAnchors({0.1f, 0.3f}, {0.9f, 0.7f});
    else
        panel->SetAnchors({0.2f, 0.2f}, {0.8f, 0.8f});
    // Zero size and offset make the panel fill its anchors exactly: in a 1080 by 1920 parent, the
    // portrait anchors give 864 by 768.
    panel->sizeDelta = {0, 0};
    panel->anchoredPosition = {0, 0};
}

void SocialNotConnectedCanvas::OnClickClose() { world().Destroy(&gameObject()); }

namespace {
// The flag is a static of the calling method, so each feature is reported once per process.
void SayOnce(bool& said, const char* what) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "ambrel: %s needs Android; this build does nothing for it\n", what);
}
}  // namespace

void AndroidBridge::ShowAlertMessage(const std::string&, const std::string&) {
    static bool said = false;
    SayOnce(said, "the alert dialog");
}

void AndroidBridge::ShowSocialSharing(const std::string&, const std::string&, const std::string&) {
    static bool said = false;
    SayOnce(said, "the share intent");
}

}  // namespace ambrel
