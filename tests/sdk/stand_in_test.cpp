// Our SDK stand-in, driven headless through the world: overlays answered by pointer
// clicks on their controls, every request answered once, purchases kept in the store.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "board/scene_names.h"
#include "platform/headless/headless.h"
#include "platform/sdk/desktop_device.h"
#include "platform/sdk/stand_in_sdk.h"
#include "screens/skins.h"
#include "services/publishing_service.h"
#include "tests/game/harness.h"
#include "tests/sdk/json_check.h"

namespace ambrel::test {
namespace {

using plat::sdk::AdsMode;
using plat::sdk::StandInSdk;
using plat::sdk::StoreMode;

// The stand-in in a world of its own (the whole scene is not needed to answer requests).
class StandIn {
public:
    // Pass a shared store to let two objects act as two launches of the same game; otherwise each
    // has a store of its own. The callbacks capture this object's address, so it must stay where
    // it was built.
    explicit StandIn(AdsMode ads = AdsMode::Simulated, StoreMode store = StoreMode::Player,
                     plat::MemorySettings* shared = nullptr)
        : store_(shared ? shared : &own_), sdk(ads, store, store_, &device, nullptr) {
        sdk.PauseGameMusic.Add(eng::Callback<bool>::Lambda([this](bool m) { music.push_back(m ? "mute" : "unmute"); }));
        sdk.BannerStatusChanged.Add(eng::Callback<int>::Lambda([this](int hgt) { banners.push_back(hgt); }));
        sdk.BillingPurchased.Add(eng::Callback<const eng::PurchaseResult&>::Lambda(
            [this](const eng::PurchaseResult& r) { reported.push_back(r); }));
    }
    // One frame of the SDK with the given pointer state (screen pixels, bottom-left origin).
    void Frame(double dt = 1.0 / 60, bool down = false, bool up = false, eng::Vec2 at = {}, bool back = false) {
        input.BeginFrame();
        input.pointer = at;
        input.pointerDown = down;
        // A press is held only in the frame it goes down in. Frame has no way to say held without
        // down, so a long press takes an input set by hand.
        input.pointerHeld = down;
        input.pointerUp = up;
        input.backDown = back;
        // Update may change the input it is given. Tests read s.input after a frame to see what is
        // left for the game.
        sdk.Update(input, dt, 1080, 1920);
    }
    void Wait(double seconds) {
        // Time passes in steps of a sixtieth, so the SDK sees real frames and not one long one.
        // Wait(0) runs no frame at all.
        for (double t = 0; t < seconds; t += 1.0 / 60) Frame();
    }
    // Long enough since the session began (or the last advert) for an interstitial.
    void PassAdvertGap() { Wait(StandInSdk::kInterstitialGapSeconds + 0.1); }
    // The texts the overlays draw this frame.
    std::vector<std::string> Texts() {
        // The list has the same size as the screen given to Update, so the overlays are laid out
        // alike for drawing and for clicks.
        eng::DrawList list;
        list.width = 1080;
        list.height = 1920;
        sdk.DrawOverlay(list);
        std::vector<std::string> out;
        for (const auto& c : list.cmds)
            if (c.kind == eng::DrawCmd::Kind::Text) out.push_back(c.text);
        return out;
    }
    // Any text that contains the part counts, while Has below needs the control's exact name.
    bool Drawn(const std::string& part) {
        for (const auto& t : Texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    bool Has(const std::string& control) const {
        for (const auto& [id, at] : sdk.OverlayControls())
            if (id == control) return true;
        return false;
    }
    // Presses and releases on the control, as a player's tap.
    bool Click(const std::string& control) {
        // The tap takes two frames, press and then release, at the position the SDK reports. It
        // returns right after them, as the tap may have closed the overlay whose controls are
        // being walked. With no such control it returns false and no frame runs.
        for (const auto& [id, at] : sdk.OverlayControls())
            if (id == control) {
                Frame(1.0 / 60, true, false, at);
                Frame(1.0 / 60, false, true, at);
                return true;
            }
        return false;
    }

    plat::MemorySettings own_;
    // Points to own_ or to the shared store. The members the SDK is given pointers to are declared
    // before it, so they exist when it is built and outlive it.
    plat::MemorySettings* store_;
    FakeDevice device;
    StandInSdk sdk;
    eng::InputState input;
    // One entry for each notification, in order, so a test can tell a missing unmute from a
    // doubled one.
    std::vector<std::string> music;
    std::vector<int> banners;
    std::vector<eng::PurchaseResult> reported;
};

TEST(StandInAdverts, AnInterstitialClosesOnlyAfterThreeSeconds) {
    StandIn s;
    // Without this wait the request would be answered at once and no advert would open.
    s.PassAdvertGap();
    int continued = 0;
    s.sdk.ShowInterstitial("FAIL", [&] { ++continued; });
    EXPECT_EQ(s.sdk.OverlayName(), "");  // nothing happens inside the request
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "interstitial");
    EXPECT_EQ(s.music, std::vector<std::string>{"mute"});
    EXPECT_FALSE(s.Has("close"));
    s.Frame(1.0 / 60, false, false, {}, true);  // Back does not skip it
    // The Back frame and this wait add up to a little over 2.9 seconds, just short of the three;
    // the 0.2 after it takes the total past them.
    s.Wait(2.9);
    EXPECT_FALSE(s.Has("close"));
    EXPECT_EQ(continued, 0);
    s.Wait(0.2);
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(s.music, (std::vector<std::string>{"mute", "unmute"}));
    EXPECT_EQ(s.sdk.OverlayName(), "");
    // A further second shows that the answer is not given again.
    s.Wait(1);
    EXPECT_EQ(continued, 1);
}

// A still screen sleeps as long as the SDK says: its answers and its overlays' changes
// still come on time when the frames only come at its wakes.
TEST(StandInAdverts, ItsWakesBringEveryChangeOfAnAdvertOnTime) {
    // Infinity is the SDK's way of saying that no wake is needed until there is input or a new
    // request.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    StandIn s;
    s.PassAdvertGap();
    EXPECT_EQ(s.sdk.SecondsToNextWake(), kNever) << "nothing shown, nothing due";
    int continued = 0;
    s.sdk.ShowInterstitial("FAIL", [&] { ++continued; });
    EXPECT_EQ(s.sdk.SecondsToNextWake(), 0) << "an advert waiting to open";
    s.Frame();
    // The close button counts down whole seconds from the frame it opened in: one wake
    // for each digit, and the button on the third.
    std::vector<double> wakes;
    double shown = 0;
    // The bound of ten rounds ends the test with a failure if the close button does not come,
    // instead of looping for ever.
    for (int i = 0; i < 10 && !s.Has("close"); ++i) {
        double wake = s.sdk.SecondsToNextWake();
        ASSERT_LT(wake, kNever);
        wakes.push_back(wake);
        // One single frame covers the whole sleep, as it would on a still screen. The SDK has to
        // cope with a step of a second as well as with one of a sixtieth.
        s.Frame(wake);
        shown += wake;
    }
    // Three wakes of one second add up to the three of the countdown. The comparison is exact, so
    // the time of the frame that opened the advert must not be counted.
    EXPECT_EQ(wakes, (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(s.Has("close"));
    EXPECT_NEAR(shown, StandInSdk::kInterstitialSeconds, 1e-9) << "the close button comes on time";
    EXPECT_EQ(s.sdk.SecondsToNextWake(), kNever) << "then only the player can close it";
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(continued, 1);

    s.sdk.ShowRewardedVideo("", [](bool) {});
    s.Frame();
    EXPECT_EQ(s.sdk.SecondsToNextWake(), 0) << "a video's progress moves every frame";
    // The extra tenth makes sure the video has run out despite rounding in the frame times.
    s.Wait(StandInSdk::kRewardedSeconds + 0.1);
    EXPECT_EQ(s.sdk.SecondsToNextWake(), kNever) << "watched to the end";

    StandIn banner;
    banner.sdk.ShowBanner();
    banner.Frame();
    // The tolerance of 0.02 leaves room for one frame, about 0.017 seconds, already being counted.
    EXPECT_NEAR(banner.sdk.SecondsToNextWake(), StandInSdk::kStillBannerCheckSeconds, 0.02)
        << "a still screen looks at the network every few seconds for the banner";
}

TEST(StandInAdverts, ARewardedVideoClosedEarlyFailsAndOneWatchedToTheEndSucceeds) {
    struct Case {
        // A row says how long the video runs, whether Back or the close control ends it, and the
        // result wanted. Both ways of closing must follow the same rule: 4 seconds earn nothing
        // and 5.1 earn the reward.
        const char* name;
        double watched;
        bool back;
        bool result;
    } cases[] = {{"AtOnce", 0, false, false},
                 {"AfterFourSeconds", 4, false, false},
                 {"BackKeyEarly", 2, true, false},
                 {"ToTheEnd", 5.1, false, true},
                 {"BackKeyAtTheEnd", 5.1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn s;
        std::vector<bool> results;
        ASSERT_TRUE(s.sdk.IsRewardedVideoReady());
        s.sdk.ShowRewardedVideo("", [&](bool ok) { results.push_back(ok); });
        s.Frame();
        EXPECT_EQ(s.sdk.OverlayName(), "rewarded");
        EXPECT_TRUE(s.Has("close"));  // there from the start
        s.Wait(c.watched);
        if (c.back)
            s.Frame(1.0 / 60, false, false, {}, true);
        else
            ASSERT_TRUE(s.Click("close"));
        // Half a second more would bring out a second answer; the list must still have one entry.
        s.Wait(0.5);
        EXPECT_EQ(results, std::vector<bool>{c.result});
        EXPECT_EQ(s.music, (std::vector<std::string>{"mute", "unmute"}));
    }
}

TEST(StandInAdverts, TheOverlayTakesThePointerFromTheGame) {
    StandIn s;
    s.sdk.ShowRewardedVideo("", [](bool) {});
    s.Frame();
    s.Frame(1.0 / 60, true, false, {540, 300});
    EXPECT_FALSE(s.input.pointerDown);
    EXPECT_FALSE(s.input.pointerHeld);
    // Frame has no argument for keys, so the key is set by hand and Update is called directly. The
    // key goes in after BeginFrame, as the SDK would see it in a real frame.
    s.input.BeginFrame();
    s.input.keyDown[static_cast<int>(eng::Key::Enter)] = true;
    s.sdk.Update(s.input, 1.0 / 60, 1080, 1920);
    EXPECT_FALSE(s.input.KeyDown(eng::Key::Enter));
}

TEST(StandInAdverts, InstantAnswersOnTheNextFrameAndUnavailableHasNothing) {
    StandIn instant(AdsMode::Instant);
    // Both callbacks write into one list, so the check below covers the order of the answers as
    // well as their number.
    std::vector<std::string> seen;
    instant.sdk.ShowInterstitial("RETRY", [&] { seen.push_back("continue"); });
    instant.sdk.ShowRewardedVideo("", [&](bool ok) { seen.push_back(ok ? "reward" : "none"); });
    EXPECT_TRUE(seen.empty());
    instant.Frame();
    EXPECT_EQ(instant.sdk.OverlayName(), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"continue", "reward"}));
    // Each advert mutes and unmutes although nothing is drawn, so the game's music handling is
    // exercised in this mode too. The interstitial also counts as shown without the wait that the
    // simulated mode asks for.
    EXPECT_EQ(instant.music, (std::vector<std::string>{"mute", "unmute", "mute", "unmute"}));

    // Two causes with one outcome: adverts switched off, and simulated adverts on a device without
    // a connection.
    for (bool offline : {false, true}) {
        StandIn none(offline ? AdsMode::Simulated : AdsMode::Unavailable);
        none.device.online = !offline;
        seen.clear();
        EXPECT_FALSE(none.sdk.IsRewardedVideoReady());
        none.sdk.ShowInterstitial("FAIL", [&] { seen.push_back("continue"); });
        none.sdk.ShowRewardedVideo("", [&](bool ok) { seen.push_back(ok ? "reward" : "none"); });
        none.Frame();
        none.Wait(1);
        EXPECT_EQ(none.sdk.OverlayName(), "");
        // With no advert to show, the interstitial still lets the game go on, while the video
        // answers that no reward was earned. A caller that waits for either one is not left
        // hanging.
        EXPECT_EQ(seen, (std::vector<std::string>{"continue", "none"}));
        EXPECT_TRUE(none.music.empty());
    }
}

TEST(StandInAdverts, RequestsWaitTheirTurnAndEachIsAnsweredOnce) {
    StandIn s;
    s.PassAdvertGap();
    // One counter for each callback: a and b count the first two interstitials, c the video. The
    // last interstitial adds to a again, which is why a ends at 2.
    int a = 0, b = 0, c = 0;
    s.sdk.ShowInterstitial("FAIL", [&] { ++a; });
    s.sdk.ShowInterstitial("RETRY", [&] { ++b; });
    // Long enough for the first advert's close button, while the second request waits behind it.
    s.Wait(3.1);
    EXPECT_EQ(b, 0);  // its turn has not come
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(a, 1);
    // Right after an advert the next one is not shown: play goes on at once.
    s.Frame();
    // The second request waited its turn, but by then an advert has just been seen, so it is
    // answered without being shown.
    EXPECT_EQ(b, 1);
    EXPECT_EQ(s.sdk.OverlayName(), "");
    s.Wait(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // A rewarded video is the player's choice: it is shown whenever asked, and counts as
    // the last advert seen.
    s.PassAdvertGap();
    s.sdk.ShowRewardedVideo("", [&](bool) { ++c; });
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "rewarded");
    // Closed early, so no reward is earned, yet the video still counts as an advert seen and holds
    // back the interstitial asked for next.
    ASSERT_TRUE(s.Click("close"));
    s.sdk.ShowInterstitial("IN_SCENE", [&] { ++a; });
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(c, 1);
}

// How often a player sees one: the game asks at every end, retry, home and resume; the
// SDK shows one only when the last was long enough ago.
TEST(StandInAdverts, AnInterstitialShowsOnlyWhenTheLastAdvertWasLongAgo) {
    // The times are built from the SDK's own constant, so the rows keep their meaning when the gap
    // is changed.
    struct Case {
        const char* name;
        double sinceStart;  // seconds of the session before the request
        bool shown;
    } cases[] = {{"AtTheStart", 0, false},
                 {"JustBeforeTheGap", StandInSdk::kInterstitialGapSeconds - 1, false},
                 {"AfterTheGap", StandInSdk::kInterstitialGapSeconds + 0.1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn s;
        // For the first row this runs no frame, so the request comes before the SDK's very first
        // update.
        s.Wait(c.sinceStart);
        int continued = 0;
        s.sdk.ShowInterstitial("BACK_TO_MAIN_MENU", [&] { ++continued; });
        EXPECT_EQ(continued, 0);  // never inside the request
        s.Frame();
        EXPECT_EQ(s.sdk.OverlayName(), c.shown ? "interstitial" : "");
        // A shown advert holds the continuation back until it is closed, so the count is still 0;
        // one that is not shown has already continued.
        EXPECT_EQ(continued, c.shown ? 0 : 1);
        EXPECT_EQ(s.music, c.shown ? std::vector<std::string>{"mute"} : std::vector<std::string>{});
    }
}

TEST(StandInAdverts, TheAdvertIsOurHouseAdvertAndItsPlacementShowsOnlyInDebugMode) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "player");
        StandIn s;
        s.sdk.ShowPlacements(debug);
        int taken = 0, continued = 0;
        eng::HouseAdvert ad;
        ad.title = "Try Candy";
        ad.line = "Bright, light colours";
        ad.action = "Switch to Candy";
        ad.tiles = {{2, {}, {}}, {3, {}, {}}};
        ad.onAction = [&] { ++taken; };
        // The campaign is set before the request, so the placeholder text must not appear in its
        // place.
        s.sdk.SetHouseAdverts({ad});
        s.PassAdvertGap();
        s.sdk.ShowInterstitial("IN_SCENE", [&] { ++continued; });
        s.Frame();
        ASSERT_EQ(s.sdk.OverlayName(), "interstitial");
        EXPECT_TRUE(s.Drawn("Try Candy"));
        EXPECT_FALSE(s.Drawn("Your advert here"));
        // The placement name is for debugging: it must be drawn with ShowPlacements(true) and
        // absent for a player.
        EXPECT_EQ(s.Drawn("IN_SCENE"), debug);
        // The banner shows the campaign too.
        s.sdk.ShowBanner();
        s.Frame();
        EXPECT_TRUE(s.Drawn("Bright, light colours"));
        // Taking the offer works before the countdown ends, once, and play goes on.
        ASSERT_TRUE(s.Click("take"));
        // The offer ends the advert just as close does: its action runs once, the continuation
        // runs once and the music comes back.
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(continued, 1);
        EXPECT_EQ(s.sdk.OverlayName(), "");
        EXPECT_EQ(s.music, (std::vector<std::string>{"mute", "unmute"}));
    }
}

TEST(StandInBanner, WithoutFillThereIsNoBanner) {
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "unavailable");
        StandIn s(offline ? AdsMode::Simulated : AdsMode::Unavailable);
        s.device.online = !offline;
        s.sdk.ShowBanner();
        // Two seconds leave time for the SDK to look for a banner again, and it must still find
        // none.
        s.Wait(2);
        EXPECT_EQ(s.sdk.bannerHeight(), 0);
        // Not even a height of 0 is reported: the game hears about a banner only when its height
        // changes.
        EXPECT_TRUE(s.banners.empty());
        EXPECT_TRUE(s.Texts().empty());  // nothing drawn where it would be
        // A press at the bottom edge is the game's.
        s.Frame(1.0 / 60, true, false, {540, 20});
        EXPECT_TRUE(s.input.pointerDown);
    }
}

TEST(StandInBanner, TheBannerReportsItsHeightAndGoesWithTheNoAdsProduct) {
    // In the Succeed mode the purchase below is answered without a sheet, so no click is needed.
    StandIn s(AdsMode::Simulated, StoreMode::Succeed);
    s.sdk.ShowBanner();
    s.Frame();
    EXPECT_EQ(s.banners, std::vector<int>{StandInSdk::kBannerHeight});
    // A press on the banner is the banner's, not the game's.
    s.Frame(1.0 / 60, true, false, {540, 20});
    EXPECT_FALSE(s.input.pointerDown);
    // The release is taken from the game as well as the press, or the game would see a tap end
    // that it never saw begin.
    s.Frame(1.0 / 60, false, true, {540, 20});
    EXPECT_FALSE(s.input.pointerUp);
    s.Frame(1.0 / 60, true, false, {540, 1000});
    EXPECT_TRUE(s.input.pointerDown);
    s.sdk.Purchase(StandInSdk::kNoAdsProduct, {});
    // The purchase is answered in a frame, not inside the call. A second frame is run before the
    // banner's height is checked.
    s.Frame();
    s.Frame();
    // The whole history is compared: the height once when the banner came and 0 once when the
    // product removed it, with no repeats from the frames between.
    EXPECT_EQ(s.banners, (std::vector<int>{StandInSdk::kBannerHeight, 0}));
}

TEST(StandInStore, TheSheetWaitsForBuyOrCancel) {
    for (const char* button : {"buy", "cancel"}) {
        SCOPED_TRACE(button);
        StandIn s;
        std::vector<int> codes;
        s.sdk.Purchase("com.tovrin.ambrel.starter",
                       [&](const eng::PurchaseResult& r) { codes.push_back(r.resultCode); });
        // The sheet does not time out: after ten seconds it is still open and nothing has been
        // answered.
        s.Wait(10);
        EXPECT_EQ(s.sdk.OverlayName(), "store");
        EXPECT_TRUE(codes.empty());
        ASSERT_TRUE(s.Click(button));
        // A bought product gives result code 0 and a cancelled one 1. Both go to the request's own
        // callback and to the purchased notification, and only 0 makes the product owned.
        int code = std::string(button) == "buy" ? 0 : 1;
        EXPECT_EQ(codes, std::vector<int>{code});
        ASSERT_EQ(s.reported.size(), 1u);  // the purchased notification too
        EXPECT_EQ(s.reported[0].resultCode, code);
        EXPECT_EQ(s.sdk.IsOwned("com.tovrin.ambrel.starter"), code == 0);
    }
}

TEST(StandInStore, ModesAndRefusalsAnswerOnTheNextFrame) {
    // The last two columns are the result and error codes wanted. Result code 2 covers the four
    // refusals, and the error code tells them apart: 5, 3, 8 and 6 in the order of the rows.
    struct Case {
        const char* name;
        StoreMode mode;
        const char* product;
        bool online, ownedBefore;
        int code, error;
    } cases[] = {
        {"Succeed", StoreMode::Succeed, "com.tovrin.ambrel.noads", true, false, 0, 0},
        {"Cancel", StoreMode::Cancel, "com.tovrin.ambrel.noads", true, false, 1, 0},
        {"Fail", StoreMode::Fail, "com.tovrin.ambrel.noads", true, false, 2, 5},
        {"UnknownProduct", StoreMode::Succeed, "com.example.other", true, false, 2, 3},
        {"Offline", StoreMode::Succeed, "com.tovrin.ambrel.100coins", false, false, 2, 8},
        {"OwnedAlready", StoreMode::Succeed, "com.tovrin.ambrel.starter", true, true, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn s(AdsMode::Simulated, c.mode);
        s.device.online = c.online;
        // Ownership is written straight into the store, under the prefix and the product's name,
        // as if it had been bought in an earlier launch. The SDK must therefore look at the store
        // when it is asked and not only when it is built.
        if (c.ownedBefore) s.store_->SetInt(std::string(StandInSdk::kKeyOwnedPrefix) + c.product, 1);
        std::vector<eng::PurchaseResult> got;
        s.sdk.Purchase(c.product, [&](const eng::PurchaseResult& r) { got.push_back(r); });
        EXPECT_TRUE(got.empty());
        s.Frame();
        EXPECT_EQ(s.sdk.OverlayName(), "");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].resultCode, c.code);
        EXPECT_EQ(got[0].errorCode, c.error);
        // A refused request still names the product it was for, including one the store does not
        // know.
        EXPECT_EQ(got[0].item.mainId, c.product);
        // Refusals and cancellations reach the notification too, once each.
        EXPECT_EQ(s.reported.size(), 1u);
    }
}

TEST(StandInStore, OwnedItemsAndPendingConsumablesOutliveTheProcess) {
    plat::MemorySettings db;
    std::string token;
    {
        StandIn s(AdsMode::Simulated, StoreMode::Succeed, &db);
        s.sdk.Purchase("com.tovrin.ambrel.noads", {});
        s.sdk.Purchase("com.tovrin.ambrel.1000coins", [&](const eng::PurchaseResult& r) { token = r.token; });
        // A single frame answers both purchases, as no sheet has to be clicked in this mode.
        s.Frame();
        ASSERT_FALSE(token.empty());
    }
    StandIn later(AdsMode::Simulated, StoreMode::Succeed, &db);
    EXPECT_TRUE(later.sdk.IsOwned("com.tovrin.ambrel.noads"));
    // Coins can be bought again, so they do not become owned. They stay pending, with their token,
    // until the game confirms that it has handed them out.
    EXPECT_FALSE(later.sdk.IsOwned("com.tovrin.ambrel.1000coins"));
    auto pending = later.sdk.PendingPurchases();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].token, token);
    EXPECT_EQ(pending[0].item.mainId, "com.tovrin.ambrel.1000coins");
    later.sdk.ConfirmPurchase(token);
    // Confirming the same token twice must be harmless.
    later.sdk.ConfirmPurchase(token);
    EXPECT_TRUE(later.sdk.PendingPurchases().empty());

    // Restore reports the owned non-consumables, then answers.
    std::vector<bool> done;
    later.sdk.RestorePurchases([&](bool ok) { done.push_back(ok); });
    later.Frame();
    // Exactly one report shows two things: loading the store reports nothing by itself, and the
    // confirmed coins are not restored.
    ASSERT_EQ(later.reported.size(), 1u);
    EXPECT_EQ(later.reported[0].item.mainId, "com.tovrin.ambrel.noads");
    EXPECT_TRUE(later.reported[0].restored);
    EXPECT_EQ(done, std::vector<bool>{true});
    // A new token never repeats an old one.
    std::string next;
    // The store has no pending purchase left at this point, so a token derived only from the
    // pending ones could start over and repeat the first.
    later.sdk.Purchase("com.tovrin.ambrel.100coins", [&](const eng::PurchaseResult& r) { next = r.token; });
    later.Frame();
    EXPECT_NE(next, token);
}

TEST(StandInSocial, LeaderboardKeepsTheTenBestGamesAndOpensOnlyWhenAskedByName) {
    StandIn s;
    // Twelve games are reported and ten are kept: 10 and 5 drop off the end, and the two games of
    // 300 both stay, as equal scores are not merged.
    for (int score : {50, 700, 20, 900, 10, 300, 300, 80, 60, 40, 30, 5})
        s.sdk.CustomEvent("game_over", eng::ParamMap{{"score", score}});
    EXPECT_EQ(s.sdk.LocalScores(), (std::vector<int>{900, 700, 300, 300, 80, 60, 50, 40, 30, 20}));
    s.sdk.ShowLeaderboard("");  // a new best reported
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "");
    // With a name given the board opens as an overlay; the call above opened none and must not
    // leave one waiting either.
    s.sdk.ShowLeaderboard("mainmenu");
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "leaderboard");
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(s.sdk.OverlayName(), "");
}

TEST(StandInSocial, RateSharePromotionAndPrivacyOverlays) {
    StandIn s;
    s.sdk.ShowRateUs();
    s.Frame();
    ASSERT_TRUE(s.Click("star4"));
    // Kept at once, and the player is thanked before the dialog goes by itself.
    EXPECT_EQ(s.store_->size(), 1u);
    // Starts at 0, which is no star, so a read that finds nothing would fail the next check.
    int rating = 0;
    s.store_->GetInt(StandInSdk::kKeyRating, &rating);
    EXPECT_EQ(rating, 4);
    EXPECT_EQ(s.sdk.OverlayName(), "rate");
    EXPECT_TRUE(s.Drawn("Thank you"));
    EXPECT_FALSE(s.Has("star2"));  // given once
    // This stops just before the thanks run out and the 0.3 after it goes just past them, so the
    // dialog must close within that window.
    s.Wait(StandInSdk::kThanksSeconds - 0.2);
    EXPECT_EQ(s.sdk.OverlayName(), "rate");
    s.Wait(0.3);
    EXPECT_EQ(s.sdk.OverlayName(), "");
    // Done ends the thanks early.
    s.sdk.ShowRateUs();
    s.Frame();
    ASSERT_TRUE(s.Click("star2"));
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(s.sdk.OverlayName(), "");
    // A later rating replaces the earlier one in the store, so 2 is read here and not 4.
    s.store_->GetInt(StandInSdk::kKeyRating, &rating);
    EXPECT_EQ(rating, 2);
    s.sdk.ShowRateUs();
    s.Frame();
    ASSERT_TRUE(s.Click("notnow"));
    EXPECT_EQ(s.sdk.OverlayName(), "");

    s.sdk.ShareImage("/data/folder/Ambrel.png");
    s.Frame();
    EXPECT_EQ(s.sdk.OverlayName(), "share");
    ASSERT_TRUE(s.Click("open"));
    // The folder is opened, not the picture, so the file's name is cut from the path. Opening it
    // leaves the share overlay up, and the player still has to close it.
    EXPECT_EQ(s.device.opened, std::vector<std::string>{"file:///data/folder"});
    EXPECT_EQ(s.sdk.OverlayName(), "share");
    ASSERT_TRUE(s.Click("close"));

    // More games answers with our next game's news and our own campaign, whose offer
    // can be taken from there.
    int continued = 0, taken = 0;
    s.sdk.ShowPromotionStand("moreApps", [&] { ++continued; });
    s.Frame();
    EXPECT_FALSE(s.Drawn("Nothing new"));
    // Without a campaign the stand shows only the news, and there is no offer to take.
    EXPECT_FALSE(s.Has("take"));  // no campaign yet
    ASSERT_TRUE(s.Click("close"));
    EXPECT_EQ(continued, 1);
    eng::HouseAdvert ad;
    ad.title = "Try Candy";
    ad.action = "Switch to Candy";
    ad.onAction = [&] { ++taken; };
    s.sdk.SetHouseAdverts({ad});
    s.sdk.ShowPromotionStand("moreApps", [&] { ++continued; });
    s.Frame();
    EXPECT_TRUE(s.Drawn("Try Candy"));
    ASSERT_TRUE(s.Click("take"));
    EXPECT_EQ(taken, 1);
    // Taking the offer closes the stand and continues the game, just as close did the first time,
    // so the count goes from 1 to 2.
    EXPECT_EQ(continued, 2);

    // 0 means that the player has not answered yet; below, the personalised choice is kept as 2
    // and the other as 1.
    EXPECT_EQ(s.sdk.ConsentState(), 0);
    int closed = 0;
    s.sdk.ShowPrivacySettings([&] { ++closed; });
    s.Frame();
    ASSERT_TRUE(s.Click("personalised"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(s.sdk.ConsentState(), 2);
    // No callback is given this time, which must be allowed, so closed stays at 1 to the end.
    s.sdk.ShowPrivacySettings({});
    s.Frame();
    ASSERT_TRUE(s.Click("nonpersonalised"));
    EXPECT_EQ(s.sdk.ConsentState(), 1);
    s.Wait(1);
    EXPECT_EQ(closed, 1);
}

TEST(StandInAdverts, AVideoBecomingReadyOrNotIsToldOnceWithinASecond) {
    StandIn s;
    std::vector<bool> told;
    s.sdk.RewardedVideoReadyChanged.Add(eng::Callback<bool>::Lambda([&](bool ready) { told.push_back(ready); }));
    // Begins online with a video ready. The state found first is only remembered, so nothing may
    // be told yet.
    s.Wait(2);
    EXPECT_TRUE(told.empty()) << "the first look is no change";
    s.device.online = false;
    // A little over a second, as the SDK is allowed up to one second to notice the change.
    s.Wait(1.1);
    s.device.online = true;
    s.Wait(1.1);
    // Two more seconds without a change must bring no repeat of the last answer.
    s.Wait(2);
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
}

TEST(StandInPrivacy, TheGamesConsentAnswerIsKeptAndTestRunsAreNeverAsked) {
    // The second field is the state before any answer. In Instant mode it is 3 and not 0, so a
    // test run is not stopped by the question.
    struct Case {
        AdsMode ads;
        int unanswered;  // before any answer: 0 asks the player
    };
    for (const Case& c : {Case{AdsMode::Simulated, 0}, Case{AdsMode::Unavailable, 0}, Case{AdsMode::Instant, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.ads));
        plat::MemorySettings db;
        StandIn s(c.ads, StoreMode::Player, &db);
        EXPECT_EQ(s.sdk.ConsentState(), c.unanswered);
        // Reading the state must not write it, or a later launch would take the default for the
        // player's own answer.
        EXPECT_EQ(db.size(), 0u) << "a test run stores no answer it was not given";
        // Anything but 1 or 2 is ignored and the earlier state stays; the 2 given next is accepted
        // in all three modes.
        s.sdk.SetConsent(7);
        EXPECT_EQ(s.sdk.ConsentState(), c.unanswered) << "only 1 or 2 is an answer";
        s.sdk.SetConsent(2);
        EXPECT_EQ(s.sdk.ConsentState(), 2);
        // Kept for the next launch, and changed in the privacy settings.
        StandIn next(c.ads, StoreMode::Player, &db);
        EXPECT_EQ(next.sdk.ConsentState(), 2);
        // The privacy settings overlay opens and takes clicks even where adverts are instant or
        // unavailable.
        next.sdk.ShowPrivacySettings({});
        next.Frame();
        ASSERT_TRUE(next.Click("nonpersonalised"));
        EXPECT_EQ(next.sdk.ConsentState(), 1);
    }
}

// The facade on the real stand-in, in the whole scene: the video's close control
// clicked through the world's input, the result seen once.
TEST(StandInScene, ARewardedVideoThroughTheFacadeIsClosedByAClickAndAnswersOnce) {
    // Store, device and SDK are declared before the harness, which is given a pointer to the SDK,
    // so they outlive the world that uses them.
    plat::MemorySettings db;
    FakeDevice device;
    StandInSdk sdk(AdsMode::Simulated, StoreMode::Player, &db, &device, nullptr);
    Harness h(1, true, &sdk);
    std::vector<bool> results;
    PublishingService::Instance->ShowRewardedVideo([&](bool ok) { results.push_back(ok); });
    h.Step();
    ASSERT_EQ(sdk.OverlayName(), "rewarded");
    // These 302 steps carry the video past its end, so closing it counts as watched and the answer
    // wanted is true.
    h.Step(5 * 60 + 2);
    eng::Vec2 close{};
    for (const auto& [id, at] : sdk.OverlayControls())
        if (id == "close") close = at;
    auto& in = h.world->input();
    // First pass the press, second pass the release. The input is filled in before the world's
    // frame, so the click reaches the SDK by the same way as a real one.
    for (bool down : {true, false}) {
        in.BeginFrame();
        in.pointer = close;
        in.pointerDown = in.pointerHeld = down;
        in.pointerUp = !down;
        h.world->Frame(Harness::kFrame);
    }
    // Thirty steps more would show a second answer, or an overlay that opened again.
    h.Step(30);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(sdk.OverlayName(), "");
}

// The house advert in the game: it advertises the skin not played, its offer switches
// to it (kept in the store) while play goes on, and the next one advertises the other.
TEST(StandInScene, TheHouseAdvertsOfferSwitchesTheSkin) {
    plat::MemorySettings db;
    FakeDevice device;
    StandInSdk sdk(AdsMode::Simulated, StoreMode::Player, &db, &device, nullptr);
    Harness h(1, true, &sdk);
    // The starting skin must be 0, since the adverts expected below depend on which skin is being
    // played.
    ASSERT_EQ(h.GetInt("SelectedSkinIndex"), 0);
    // The session has to be older than the advert gap, or the request would continue without
    // showing anything.
    h.StepReal(StandInSdk::kInterstitialGapSeconds + 1);
    int continued = 0;
    sdk.ShowInterstitial("BACK_TO_MAIN_MENU", [&] { ++continued; });
    h.Step();
    ASSERT_EQ(sdk.OverlayName(), "interstitial");
    // Draws the overlay afresh at each call and joins its texts with a bar, so a phrase is not
    // matched across two separate texts.
    auto texts = [&] {
        eng::DrawList list;
        list.width = 1080;
        list.height = 1920;
        sdk.DrawOverlay(list);
        std::string all;
        for (const auto& c : list.cmds)
            if (c.kind == eng::DrawCmd::Kind::Text) all += c.text + "|";
        return all;
    };
    EXPECT_NE(texts().find("Try Candy"), std::string::npos) << texts();
    eng::Vec2 take{};
    for (const auto& [id, at] : sdk.OverlayControls())
        if (id == "take") take = at;
    auto& in = h.world->input();
    for (bool down : {true, false}) {
        in.BeginFrame();
        in.pointer = take;
        in.pointerDown = in.pointerHeld = down;
        in.pointerUp = !down;
        h.world->Frame(Harness::kFrame);
    }
    h.Step();
    EXPECT_EQ(continued, 1);
    // The offer was Candy, and taking it moved the stored index from 0 to 1 while the game was
    // told to go on only once.
    EXPECT_EQ(h.GetInt("SelectedSkinIndex"), 1);
    EXPECT_EQ(sdk.OverlayName(), "");
    // Now playing Candy, the campaign is the next skin's, and after the last comes the first.
    sdk.ShowPromotionStand("moreApps", {});
    h.Step();
    EXPECT_NE(texts().find("Try High contrast"), std::string::npos) << texts();
    // Moves on one skin from Candy by the game's own route. The campaign must follow it: with High
    // contrast now played, the offer wraps round to Classic.
    h.world->Find(names::kMainCamera)->GetComponent<SkinManager>()->ChangeSkin();
    sdk.ShowPromotionStand("moreApps", {});
    h.Step();
    EXPECT_NE(texts().find("Try Classic"), std::string::npos) << texts();
}

// ---------------------------------------------------------------- reachability

TEST(Reachability, ADefaultRouteOnAnInterfaceMeansOnline) {
    // Laid out as Linux lists its routes, with tabs between the columns, so the rows can be tested
    // as plain text on a machine with any network.
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // The two texts are the IPv4 and IPv6 route tables. DefaultRouteDown differs from DefaultRoute
    // only in its flags, 0002 against 0003, so an all-zero destination is not enough.
    // Ipv6Unreachable shows the same for IPv6: its destination is all zero too, but it is an
    // unreachable entry on lo.
    struct Case {
        const char* name;
        std::string v4, v6;
        bool online;
    } cases[] = {
        {"DefaultRoute", header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "", true},
        {"LocalNetworkOnly", header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", "", false},
        {"DefaultRouteDown", header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", false},
        {"Nothing", header, "", false},
        {"Ipv6Default", header,
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
         "00000400 00000001 00000000 00000003 wlan0\n",
         true},
        {"Ipv6Unreachable", header,
         "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
         "ffffffff 00000001 00000000 00200200 lo\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::sdk::HasDefaultRoute(c.v4, c.v6), c.online);
    }
}

TEST(Reachability, OfflineIsOfflineWhateverTheRoutes) {
    plat::sdk::DesktopDevice offline("/tmp", true, {}, {});
    // The route files are left at their defaults here, so the machine running the test may well
    // have a route; the offline flag must win either way.
    EXPECT_FALSE(offline.InternetReachable());
    plat::sdk::DesktopDevice fixture("/tmp", false, {}, {});
    std::string path = ::testing::TempDir() + "route_fixture_" + std::to_string(getpid());
    // The stream is a temporary that closes at the end of the statement, so the whole table is in
    // the file before the device reads it.
    std::ofstream(path) << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                        << "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n";
    fixture.routeFile = path;
    // This file does not exist. A missing IPv6 table must count as having no routes, and the IPv4
    // one alone gives the answer.
    fixture.route6File = path + ".missing";
    EXPECT_TRUE(fixture.InternetReachable());
    std::remove(path.c_str());
}

}  // namespace
}  // namespace ambrel::test
