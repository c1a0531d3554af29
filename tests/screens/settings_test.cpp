// The sound switches, the settings popup and its privacy dialog, through the real scene.
#include <gtest/gtest.h>

#include "board/scene_names.h"
#include "engine/sound.h"
#include "screens/panel_manager.h"
#include "screens/settings_panel.h"
#include "services/publishing_service.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;

struct Settings : ::testing::Test {
    std::unique_ptr<Harness> h;
    void Launch(std::function<void(Harness&)> before = {}) {
        h = std::make_unique<Harness>(1, false);
        if (before) before(*h);
        h->LoadScene(Harness::Begin::AsLaunched);
    }
    SoundManager& sound() { return *h->world->Find(names::kCanvas)->GetComponent<SoundManager>(); }
    PanelManager& panels() { return *h->world->Find(names::kCanvas)->GetComponent<PanelManager>(); }
    eng::AudioSource& music() {
        return *h->world->Find(names::kDontDestroyOnloadObject)->GetComponent<eng::AudioSource>();
    }
    float listener() { return h->world->sound().listenerVolume(); }
};

TEST_F(Settings, OnlyOneMeansMuted) {
    struct Case {
        int stored;
        bool muted;
    } cases[] = {{0, false}, {1, true}, {2, false}, {-1, false}};
    // The rows 2 and -1 would fail if loading treated any non-zero value as muted.
    for (const Case& c : cases) {
        Launch([&](Harness& hh) {
            hh.settings.SetInt("SoundMute", c.stored);
            hh.settings.SetInt("MusicMute", c.stored);
        });
        EXPECT_EQ(sound().SoundMute(), c.muted) << c.stored;
        EXPECT_EQ(sound().MusicMute(), c.muted) << c.stored;
        EXPECT_EQ(listener(), c.muted ? 0.0f : 1.0f) << c.stored;
        EXPECT_EQ(music().mute, c.muted) << c.stored;
    }
}

TEST_F(Settings, SoundAndMusicAreMutedApartAndStored) {
    Launch();
    sound().SoundMute(true);
    EXPECT_EQ(listener(), 0.0f);
    EXPECT_FALSE(music().mute);
    EXPECT_TRUE(music().ignoreListenerVolume);  // the music is not silenced by the effects' switch
    EXPECT_EQ(h->GetInt("SoundMute"), 1);
    // Sound is switched back on before the music is muted, so a listener volume of 1 below shows
    // that the music switch leaves the effects alone.
    sound().SoundMute(false);
    sound().MusicMute(true);
    EXPECT_EQ(listener(), 1.0f);
    EXPECT_TRUE(music().mute);
    EXPECT_EQ(h->GetInt("MusicMute"), 1);
}

TEST_F(Settings, TheSdksSilenceEndsWithThePlayersOwnSwitches) {
    // Both player choices are tried because the release must bring back the stored one: with
    // SoundMute at 1 the listener stays at 0, with 0 it returns to 1.
    for (bool mutedByPlayer : {false, true}) {
        Launch([&](Harness& hh) { hh.settings.SetInt("SoundMute", mutedByPlayer ? 1 : 0); });
        h->fakeSdk.RaisePauseGameMusic(true);
        h->Step();
        EXPECT_EQ(listener(), 0.0f);
        h->fakeSdk.RaisePauseGameMusic(false);
        h->Step();
        EXPECT_EQ(listener(), mutedByPlayer ? 0.0f : 1.0f) << mutedByPlayer;
    }
}

// Every new game reloads the scene: the managers it destroys must leave the facade's and the
// SDK's notifications, or the next advert calls into a freed object.
TEST_F(Settings, AReloadedSceneLeavesOneRegistrationPerListener) {
    Launch();
    auto& ps = *PublishingService::Instance;
    auto counts = [&] {
        return std::vector<size_t>{ps.OnMuteSound.size(),
                                   ps.OnUnmuteSound.size(),
                                   ps.OnGameServicesLoginSucceeded.size(),
                                   ps.OnGameServicesLoginFailed.size(),
                                   ps.OnGameServicesLogout.size(),
                                   h->fakeSdk.BannerStatusChanged.size()};
    };
    auto openSettings = [&] {
        panels().ShowSettingsPanel();
        h->Step(20);
    };
    openSettings();
    const std::vector<size_t> launched = counts();
    for (int reload = 0; reload < 2; ++reload) {
        h->world->ReloadScene();
        h->Step(2);
        openSettings();
        EXPECT_EQ(counts(), launched) << reload;
    }
    h->fakeSdk.RaisePauseGameMusic(true);
    EXPECT_EQ(listener(), 0.0f);
    h->fakeSdk.RaisePauseGameMusic(false);
    EXPECT_EQ(listener(), 1.0f);
}

TEST_F(Settings, TheSwitchesInThePopupFlipAndShowTheirState) {
    Launch();
    panels().ShowSettingsPanel();
    h->Step(20);
    eng::GameObject* soundOn = h->world->Find(names::kSoundToggle)->FindChild("On");
    eng::GameObject* soundOff = h->world->Find(names::kSoundToggle)->FindChild("Off");
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_FALSE(soundOff->activeSelf());
    ASSERT_TRUE(h->ClickButton("SoundToggle"));
    EXPECT_TRUE(sound().SoundMute());
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());
    ASSERT_TRUE(h->ClickButton("MusicToggle"));
    EXPECT_TRUE(sound().MusicMute());
    ASSERT_TRUE(h->ClickButton("ReduceMotionToggle"));
    EXPECT_EQ(h->GetInt("ReduceMotion"), 1);
}

TEST_F(Settings, ConsentDecidesBetweenTheLegalPagesAndThePrivacySettings) {
    for (int state : {0, 1, 2, 3, 4}) {
        Launch([&](Harness& hh) { hh.fakeSdk.consentState = state; });
        panels().ShowSettingsPanel();
        h->Step(20);
        bool answered = state == 1 || state == 2;
        EXPECT_EQ(h->world->Find(names::kPrivacySettingsButton) != nullptr, answered) << state;
        EXPECT_EQ(h->world->Find(names::kTermsOfUseButton) != nullptr, !answered) << state;
        EXPECT_EQ(h->world->Find(names::kPrivacyPolicyButton) != nullptr, !answered) << state;
    }
}

TEST_F(Settings, ALaunchWithoutAConsentAnswerAsksForItAboveEverythingAndKeepsTheAnswer) {
    struct Case {
        const char* answer;  // a button of the popup, or "Back"
        int state;
    };
    for (const Case& c :
         {Case{"PersonalisedButton", 2}, Case{"NonPersonalisedButton", 1}, Case{"CloseButton", 1}, Case{"Back", 1}}) {
        SCOPED_TRACE(c.answer);
        // A first launch that also offers the day's bonus: the question comes first.
        Launch([](Harness& hh) {
            hh.fakeSdk.consentState = 0;
            hh.settings.DeleteKey("lastDailyBonusDate");
        });
        h->Step(20);
        ASSERT_TRUE(h->Shown("ConsentPanel"));
        ASSERT_TRUE(h->Shown("DailyBonusPanel"));
        EXPECT_FALSE(panels().IsLastOpenedPopup(panels().dailyBonusPanel));
        if (std::string(c.answer) == "Back")
            h->Back();
        else
            ASSERT_TRUE(h->ClickButton("ConsentPanel", c.answer));
        h->Step(20);
        EXPECT_EQ(h->fakeSdk.Count("SetConsent(" + std::to_string(c.state) + ")"), 1u);
        EXPECT_EQ(h->fakeSdk.consentState, c.state);
        EXPECT_FALSE(h->Shown("ConsentPanel"));
        EXPECT_TRUE(h->Shown("DailyBonusPanel")) << "one Back, one popup";
        // The settings now offer the privacy settings, where the answer is changed.
        ASSERT_TRUE(h->ClickButton("DailyBonusPanel", "CloseButton"));
        h->Step(20);
        panels().ShowSettingsPanel();
        h->Step(20);
        EXPECT_TRUE(h->Shown("PrivacySettingsButton"));
        EXPECT_FALSE(h->Shown("PrivacyPolicyButton"));
        ASSERT_TRUE(h->ClickButton("PrivacySettingsButton"));
        EXPECT_EQ(h->fakeSdk.Count("ShowPrivacySettings"), 1u);
        // Answered, it is not asked again.
        h->world->ReloadScene();
        h->Step(20);
        EXPECT_FALSE(h->Shown("ConsentPanel"));
    }
}

TEST_F(Settings, AResumedLaunchAsksForConsentAboveTheWelcomeBack) {
    Launch([](Harness& hh) {
        hh.fakeSdk.consentState = 0;
        hh.settings.SetInt("GameState", 1);
        hh.settings.SetString("HexGridString", Harness::Board({"1.2.3.."}));
        hh.settings.SetString("HexGroupString", "4,4,1");
    });
    h->Step(20);
    ASSERT_TRUE(h->Shown("ConsentPanel"));
    ASSERT_TRUE(h->Shown("WelcomeBack"));
    h->Back();
    h->Step(20);
    EXPECT_EQ(h->fakeSdk.consentState, 1);
    EXPECT_TRUE(h->Shown("WelcomeBack"));
    EXPECT_EQ(h->game().GameState(), GameManager::States::Pause);
}

TEST_F(Settings, TheLegalPagesOpenOnTheConfiguredHost) {
    Launch();
    panels().ShowSettingsPanel();
    h->Step(20);
    ASSERT_TRUE(h->ClickButton("TermsOfUseButton"));
    ASSERT_TRUE(h->ClickButton("PrivacyPolicyButton"));
    ASSERT_EQ(h->device.opened.size(), 2u);
    // The host the build was configured with, not one of the code's own.
    const std::string host = AMBREL_CONFIGURED_LEGAL_HOST;
    EXPECT_EQ(h->device.opened[0], host + "/terms_of_use_none_multiview.html");
    EXPECT_EQ(h->device.opened[1], host + "/privacy_policy_none_multiview.html");
    EXPECT_EQ(LegalHost(), host);
}

// Where the browser offers to install the game, the popup holds an Install row, its card
// grows and the links move below it; a press asks the browser once and the row goes.
TEST_F(Settings, InstallShowsOnlyWhereTheBrowserOffersItAndAsksOnce) {
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        Launch([&](Harness& hh) { hh.device.installable = offered; });
        panels().ShowSettingsPanel();
        h->Step(20);
        EXPECT_EQ(h->Shown("InstallButton"), offered);
        if (!offered) continue;
        auto& ui = h->world->ui();
        ui.Layout();
        eng::Rect install = ui.RectOf(*h->world->Find(names::kInstallButton));
        eng::Rect terms = ui.RectOf(*h->world->Find(names::kTermsOfUseButton));
        eng::Rect card = ui.RectOf(*h->world->Find(names::kTutorialButton)->parent());
        EXPECT_LT(terms.y + terms.h, install.y) << "the links below the row";
        EXPECT_GT(terms.y, card.y) << "inside the card";
        ASSERT_TRUE(h->ClickButton("InstallButton"));
        EXPECT_EQ(h->device.installsAsked, 1);
        h->device.installable = false;  // the browser's offer is used up
        panels().CloseSettingsPanel();
        h->Step(20);
        panels().ShowSettingsPanel();
        h->Step(20);
        EXPECT_FALSE(h->Shown("InstallButton"));
    }
}

// Every button of the popup answers visibly: offline the warning, online a line that
// says the player is signed in, gone after a while and when the popup opens again.
TEST_F(Settings, GameServicesAnswersOnlineAndOffline) {
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        Launch();
        h->device.online = online;
        panels().ShowSettingsPanel();
        h->Step(20);
        EXPECT_FALSE(h->Shown("GameServicesStatus"));
        ASSERT_TRUE(h->ClickButton("GameServicesButton"));
        h->Step(20);
        EXPECT_EQ(panels().warningPanel->activeSelf(), !online);
        EXPECT_EQ(h->Shown("GameServicesStatus"), online);
        if (!online) continue;
        EXPECT_EQ(h->world->Find(names::kGameServicesStatus)->GetComponent<eng::Text>()->text,
                  SettingsPanel::kSignedIn);
        h->Step(static_cast<int>(SettingsPanel::kStatusSeconds * 60));
        EXPECT_FALSE(h->Shown("GameServicesStatus"));
        ASSERT_TRUE(h->ClickButton("GameServicesButton"));
        panels().CloseSettingsPanel();
        h->Step(20);
        panels().ShowSettingsPanel();
        h->Step(2);
        EXPECT_FALSE(h->Shown("GameServicesStatus"));
    }
}

TEST_F(Settings, MoreGamesOpensThePromotionStand) {
    Launch();
    panels().ShowSettingsPanel();
    h->Step(20);
    ASSERT_TRUE(h->ClickButton("MoreAppsButton"));
    EXPECT_EQ(h->fakeSdk.Count("ShowPromotionStand(moreApps)"), 1u);
}

TEST_F(Settings, BackClosesTheSettingsEvenUnderAnotherPopup) {
    Launch();
    panels().ShowSettingsPanel();
    h->Step(20);
    panels().ShowWarningPanel(WarningTypes::NoInternet);
    h->Step(20);
    h->world->input().BeginFrame();
    // The press is set by hand between BeginFrame and Frame so that this one frame sees it.
    h->world->input().backDown = true;
    h->world->Frame(Harness::kFrame);
    h->Step(20);
    EXPECT_FALSE(panels().settingsPanel->activeSelf());
}

}  // namespace
}  // namespace ambrel
