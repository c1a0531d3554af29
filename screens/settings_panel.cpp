/*
 * Keeps the player's sound and music switches and runs the settings, tutorial and consent popups.
 * SoundManager loads the switches from the stored settings and applies them, while SoundToggle
 * only draws and flips what the manager holds. The popups close through the PanelManager on the
 * canvas, whose coroutine can finish although the popup itself is being hidden. Callbacks given to
 * PublishingService in Awake are taken back in OnDestroy. The consent state kept by the SDK
 * decides both whether the question is asked and which privacy rows the dialog shows.
 */
#include "screens/settings_panel.h"

#include "board/scene_names.h"
#include "engine/debug_log.h"
#include "engine/world.h"
#include "screens/panel_manager.h"
#include "services/publishing_service.h"

#ifndef AMBREL_LEGAL_HOST
#error "AMBREL_LEGAL_HOST comes from the build's setting of that name (see cmake/legal_host.cmake)"
#endif

namespace ambrel {

const char* LegalHost() { return AMBREL_LEGAL_HOST; }

namespace {

// Looked up at each use because a scene load makes the canvas anew. Null when the scene has no
// canvas or the canvas has no panel manager, so callers test the result.
PanelManager* Panels(eng::World& w) {
    eng::GameObject* canvas = w.Find(names::kCanvas);
    return canvas ? canvas->GetComponent<PanelManager>() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ sound

void SoundManager::Awake() {
    // The music source sits on an object that is kept across scenes, so the track is not tied to
    // this manager's life. Without that object bgMusic stays as it was, and the music calls check
    // for null.
    if (eng::GameObject* keeper = world().Find(names::kDontDestroyOnloadObject))
        bgMusic = keeper->GetComponent<eng::AudioSource>();
    auto& s = world().settings();
    // A missing key reads as 0, so sound and music are both on at the first launch.
    soundMute = s.GetInt(SoundMuteKey, 0) == 1;
    musicMute = s.GetInt(MusicMuteKey, 0) == 1;
    SetVolume();
    if (auto* ps = PublishingService::Instance) {
        ps->AddOnMuteSound(eng::Callback<>::Of(this, &SoundManager::DisableSound));
        ps->AddOnUnmuteSound(eng::Callback<>::Of(this, &SoundManager::EnableSound));
    }
}

void SoundManager::OnDestroy() {
    // Removal needs the same object and method as registration. A callback left behind would call
    // into a destroyed manager.
    if (auto* ps = PublishingService::Instance) {
        ps->RemoveOnMuteSound(eng::Callback<>::Of(this, &SoundManager::DisableSound));
        ps->RemoveOnUnmuteSound(eng::Callback<>::Of(this, &SoundManager::EnableSound));
    }
}

// Stored, remembered and applied in one step, so the saved setting and what is heard agree.
void SoundManager::SoundMute(bool muted) {
    world().settings().SetInt(SoundMuteKey, muted ? 1 : 0);
    soundMute = muted;
    SetVolume();
}

void SoundManager::MusicMute(bool muted) {
    world().settings().SetInt(MusicMuteKey, muted ? 1 : 0);
    musicMute = muted;
    SetVolume();
}

// Pausing is separate from the mute switch: it is not stored, and a muted track stays muted after
// it is resumed.
void SoundManager::MusicPause(bool paused) {
    if (!bgMusic) return;
    if (paused)
        bgMusic->Pause();
    else
        bgMusic->UnPause();
}

// The player's switches are left untouched, so EnableSound can work out the volume from them
// again: 0 if the sound is switched off, 1 if not.
void SoundManager::DisableSound() { world().sound().SetListenerVolume(0); }

// The SDK lifting its silence must not undo the player's own switches.
void SoundManager::EnableSound() { SetVolume(); }

void SoundManager::SetVolume() {
    world().sound().SetListenerVolume(soundMute ? 0.0f : 1.0f);
    if (bgMusic) bgMusic->SetMute(musicMute);
}

void SoundToggle::Awake() {
    if (eng::GameObject* canvas = world().Find(names::kCanvas)) soundManager = canvas->GetComponent<SoundManager>();
}

void SoundToggle::OnDrawAhead() {
    // Awake has not run while the popup was never open.
    if (!soundManager) Awake();
    Refresh();
}

void SoundToggle::Refresh() {
    if (!soundManager) return;
    // The state is read from the manager each time and not kept here, so the images cannot drift
    // from the setting.
    bool muted = isMusic ? soundManager->MusicMute() : soundManager->SoundMute();
    if (soundOnImage) soundOnImage->SetActive(!muted);
    if (soundOffImage) soundOffImage->SetActive(muted);
}

// Flips whatever the manager holds now, then redraws, because the manager knows nothing of the
// images.
void SoundToggle::OnValueChanged() {
    if (!soundManager) return;
    if (isMusic)
        soundManager->MusicMute(!soundManager->MusicMute());
    else
        soundManager->SoundMute(!soundManager->SoundMute());
    Refresh();
}

// ------------------------------------------------------------------ settings popup

void SettingsPanel::Awake() {
    // Login, failed login and logout all lead to the same refresh, so the button follows each
    // change of state.
    if (auto* ps = PublishingService::Instance) {
        ps->AddOnGameServicesLoginSucceeded(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
        ps->AddOnGameServicesLoginFailed(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
        ps->AddOnGameServicesLogout(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
    }
}

void SettingsPanel::OnDestroy() {
    if (auto* ps = PublishingService::Instance) {
        ps->RemoveOnGameServicesLoginSucceeded(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
        ps->RemoveOnGameServicesLoginFailed(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
        ps->RemoveOnGameServicesLogout(eng::Callback<>::Of(this, &SettingsPanel::UpdateGpgsButtonState));
    }
}

void SettingsPanel::OnEnable() {
    // A status line left from the last time the popup was open is dropped; -1 means that none is
    // showing.
    statusUntil = -1;
    ShowRows();
}

void SettingsPanel::ShowRows() {
    if (statusText) statusText->gameObject().SetActive(false);
    if (restorePurchase) restorePurchase->SetActive(false);
    if (GpgsButton) GpgsButton->gameObject().SetActive(true);
    // Run last, so a callback can still change the rows set just above.
    for (auto& refresh : onShown) refresh();
}

void TutorialConfirm::OnClickStartButton() {
    // The close runs on the panel manager, so the popup may still be on screen when onConfirm is
    // called. The confirmation goes ahead even if no panel manager is found.
    if (PanelManager* pm = Panels(world())) pm->StartClosePanel(&gameObject());
    if (onConfirm) onConfirm();
}

void TutorialConfirm::OnClickCloseButton() {
    if (PanelManager* pm = Panels(world())) pm->StartClosePanel(&gameObject());
}

void TutorialConfirm::Update() {
    if (!world().input().backDown) return;
    PanelManager* pm = Panels(world());
    // Unlike the settings, this popup answers Back only when no popup of higher priority is open.
    if (pm && pm->IsLastOpenedPopup(&gameObject())) OnClickCloseButton();
}

void SettingsPanel::Update() {
    if (statusText && statusUntil >= 0 && world().time().realtime >= statusUntil) {
        statusUntil = -1;
        statusText->gameObject().SetActive(false);
    }
    // The status line goes on time on a still screen too.
    WakeIn(statusText && statusUntil >= 0 ? statusUntil - world().time().realtime : kNoWake);
    // Back closes the settings whatever lies above it.
    if (!world().input().backDown) return;
    // The settings stay active while they close, so in this frame IsLastOpenedPopup is still false
    // for a pause popup beneath, and the same press does not also resume the game.
    if (PanelManager* pm = Panels(world())) pm->StartClosePanel(&gameObject());
}

void SettingsPanel::OnClickGPGSButton() {
    // Offline the player gets the warning popup instead of a status line; ShowWarningPanel also
    // pauses a running session.
    if (!world().device().InternetReachable()) {
        if (PanelManager* pm = Panels(world())) pm->ShowWarningPanel(WarningTypes::NoInternet);
        return;
    }
    // Online the button has nothing more to do; it still says where the player stands.
    bool signedIn = PublishingService::Instance && PublishingService::Instance->IsLoggedInGameServices();
    ShowStatus(signedIn ? kSignedIn : kNotSignedIn);
}

void SettingsPanel::ShowStatus(const std::string& text) {
    if (!statusText) return;
    statusText->text = text;
    statusText->gameObject().SetActive(true);
    // A second press replaces the text and starts the time afresh, because there is a single
    // deadline.
    statusUntil = world().time().realtime + kStatusSeconds;
}

void SettingsPanel::OnClickMoreAppsButton() {
    // Static, so the callback outlives this call should the SDK hold on to a reference.
    static const std::function<void()> onContinue = [] {};
    world().sdk().ShowPromotionStand("moreApps", onContinue);
}

void SettingsPanel::OnClickTOUButton() { OpenPage(kTermsOfUsePath); }
void SettingsPanel::OnClickPPButton() { OpenPage(kPrivacyPolicyPath); }

void SettingsPanel::OpenPage(const char* path) {
    // The joining slash is added here, so a host that already ends in one would give a double
    // slash.
    std::string url = std::string(LegalHost()) + "/" + path;
    if (!world().device().OpenUrl(url)) eng::DebugLog("could not open " + url);
}

bool ConsentPopup::IsDue(eng::World& w) { return w.sdk().ConsentState() == 0; }

void ConsentPopup::Answer(int state) {
    // Only the first answer counts. The popup can still be tapped during its closing animation,
    // and Back may arrive together with a tap; neither may send a second answer to the SDK.
    if (answered) return;
    answered = true;
    world().sdk().SetConsent(state);
    if (PanelManager* pm = Panels(world())) pm->CloseConsentPanel();
}

void SettingsDialog::Awake() {
    UpdateView();
    world().sdk().Setup();
}

// States 1 and 2 count as answered. State 0, for which ConsentPopup::IsDue asks the question, does
// not.
bool SettingsDialog::ShouldShowPrivacyPolicyOption() {
    int state = world().sdk().ConsentState();
    return state == 1 || state == 2;
}

// The two sets of rows exclude each other: before an answer the terms and the policy show,
// afterwards the privacy settings alone.
void SettingsDialog::UpdateView() {
    bool answered = ShouldShowPrivacyPolicyOption();
    if (mTermsOfUse) mTermsOfUse->SetActive(!answered);
    if (mPrivacyPolicy) mPrivacyPolicy->SetActive(!answered);
    if (mPrivacySettings) mPrivacySettings->SetActive(answered);
}

void SettingsDialog::OnPrivacySettingsButtonClicked() { world().sdk().ShowPrivacySettings(nullptr); }

}  // namespace ambrel
