// Sound and music switches, the settings popup and its privacy dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/sound.h"
#include "engine/ui.h"

namespace ambrel {

// Where the two legal pages live, without a trailing slash: the build's setting
// (cmake -DAMBREL_LEGAL_HOST=https://...). Only the pages' paths are fixed.
const char* LegalHost();
constexpr const char* kTermsOfUsePath = "terms_of_use_none_multiview.html";
constexpr const char* kPrivacyPolicyPath = "privacy_policy_none_multiview.html";

class SoundManager : public eng::Component {
public:
    static constexpr const char* SoundMuteKey = "SoundMute";
    static constexpr const char* MusicMuteKey = "MusicMute";

    eng::AudioSource* bgMusic = nullptr;  // found at creation on "DontDestroyOnloadObject"
    eng::Toggle* toggle = nullptr;        // set in the scene; not read
    bool soundMute = false;
    bool musicMute = false;

    bool SoundMute() const { return soundMute; }
    void SoundMute(bool muted);
    bool MusicMute() const { return musicMute; }
    void MusicMute(bool muted);
    void MusicPause(bool paused);
    void DisableSound();
    void EnableSound();

    void Awake() override;
    void OnDestroy() override;

private:
    void SetVolume();
};

class SoundToggle : public eng::Component {
public:
    eng::GameObject* soundOnImage = nullptr;   // set in the scene
    eng::GameObject* soundOffImage = nullptr;  // set in the scene
    bool isMusic = false;                      // set in the scene
    SoundManager* soundManager = nullptr;      // found at creation on "Canvas"

    void OnValueChanged();
    void Awake() override;
    void Start() override { Refresh(); }
    void OnDrawAhead() override;

private:
    void Refresh();
};

// Asks before the game on the board is given up for the tutorial.
class TutorialConfirm : public eng::Component {
public:
    static constexpr const char* kQuestion = "Start the tutorial? This game ends.";
    std::function<void()> onConfirm;  // set in the scene: the tutorial's game

    void OnClickStartButton();
    void OnClickCloseButton();
    void Update() override;
};

class SettingsPanel : public eng::Component {
public:
    eng::GameObject* restorePurchase = nullptr;  // set in the scene
    eng::Image* GpgsButton = nullptr;            // set in the scene
    // Ours: a line in the popup that answers the game-services button; set in the scene.
    eng::Text* statusText = nullptr;
    static constexpr double kStatusSeconds = 3;
    static constexpr const char* kSignedIn = "Signed in to game services";
    static constexpr const char* kNotSignedIn = "Not signed in to game services";
    // Refreshes of the popup's own switches, run each time it is shown.
    std::vector<std::function<void()>> onShown;

    void OnClickGPGSButton();
    void OnClickMoreAppsButton();
    void OnClickTOUButton();
    void OnClickPPButton();

    void Awake() override;
    void OnEnable() override;
    void OnDrawAhead() override { ShowRows(); }
    void Update() override;
    void OnDestroy() override;

private:
    void UpdateGpgsButtonState() {}
    // The rows as the popup opens: no status line, the switches as stored.
    void ShowRows();
    void OpenPage(const char* path);
    void ShowStatus(const std::string& text);

    double statusUntil = -1;  // real time at which the status line goes
};

// The advertising consent question: the game's own popup, shown at a launch while the
// SDK has no answer (a first launch, or one killed before the player answered). The SDK
// keeps the answer; the settings' privacy settings change it later.
class ConsentPopup : public eng::Component {
public:
    static constexpr int kNonPersonalised = 1;
    static constexpr int kPersonalised = 2;
    static bool IsDue(eng::World& w);

    void OnClickPersonalisedButton() { Answer(kPersonalised); }
    void OnClickNonPersonalisedButton() { Answer(kNonPersonalised); }
    // Closing it, with its corner or Back, shares nothing: non-personalised.
    void OnClickCloseButton() { Answer(kNonPersonalised); }

    void OnEnable() override { answered = false; }

private:
    void Answer(int state);
    bool answered = false;  // a second press while it closes counts for nothing
};

class SettingsDialog : public eng::Component {
public:
    eng::GameObject* mTermsOfUse = nullptr;  // set in the scene; may be missing
    eng::GameObject* mPrivacyPolicy = nullptr;
    eng::GameObject* mPrivacySettings = nullptr;

    void OnPrivacySettingsButtonClicked();
    bool ShouldShowPrivacyPolicyOption();
    void OnKalpReady() { UpdateView(); }

    void Awake() override;
    void OnEnable() override { UpdateView(); }
    void OnDrawAhead() override { UpdateView(); }

private:
    void UpdateView();
};

}  // namespace ambrel
