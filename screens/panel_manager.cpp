/*
 * Screens and popups are scene objects that get switched on and off here, and the popup list
 * filled in Start decides which popup a Back press belongs to. Opening is immediate. A popup's
 * close goes through StartClosePanel, whose coroutine plays the animation first and deactivates
 * the object 0.1 s later. The shop and the warning pause the current GameSession when they open
 * and unpause it when they close. The pause, warning and welcome back popups look that session up
 * again at each use, since it can be absent, and hand it the player's choice.
 */
#include "screens/panel_manager.h"

#include "engine/animator.h"
#include "engine/world.h"
#include "resolution/score_manager.h"
#include "screens/game_session.h"
#include "screens/settings_panel.h"
#include "services/analytics_events.h"

namespace ambrel {

namespace {
// A panel the scene left null is skipped, so ShowHomePanel and the methods like it need no check
// of their own.
void Show(eng::GameObject* o) {
    if (o) o->SetActive(true);
}
void Hide(eng::GameObject* o) {
    if (o) o->SetActive(false);
}
bool BackPressed(const eng::Component& c) { return c.world().input().backDown; }
}  // namespace

void PanelManager::Start() {
    // The order is the Back key's priority: IsLastOpenedPopup walks it from the front, so a popup
    // yields to any open one listed before it. The settings stand before the pause popup because
    // they can be opened from it.
    popups = {consentPanel,  warningPanel,    dailyBonusPanel, starterPackPanel, welcomeBack, tutorialConfirm,
              settingsPanel, statisticsPanel, pausePanel,      dailyPanel,       shopPanel};
    // Asked before anything else, over whatever the launch opened.
    if (consentPanel && ConsentPopup::IsDue(world())) ShowConsentPanel();
}

void PanelManager::Update() {
    // The consent question stands above everything: a Back while it is up is its answer
    // and reaches no popup below (the welcome back, the settings take Back from anywhere).
    // The panel manager runs before the popups, so it sees Back first.
    if (!consentPanel || !consentPanel->activeInHierarchy() || !world().input().backDown) return;
    // Clearing the flag uses up the press; otherwise the warning popup, which runs later in the
    // frame, would close on the same key.
    world().input().backDown = false;
    if (auto* consent = consentPanel->GetComponent<ConsentPopup>()) consent->OnClickCloseButton();
}

// Hides at once, without the closing animation. Popups outside this list, such as the consent
// question or the warning, stay as they are when the screen changes.
void PanelManager::CloseAllPanel() {
    for (auto* p : {homePanel, hudPanel, gameOverPanel, settingsPanel, shopPanel, pausePanel, starterPackPanel})
        Hide(p);
}

void PanelManager::ShowHomePanel() {
    CloseAllPanel();
    Show(homePanel);
}

void PanelManager::ShowHUDPanel() {
    CloseAllPanel();
    Show(hudPanel);
}

// Nothing is hidden first, so the panel comes up over the current screen; CloseAllPanel takes it
// away at the next switch to home or HUD.
void PanelManager::ShowGameOverPanel() { Show(gameOverPanel); }
void PanelManager::ShowSettingsPanel() { Show(settingsPanel); }
void PanelManager::CloseSettingsPanel() { StartClosePanel(settingsPanel); }

void PanelManager::ShowShopPanel(const std::string& source, const std::string& sourceType) {
    if (GameSession* session = GameSession::CurrentIn(world())) session->Pause(false);
    // Stored before the panel is activated, so code that runs as the shop opens already finds the
    // new source.
    shopSource = source;
    shopSourceType = sourceType;
    Show(shopPanel);
}

void PanelManager::CloseShopPanel() {
    StartClosePanel(shopPanel);
    if (GameSession* session = GameSession::CurrentIn(world())) session->Unpause();
}

void PanelManager::ShowWarningPanel(WarningTypes type) {
    // The text and icon are set before the popup is shown, so it never appears with the previous
    // warning's message.
    if (warningPanel)
        if (auto* w = warningPanel->GetComponent<WarningPanel>()) w->Setup(type);
    Show(warningPanel);
    if (GameSession* session = GameSession::CurrentIn(world())) session->Pause(false);
}

void PanelManager::CloseWarningPanel() {
    StartClosePanel(warningPanel);
    if (GameSession* session = GameSession::CurrentIn(world())) session->Unpause();
}

void PanelManager::ShowPausePanel() { Show(pausePanel); }
void PanelManager::ClosePausePanel() {
    // Harmless when the popup is not shown.
    if (pausePanel && pausePanel->activeSelf()) StartClosePanel(pausePanel);
}

void PanelManager::ShowWelcomeBack() { Show(welcomeBack); }
void PanelManager::CloseWelcomeBack() {
    StartClosePanel(welcomeBack);
    if (GameSession* session = GameSession::CurrentIn(world())) session->Unpause();
}

void PanelManager::ShowConsentPanel() { Show(consentPanel); }
void PanelManager::CloseConsentPanel() { StartClosePanel(consentPanel); }

void PanelManager::ShowStarterPackPanel() { Show(starterPackPanel); }
void PanelManager::CloseStarterPackPanel() { StartClosePanel(starterPackPanel); }
void PanelManager::ShowDailyBonusPanel() { Show(dailyBonusPanel); }
void PanelManager::CloseDailyBonusPanel() { StartClosePanel(dailyBonusPanel); }
void PanelManager::ShowDailyPanel() { Show(dailyPanel); }
void PanelManager::CloseDailyPanel() { StartClosePanel(dailyPanel); }
void PanelManager::ShowStatisticsPanel() { Show(statisticsPanel); }
void PanelManager::CloseStatisticsPanel() { StartClosePanel(statisticsPanel); }

// A popup still counts while its closing animation plays, because ClosePanel deactivates it only
// after the wait. The game-over panel is tested apart, as it is not in the popup list.
bool PanelManager::CoversGame() const {
    if (gameOverPanel && gameOverPanel->activeInHierarchy()) return true;
    for (auto* p : popups)
        if (p && p->activeInHierarchy()) return true;
    return false;
}

bool PanelManager::IsLastOpenedPopup(const eng::GameObject* popupToCheck) const {
    for (auto* p : popups) {
        // The match is tested before the activity, so only popups ahead of this one matter. With
        // settings and pause both open, the walk meets the settings first and answers false for
        // pause, but true for settings. A popup that is not in the list gets false.
        if (p == popupToCheck) return true;
        if (p && p->activeInHierarchy()) return false;
    }
    return false;
}

// Null is turned away here because ClosePanel uses its panel before testing it.
void PanelManager::StartClosePanel(eng::GameObject* closingPanel) {
    if (!closingPanel) return;
    StartCoroutine(ClosePanel(closingPanel));
}

eng::Routine PanelManager::ClosePanel(eng::ObjRef closingPanel) {
    if (auto* anim = closingPanel->GetComponent<eng::Animator>()) anim->SetTrigger("Close");
    co_await eng::Seconds(kCloseSeconds);
    // Tested again because the object may have been destroyed during the wait, for instance by a
    // scene change.
    if (closingPanel) closingPanel->SetActive(false);
}

void PopupAnimation::OnEnable() {
    if (auto* anim = gameObject().GetComponent<eng::Animator>()) {
        // A "Close" trigger that was set but not yet consumed would otherwise shut the popup again
        // right after it opens.
        anim->ResetTrigger("Close");
        anim->Play("Open");
    }
}

// ------------------------------------------------------------------ pause popup

void PausePanel::Report(const char* button) { analytics::ButtonClick(DDNAConstants::PopupPause, button); }

// The click is reported even when there is no session. The scores are stored and the mission
// abandoned before the session leaves for the menu, while the game they belong to is still the
// current one.
void PausePanel::OnClickHomeButton() {
    Report("HomeButton");
    GameSession* gm = GameSession::CurrentIn(world());
    if (!gm) return;
    if (gm->ScoreMngr()) gm->ScoreMngr()->StoreBestAndLastScore();
    gm->MissionAbandon();
    gm->CallBackToMainMenuLocation();
}

// Same order as for the home button: the scores are saved and the mission given up before Retry
// starts over.
void PausePanel::OnClickReplayButton() {
    Report("ReplayButton");
    GameSession* gm = GameSession::CurrentIn(world());
    if (!gm) return;
    if (gm->ScoreMngr()) gm->ScoreMngr()->StoreBestAndLastScore();
    gm->MissionAbandon();
    gm->Retry(true);
}

void PausePanel::OnClickSettingsButton() {
    Report("SettingsButton");
    GameSession* session = GameSession::CurrentIn(world());
    if (session && session->PanelMngr()) session->PanelMngr()->ShowSettingsPanel();
}

// Does the same as the resume button and differs only in the reported name. The popup is not
// hidden here; the session is only told to unpause.
void PausePanel::OnClickCloseButton() {
    Report("CloseButton");
    if (GameSession* session = GameSession::CurrentIn(world())) session->Unpause();
}

void PausePanel::OnClickResumeButton() {
    Report("ResumeButton");
    if (GameSession* session = GameSession::CurrentIn(world())) session->Unpause();
}

void PausePanel::Update() {
    GameSession* session = GameSession::CurrentIn(world());
    if (!BackPressed(*this) || !session) return;
    PanelManager* pm = session->PanelMngr();
    // Back resumes only when nothing of higher priority is open, so with the settings above this
    // popup the key does not also resume the game.
    if (pm && pm->IsLastOpenedPopup(&gameObject())) session->Unpause();
}

// ------------------------------------------------------------------ warning popup

void WarningPanel::Setup(WarningTypes type) {
    warningType = type;
    if (type == WarningTypes::RestoredSuccess) {
        if (unhappyIcon) unhappyIcon->SetActive(false);
        if (warningText) warningText->text = "Restored\nSuccessfully";
    } else if (type == WarningTypes::NoInternet) {
        if (unhappyIcon) unhappyIcon->SetActive(true);
        if (warningText) warningText->text = "No Internet\nConnection";
    }
}

void WarningPanel::OnClickCloseButton() {
    GameSession* gm = GameSession::CurrentIn(world());
    if (!gm) return;
    // After a successful restore the session restarts instead of closing the popup. The
    // no-internet warning closes through the panel manager, which also unpauses the session.
    if (warningType == WarningTypes::RestoredSuccess) {
        gm->Restart();
        return;
    }
    if (gm->PanelMngr()) gm->PanelMngr()->CloseWarningPanel();
}

// Back is taken without asking IsLastOpenedPopup; only the consent question outranks this popup,
// and it clears the key first.
void WarningPanel::Update() {
    if (BackPressed(*this)) OnClickCloseButton();
}

// ------------------------------------------------------------------ welcome back

void WelcomeBack::OnClickResumeButton() {
    GameSession* session = GameSession::CurrentIn(world());
    if (!session) return;
    session->MusicPause(true);
    // The callback captures the world and not this component, and looks the session up again,
    // because both may be gone by the time it runs. The popup stays up until then, and
    // CloseWelcomeBack unpauses the game.
    GameSession::ShowInterstitial(world(), InterstitialLocation::IN_SCENE, [w = &world()] {
        GameSession* gm = GameSession::CurrentIn(*w);
        if (!gm) return;
        gm->MusicPause(false);
        if (gm->PanelMngr()) gm->PanelMngr()->CloseWelcomeBack();
    });
}

void WelcomeBack::OnClickReplayButton() {
    GameSession* session = GameSession::CurrentIn(world());
    if (!session) return;
    session->MusicPause(true);
    // As in resume, nothing of this component is used after the advert. The old mission is
    // abandoned before Retry begins a new game.
    GameSession::ShowInterstitial(world(), InterstitialLocation::IN_SCENE, [w = &world()] {
        GameSession* gm = GameSession::CurrentIn(*w);
        if (!gm) return;
        gm->MusicPause(false);
        gm->MissionAbandon();
        gm->Retry(false);
    });
}

// Back counts as resume, so it goes through the interstitial too.
void WelcomeBack::Update() {
    if (BackPressed(*this)) OnClickResumeButton();
}

}  // namespace ambrel
