// The publishing facade against a scripted SDK: what it asks the SDK, what it answers
// and which events it raises.
#include <gtest/gtest.h>

#include "services/publishing_service.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

// The default harness already has its scene loaded, so a facade exists when a test body starts.
class Facade : public ::testing::Test {
protected:
    Harness h;
    // Bound to a member of h, so h has to stay declared above it: members are initialised in the
    // order of declaration.
    FakeSdk& sdk = h.fakeSdk;
    // Looks Instance up on each call instead of keeping a pointer, so it gives the current facade
    // after a reload too.
    PublishingService& ps() { return *PublishingService::Instance; }
};

TEST_F(Facade, CreationSetsUpAsksForTheBannerRegistersAndStartsBilling) {
    ASSERT_NE(PublishingService::Instance, nullptr);
    // Fatal, as the lines below index the log. Setup must come first and the banner second; for
    // InitBilling the count is checked, not the place.
    ASSERT_GE(sdk.calls.size(), 3u);
    EXPECT_EQ(sdk.calls[0], "Setup");
    EXPECT_EQ(sdk.calls[1], "ShowBanner");
    EXPECT_EQ(sdk.Count("InitBilling"), 1u);
    // The sizes are numbers of subscribers. One on each notification means the facade registered
    // once; a second registration would handle a purchase twice.
    EXPECT_EQ(sdk.PauseGameMusic.size(), 1u);
    EXPECT_EQ(sdk.BillingPurchased.size(), 1u);
    EXPECT_EQ(sdk.RewardedVideoReadyChanged.size(), 1u);
    EXPECT_TRUE(ps().gameObject().survivesReload());
}

TEST_F(Facade, AReloadedSceneBringsACopyThatSetsUpAndAsksForTheBannerThenGoesAndTheFirstStays) {
    PublishingService* first = PublishingService::Instance;
    // Drops the calls made by the first facade, so the counts below belong to the reload alone.
    sdk.ClearLog();
    h.world->ReloadScene();
    h.Step(2);
    EXPECT_EQ(PublishingService::Instance, first);
    EXPECT_EQ(sdk.Count("Setup"), 1u);
    EXPECT_EQ(sdk.Count("ShowBanner"), 1u);
    // The copy gets as far as Setup and ShowBanner but must not start billing or subscribe, or the
    // surviving facade would share its notifications with it.
    EXPECT_EQ(sdk.Count("InitBilling"), 0u);
    EXPECT_EQ(sdk.PauseGameMusic.size(), 1u);
    EXPECT_EQ(sdk.BillingPurchased.size(), 1u);
    int facades = 0;
    // A copy that stayed in the world without taking over Instance would pass the checks above;
    // counting the roots that carry the component would find 2.
    for (auto* r : h.world->roots())
        if (r->GetComponent<PublishingService>()) ++facades;
    EXPECT_EQ(facades, 1);
}

TEST(FacadeAdsFlag, AnyStoredValueButZeroDisablesAdsFromTheFirstFrame) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool enabled;
    } cases[] = {{"absent", std::nullopt, true},
                 {"zero", 0, true},
                 {"one", 1, false},
                 {"seven", 7, false},
                 {"minus", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(1, false);
        // An empty optional stores nothing, which keeps a missing key apart from a stored 0. Both
        // leave ads enabled, while -1 disables them just as 1 does.
        if (c.stored) h.settings.SetInt(PublishingService::DISABLE_ADS_KEY, *c.stored);
        h.world->LoadScene();
        // Checked right after loading, with no Step, so the flag must have been read by the time
        // LoadScene returns.
        EXPECT_EQ(PublishingService::Instance->AreAdsEnabled(), c.enabled);
    }
}

TEST_F(Facade, DisablingAdsIsStoredAndPermanent) {
    EXPECT_TRUE(ps().AreAdsEnabled());
    ps().DisableAdsPermanently();
    EXPECT_FALSE(ps().AreAdsEnabled());
    EXPECT_EQ(h.GetInt(PublishingService::DISABLE_ADS_KEY), 1);
    h.world->ReloadScene();
    h.Step(2);
    EXPECT_FALSE(PublishingService::Instance->AreAdsEnabled());
}

// Purchase reports as the SDK's purchased notification delivers them.
struct ReportCase {
    const char* name;
    const char* item;
    // As the rows use them, code 0 with error 0 is a completed purchase, code 1 a cancelled one
    // and code 2 a failed one.
    int code, error;
    // Stored before the report arrives, to play an item that was already granted.
    int adsDisabledBefore, starterBefore;
    bool failedRaised;
    bool queried;  // the SDK's no-ads query was asked
    int adsDisabledAfter;
};

class PurchaseReports : public Facade, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(PurchaseReports, AreHandledOnceAndNeverGrantTwice) {
    const ReportCase& c = GetParam();
    // The facade already exists here, so a row such as NoAdsReportedAgain passes only if the
    // stored flags are looked at when the report comes in.
    h.settings.SetInt(PublishingService::DISABLE_ADS_KEY, c.adsDisabledBefore);
    h.settings.SetInt(PublishingService::kPurchasedStarterPackKey, c.starterBefore);
    std::vector<std::string> failed;
    ps().OnPurchaseFailed.Add(
        eng::Callback<const std::string&>::Lambda([&](const std::string& id) { failed.push_back(id); }));
    sdk.ClearLog();
    sdk.RaisePurchased(FakeSdk::Result(c.item, c.code, c.error));
    EXPECT_EQ(failed.size(), c.failedRaised ? 1u : 0u);
    if (c.failedRaised) {
        EXPECT_EQ(failed[0], c.item);
    }
    // Tells whether the query was made at all, not how often. It must not happen when the report
    // was cancelled, failed, carried an error or concerns something already granted.
    EXPECT_EQ(sdk.Count(std::string("IsNoAdsProduct(") + c.item + ")") > 0, c.queried);
    EXPECT_EQ(h.GetInt(PublishingService::DISABLE_ADS_KEY), c.adsDisabledAfter);
}

// A billing error with code 0 is dropped silently, but code 2 raises the failure even with error
// 5, so the failed code is decided before the error. The last argument turns each row's name into
// part of the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Facade, PurchaseReports,
    ::testing::Values(ReportCase{"NoAdsBought", "com.tovrin.ambrel.noads", 0, 0, 0, 0, false, true, 1},
                      ReportCase{"NoAdsReportedAgain", "com.tovrin.ambrel.noads", 0, 0, 1, 0, false, false, 1},
                      ReportCase{"NoAdsCancelled", "com.tovrin.ambrel.noads", 1, 0, 0, 0, false, false, 0},
                      ReportCase{"NoAdsWithBillingError", "com.tovrin.ambrel.noads", 0, 3, 0, 0, false, false, 0},
                      ReportCase{"FailedEvenWithAnErrorCode", "com.tovrin.ambrel.100coins", 2, 5, 0, 0, true, false, 0},
                      ReportCase{"StarterAlreadyGranted", "com.tovrin.ambrel.starter", 0, 0, 0, 1, false, false, 0},
                      ReportCase{"StarterFirstTime", "com.tovrin.ambrel.starter", 0, 0, 0, 0, false, true, 0},
                      ReportCase{"CoinPack", "com.tovrin.ambrel.300coins", 0, 0, 0, 0, false, true, 0}),
    [](const ::testing::TestParamInfo<ReportCase>& i) { return std::string(i.param.name); });

TEST_F(Facade, PurchaseItemBuysThroughTheSdkAndANoAdsAnswerDisablesAds) {
    ps().PurchaseItem("com.tovrin.ambrel.noads");
    EXPECT_EQ(sdk.Count("Purchase(com.tovrin.ambrel.noads)"), 1u);
    EXPECT_TRUE(ps().AreAdsEnabled());  // the answer comes on a later frame
    // The fake delivers the purchased notification in this frame; until then the purchase has been
    // asked for but ads remain enabled.
    h.Step();
    EXPECT_FALSE(ps().AreAdsEnabled());
    EXPECT_EQ(h.GetInt(PublishingService::DISABLE_ADS_KEY), 1);
}

TEST_F(Facade, ThePauseGameMusicNotificationBecomesMuteAndUnmute) {
    std::vector<std::string> seen;
    ps().AddOnMuteSound(eng::Callback<>::Lambda([&] { seen.push_back("mute"); }));
    ps().AddOnUnmuteSound(eng::Callback<>::Lambda([&] { seen.push_back("unmute"); }));
    sdk.RaisePauseGameMusic(true);
    sdk.RaisePauseGameMusic(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"mute", "unmute"}));
}

// An object with a method, since removal is matched on that pair; two instances show that the
// object counts as well as the method.
struct Listener {
    int calls = 0;
    void Hit() { ++calls; }
};

TEST_F(Facade, ARegistrationIsRemovedWithAFreshCallbackOfTheSameObjectAndMethod) {
    Listener a, b;
    ps().AddOnMuteSound(eng::Callback<>::Of(&a, &Listener::Hit));
    ps().AddOnMuteSound(eng::Callback<>::Of(&b, &Listener::Hit));
    ps().RemoveOnMuteSound(eng::Callback<>::Of(&a, &Listener::Hit));
    // Removing again must be harmless. If the match looked at the method alone, this second call
    // could take away b's registration, and b.calls would stay 0.
    ps().RemoveOnMuteSound(eng::Callback<>::Of(&a, &Listener::Hit));  // nothing left to remove
    sdk.RaisePauseGameMusic(true);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
}

TEST_F(Facade, TheRewardedVideoGoesToTheSdkWithAnEmptyLocationAndAnswersOnce) {
    // In manual mode the fake holds the video open until CompleteRewarded is called, so the test
    // can look at the time before the answer.
    sdk.manual = true;
    EXPECT_TRUE(ps().IsRewardedVideoAvailable());
    sdk.rewardedReady = false;
    EXPECT_FALSE(ps().IsRewardedVideoAvailable());
    sdk.rewardedReady = true;
    std::vector<bool> results;
    ps().ShowRewardedVideo([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(sdk.Count("ShowRewardedVideo()"), 1u);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(sdk.CompleteRewarded(true));
    // The first completion used up the pending callback, so this one finds nothing to answer and
    // results keeps its single true.
    EXPECT_FALSE(sdk.CompleteRewarded(false));
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST_F(Facade, OperationsThatShowNothing) {
    sdk.ClearLog();
    bool called = false;
    // Returns true although no advertisement is asked of the SDK, and the callback is not run even
    // after two frames. A caller must not wait for it to continue.
    EXPECT_TRUE(ps().ShowInterstitial(InterstitialLocation::FAIL, [&] { called = true; }));
    EXPECT_TRUE(ps().ShowAppShelf());
    EXPECT_TRUE(ps().IsLoggedInGameServices());
    ps().LoginGameServices();
    ps().LogoutGameServices();
    ps().ReportPurchase("1.99", "EUR", "com.tovrin.ambrel.noads");
    h.Step(2);
    EXPECT_FALSE(called);
    EXPECT_TRUE(sdk.calls.empty());
}

TEST_F(Facade, LeaderboardRateAndReportScoreOpenTheSdkViews) {
    sdk.ClearLog();
    ps().ShowLeaderboard();
    ps().ReportScore(LeaderboardId::NewCommonId("board"), 12345);
    ps().ShowRateUs();
    // Reporting a score just opens the leaderboard with an empty name: neither the board's id nor
    // 12345 shows up in the call.
    EXPECT_EQ(sdk.calls, (std::vector<std::string>{"ShowLeaderboard(mainmenu)", "ShowLeaderboard()", "ShowRateUs"}));
}

TEST_F(Facade, ShareHandsTheFiveValuesAndTheChooserTitleToTheShareSheet) {
    ps().Share("body", "/data/Ambrel.png", "https://example.org", "subject", "image/png");
    ASSERT_EQ(sdk.shares.size(), 1u);
    const eng::ShareRequest& r = sdk.shares[0];
    EXPECT_EQ(r.body, "body");
    EXPECT_EQ(r.filePath, "/data/Ambrel.png");
    EXPECT_EQ(r.url, "https://example.org");
    EXPECT_EQ(r.subject, "subject");
    EXPECT_EQ(r.mimeType, "image/png");
    // The title is not among the five arguments; the facade adds it itself.
    EXPECT_EQ(r.chooserTitle, "Select App To Share With:");
}

TEST_F(Facade, LogEventPassesTargetFourAndTheMapUnchangedOrAbsent) {
    sdk.ClearLog();
    ps().LogEvent("gameStarted");
    ps().LogEvent("e", eng::ParamMap{{"b", 2}, {"a", "x"}});
    ps().LogEvent("empty", eng::ParamMap{});
    ps().LogTimedEvent("timed", eng::ParamMap{{"k", true}});
    ps().EndTimedEvent("timed");
    // Four calls log an event; EndTimedEvent is recorded among the calls instead. The timed event
    // is sent with its timed flag off, like the others.
    ASSERT_EQ(sdk.events.size(), 4u);
    for (const auto& e : sdk.events) {
        EXPECT_EQ(e.target, 4);
        EXPECT_FALSE(e.timed);
        EXPECT_FALSE(e.internal);
    }
    EXPECT_FALSE(sdk.events[0].params.has_value());
    // b stays before a: the map keeps the order of insertion and the facade does not sort it.
    EXPECT_EQ(sdk.events[1].params->Keys(), (std::vector<std::string>{"b", "a"}));
    ASSERT_TRUE(sdk.events[2].params.has_value());
    // An empty map passed by the caller arrives as an empty map, distinct from the absent one of
    // the first event.
    EXPECT_TRUE(sdk.events[2].params->empty());
    EXPECT_EQ(sdk.Count("EndTimedEvent(timed)"), 1u);
}

TEST_F(Facade, RestoreGoesToTheSdkAndItsAnswerChangesNothingByItself) {
    ps().RestorePurchases("ignored");
    ps().RestorePurchases("ignored");
    EXPECT_EQ(sdk.Count("RestorePurchases"), 2u);
    h.Step();
    // Nothing is owned yet, so the restore's answer alone must leave ads enabled.
    EXPECT_TRUE(ps().AreAdsEnabled());
    // An owned no-ads item comes back through the purchased notification and is honoured.
    sdk.owned.insert("com.tovrin.ambrel.noads");
    ps().RestorePurchases("");
    h.Step();
    EXPECT_FALSE(ps().AreAdsEnabled());
}

TEST(InterstitialLocations, TheTenPlacementsAndTheirNames) {
    const std::pair<InterstitialLocation, const char*> table[] = {
        {InterstitialLocation::SCENE_TRANSITIONS, "SCENE_TRANSITIONS"},
        {InterstitialLocation::ACHIEVEMENT_WON, "ACHIEVEMENT_WON"},
        {InterstitialLocation::BACK_TO_MAIN_MENU, "BACK_TO_MAIN_MENU"},
        {InterstitialLocation::FAIL, "FAIL"},
        {InterstitialLocation::GENERIC_LOCATION, "GENERIC_LOCATION"},
        {InterstitialLocation::IN_SCENE, "IN_SCENE"},
        {InterstitialLocation::POST_LEVEL, "POST_LEVEL"},
        {InterstitialLocation::PRE_LEVEL, "PRE_LEVEL"},
        {InterstitialLocation::REPLAY_LEVEL, "REPLAY_LEVEL"},
        {InterstitialLocation::RETRY, "RETRY"},
    };
    for (size_t i = 0; i < std::size(table); ++i) {
        // The row's position is the expected number, from 0 for SCENE_TRANSITIONS to 9 for RETRY.
        // A placement inserted in the middle would shift the later ones and fail here.
        EXPECT_EQ(static_cast<int>(table[i].first), static_cast<int>(i));
        EXPECT_STREQ(InterstitialLocationName(table[i].first), table[i].second);
    }
}

TEST(FacadeLifetime, TheEndOfTheWorldUnsubscribesTheSurvivingFacade) {
    // Declared outside the block so that it outlives the harness, which makes its subscriber lists
    // readable after the world is gone.
    FakeSdk outer;
    {
        Harness h(1, true, &outer);
        EXPECT_EQ(outer.PauseGameMusic.size(), 1u);
    }
    // The facade survives reloads but not the world. A subscription left behind would have the SDK
    // call into a destroyed object.
    EXPECT_EQ(outer.PauseGameMusic.size(), 0u);
    EXPECT_EQ(outer.BillingPurchased.size(), 0u);
    EXPECT_EQ(outer.RewardedVideoReadyChanged.size(), 0u);
    EXPECT_EQ(PublishingService::Instance, nullptr);
}

}  // namespace
}  // namespace ambrel::test
