// The one place that shows and hides the screens and popups, keeps the popups' priority
// order for the Back key, and closes popups with their animation. Also the three small
// popups of the session: pause, warning and welcome back.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace ambrel {

enum class WarningTypes { NoInternet = 0, RestoredSuccess = 1 };

class PanelManager : public eng::Component {
public:
    // How long a popup's closing animation plays before the popup is hidden.
    static constexpr double kCloseSeconds = 0.1;

    // Set in the scene.
    eng::GameObject* homePanel = nullptr;
    eng::GameObject* hudPanel = nullptr;
    eng::GameObject* gameOverPanel = nullptr;
    eng::GameObject* settingsPanel = nullptr;
    eng::GameObject* shopPanel = nullptr;
    eng::GameObject* pausePanel = nullptr;
    eng::GameObject* welcomeBack = nullptr;
    eng::GameObject* warningPanel = nullptr;
    eng::GameObject* starterPackPanel = nullptr;
    eng::GameObject* dailyBonusPanel = nullptr;
    eng::GameObject* consentPanel = nullptr;
    eng::GameObject* tutorialConfirm = nullptr;  // asks before a game is given up for the tutorial
    eng::GameObject* dailyPanel = nullptr;       // the daily challenge's screen
    eng::GameObject* statisticsPanel = nullptr;
    // Highest priority first; built when first run.
    std::vector<eng::GameObject*> popups;

    // The shop's source fields, copied in by ShowShopPanel until the shop has its own.
    std::string shopSource, shopSourceType;

    void CloseAllPanel();
    void ShowHomePanel();
    void ShowHUDPanel();
    void ShowGameOverPanel();
    void ShowSettingsPanel();
    void CloseSettingsPanel();
    void ShowShopPanel(const std::string& shopSource, const std::string& shopSourceType);
    void CloseShopPanel();
    void ShowWarningPanel(WarningTypes type);
    void CloseWarningPanel();
    void ShowPausePanel();
    void ClosePausePanel();
    void ShowWelcomeBack();
    void CloseWelcomeBack();
    void ShowStarterPackPanel();
    void CloseStarterPackPanel();
    void ShowDailyBonusPanel();
    void CloseDailyBonusPanel();
    void ShowConsentPanel();
    void CloseConsentPanel();
    // A popup or the game-over screen covers the game: it takes every tap meant for what
    // is under it.
    bool CoversGame() const;
    void ShowDailyPanel();
    void CloseDailyPanel();
    void ShowStatisticsPanel();
    void CloseStatisticsPanel();
    // True exactly when no popup of higher priority than this one is open.
    bool IsLastOpenedPopup(const eng::GameObject* popupToCheck) const;
    // The timed close: plays the popup's "Close" animation, hides it 0.1 s later. Runs on
    // the panel manager so it completes although the popup is being hidden.
    void StartClosePanel(eng::GameObject* closingPanel);

    void Start() override;
    void Update() override;

private:
    eng::Routine ClosePanel(eng::ObjRef closingPanel);
};

// Every popup's closing animation: the trigger "Close" plays it, showing the popup again
// plays the opening one.
class PopupAnimation : public eng::Component {
public:
    void OnEnable() override;
};

class PausePanel : public eng::Component {
public:
    void OnClickHomeButton();
    void OnClickReplayButton();
    void OnClickSettingsButton();
    void OnClickCloseButton();
    void OnClickResumeButton();
    void Update() override;

private:
    void Report(const char* button);
};

class WarningPanel : public eng::Component {
public:
    eng::Text* warningText = nullptr;        // set in the scene
    eng::GameObject* unhappyIcon = nullptr;  // set in the scene
    WarningTypes warningType = WarningTypes::NoInternet;

    void Setup(WarningTypes type);
    void OnClickCloseButton();
    void Update() override;
};

class WelcomeBack : public eng::Component {
public:
    void OnClickResumeButton();
    void OnClickReplayButton();
    void Update() override;
};

}  // namespace ambrel
