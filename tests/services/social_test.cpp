// Leaderboard, rate and share from the game-over screen, the internet test and the
// pieces around them.
#include <gtest/gtest.h>

#include "board/scene_names.h"
#include "screens/panel_manager.h"
#include "session/game_over_manager.h"
#include "services/native_campaign.h"
#include "services/social.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

// Drives the social features against a fake SDK and a fake device, then checks the calls the SDK
// recorded. The fixture finds the SocialManager on the canvas and swaps its no-internet callback
// for a counter, so a warning is a number here and not a popup. Tests outside the fixture build
// their own Harness, either to keep the scene's own callback or to set up objects by hand. Work
// that waits for the end of a frame shows only after h.Step().
class Social : public ::testing::Test {
protected:
    Harness h;
    SocialManager& social() { return *h.world->Find(names::kCanvas)->GetComponent<SocialManager>(); }
    int warnings = 0;
    void SetUp() override {
        social().showNoInternetWarning = [this] { ++warnings; };
        // Anything the SDK logged while the scene loaded is dropped, so tests can compare the
        // whole call list and not search it.
        h.fakeSdk.ClearLog();
    }
};

TEST_F(Social, LeaderboardAndRateNeedTheInternet) {
    struct Case {
        const char* name;
        bool online;
        std::function<void(SocialManager&)> act;
        std::vector<std::string> calls;
    } cases[] = {
        {"LeaderboardOnline", true, [](SocialManager& s) { s.ShowLeaderboard(); }, {"ShowLeaderboard(mainmenu)"}},
        {"LeaderboardOffline", false, [](SocialManager& s) { s.ShowLeaderboard(); }, {}},
        {"RateOnline", true, [](SocialManager& s) { s.Rate(); }, {"ShowRateUs"}},
        {"RateOffline", false, [](SocialManager& s) { s.Rate(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one harness, so the log and the counter start afresh each time;
        // otherwise LeaderboardOffline would still see the call made by LeaderboardOnline.
        h.fakeSdk.ClearLog();
        warnings = 0;
        h.device.online = c.online;
        c.act(social());
        EXPECT_EQ(h.fakeSdk.calls, c.calls);
        EXPECT_EQ(warnings, c.online ? 0 : 1);
    }
}

TEST_F(Social, TheGameOverScreensButtonsReachTheSocialFeatures) {
    auto* gom = GameManager::InstanceIn(*h.world)->PanelMngr()->gameOverPanel->GetComponent<GameOverManager>();
    ASSERT_NE(gom, nullptr);
    // The picture's path is built from this folder, "/data" giving "/data/Ambrel.png", so it is
    // set before the share button is pressed.
    h.device.dataFolder = "/data";
    gom->OnClickLeaderboardButton();
    gom->OnClickRateButton();
    gom->OnClickShareButton();
    // Only the share needs this frame; the leaderboard and rate calls reach the SDK at once, as
    // the case table above relies on.
    h.Step();
    EXPECT_EQ(h.fakeSdk.calls,
              (std::vector<std::string>{"ShowLeaderboard(mainmenu)", "ShowRateUs", "ShareImage(/data/Ambrel.png)"}));
}

TEST(SocialWarning, WithoutInternetThePanelManagersWarningPopupShows) {
    Harness h;
    // The fixture is not used here because its counter would replace the callback that opens the
    // popup.
    h.device.online = false;
    h.fakeSdk.ClearLog();
    h.world->Find(names::kCanvas)->GetComponent<SocialManager>()->ShowLeaderboard();
    PanelManager* panels = GameManager::InstanceIn(*h.world)->PanelMngr();
    ASSERT_NE(panels, nullptr);
    ASSERT_NE(panels->warningPanel, nullptr);
    // activeInHierarchy also needs every parent to be active, so this fails if the popup is
    // switched on under a hidden parent.
    EXPECT_TRUE(panels->warningPanel->activeInHierarchy());
    EXPECT_TRUE(h.fakeSdk.calls.empty());
}

TEST_F(Social, ShareReplacesTheOldPictureAfterTheFrameAndHandsItToTheSdk) {
    h.device.dataFolder = "/data";
    // An old picture at the same path lets the test see it removed before the new capture is made.
    h.device.files.insert("/data/Ambrel.png");
    h.device.online = false;  // sharing makes no internet check
    social().Share();
    // The old file goes at once; the capture waits for the end of the frame.
    EXPECT_FALSE(h.device.FileExists("/data/Ambrel.png"));
    EXPECT_TRUE(h.device.captures.empty());
    h.Step();
    EXPECT_EQ(h.device.captures, std::vector<std::string>{"/data/Ambrel.png"});
    EXPECT_EQ(h.fakeSdk.calls, std::vector<std::string>{"ShareImage(/data/Ambrel.png)"});
}

TEST_F(Social, ButtonInternetCheckFollowsReachabilityWhenEnabledAndOnPause) {
    eng::GameObject* o = h.world->CreateObject("Leaderboard");
    // The object stays inactive while its components are added, so the SetActive(true) below is
    // the first enable and already finds the device offline.
    o->SetActive(false);
    auto* b = o->AddComponent<eng::Button>();
    o->AddComponent<ButtonInternetCheck>();
    h.device.online = false;
    o->SetActive(true);
    EXPECT_FALSE(b->interactable);
    h.device.online = true;
    h.Step();
    EXPECT_FALSE(b->interactable);  // noticed only at the next enable or pause
    // Both directions of the pause message read the connection again: true turns the button on
    // here, and false turns it off below.
    h.world->SendApplicationPause(true);
    EXPECT_TRUE(b->interactable);
    h.device.online = false;
    h.world->SendApplicationPause(false);
    EXPECT_FALSE(b->interactable);
}

TEST(SocialNotConnected, ThePanelFillsItsAnchorsForTheOrientation) {
    // Portrait leaves margins of 0.1 and 0.3, a panel 0.8 wide and 0.4 high; landscape leaves 0.2
    // on each side, giving 0.6 by 0.6.
    struct Case {
        int w, h;
        eng::Vec2 min, max;
    } cases[] = {{1080, 1920, {0.1f, 0.3f}, {0.9f, 0.7f}}, {1920, 1080, {0.2f, 0.2f}, {0.8f, 0.8f}}};
    constexpr const char* kPanel = "SocialNotConnectedCanvas";  // made here, not by the scene
    for (const Case& c : cases) {
        Harness h;
        h.world->SetScreenSize(c.w, c.h);
        eng::GameObject* o = h.world->CreateObject(kPanel);
        eng::GameObject* p = h.world->CreateObject("Panel", o);
        auto* rt = p->AddComponent<eng::RectTransform>();
        // Size and offset start away from zero so that the zeros expected later prove the canvas
        // reset them.
        rt->sizeDelta = {300, 200};
        rt->anchoredPosition = {10, 10};
        auto* canvas = o->AddComponent<SocialNotConnectedCanvas>();
        canvas->panel = rt;
        h.Step();
        EXPECT_EQ(rt->anchorMin.x, c.min.x);
        EXPECT_EQ(rt->anchorMin.y, c.min.y);
        EXPECT_EQ(rt->anchorMax.x, c.max.x);
        EXPECT_EQ(rt->anchorMax.y, c.max.y);
        EXPECT_EQ(rt->sizeDelta.x, 0);
        EXPECT_EQ(rt->anchoredPosition.y, 0);
        canvas->OnClickClose();
        h.Step();
        EXPECT_EQ(h.world->Find(kPanel), nullptr);
    }
}

TEST(LeaderboardIds, ACommonIdIsTheIdOnEveryPlatform) {
    EXPECT_EQ(LeaderboardId::NewCommonId("best").GetId(), "best");
    LeaderboardId per = LeaderboardId::NewPerPlatformId("ios", "android");
    // The iOS id is only kept in its field; GetId() answers with the Android one in this build.
    EXPECT_EQ(per.mIosId, "ios");
    EXPECT_EQ(per.GetId(), "android");
}

TEST(DeviceBridges, SayOnceThatTheyHaveNoPlatform) {
    ::testing::internal::CaptureStderr();
    AndroidBridge::ShowAlertMessage("t", "m");
    AndroidBridge::ShowAlertMessage("t", "m");
    AndroidBridge::ShowSocialSharing("s", "t", "/p");
    AndroidBridge::ShowSocialSharing("s", "t", "/p");
    std::string err = ::testing::internal::GetCapturedStderr();
    // Two methods called twice each give two lines, so the notice is once per method and not once
    // per call.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_FALSE(ZipUtil::ZipDirectoryContents("a.zip", "/tmp").has_value());
}

TEST(NativeCampaign, TheViewFollowsItsEnabledStateAndTheSdksNotifications) {
    Harness h;
    h.fakeSdk.ClearLog();
    eng::GameObject* o = h.world->CreateObject("Native");
    o->SetActive(false);
    eng::GameObject* image = h.world->CreateObject("Image", o);
    eng::GameObject* border = h.world->CreateObject("Border", o);
    auto* native = o->AddComponent<NativeController>();
    // The border is assigned while the object is inactive, so the controller has it by the time it
    // is enabled.
    native->border = border;
    o->SetActive(true);
    // Enabling asks the SDK for the campaign but hides image and border; they appear only when the
    // SDK raises NativeCampaignWillShow.
    EXPECT_FALSE(image->activeSelf());
    EXPECT_FALSE(border->activeSelf());
    // The test never adds this player, so the controller must have added it itself.
    EXPECT_NE(o->GetComponent<eng::NativeCampaignPlayer>(), nullptr);
    EXPECT_EQ(h.fakeSdk.Count("ShowNativeCampaign(mainScreen)"), 1u);
    h.fakeSdk.NativeCampaignWillShow.Raise();
    EXPECT_TRUE(image->activeSelf());
    EXPECT_TRUE(border->activeSelf());
    o->SetActive(false);
    EXPECT_EQ(h.fakeSdk.Count("HideNativeCampaign"), 1u);
    EXPECT_FALSE(image->activeSelf());
    h.world->Destroy(o);
    h.Step();
    // A destroyed controller must leave no handler behind, or the next notification would reach an
    // object that is gone.
    EXPECT_TRUE(h.fakeSdk.NativeCampaignWillShow.empty());
}

}  // namespace
}  // namespace ambrel::test
