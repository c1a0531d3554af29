// Our SDK's overlays over the game as a player sees them, drawn offscreen at 720x1280:
// each one covers the game and shows its controls in the game's colours; the adverts are
// our house advert for the other skin, in that skin's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/sdk/stand_in_sdk.h"
#include "scene/art.h"
#include "scene/house_adverts.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

using plat::sdk::StandInSdk;

class SdkOverlays : public ::testing::Test {
protected:
    static constexpr int kW = 720, kH = 1280;
    plat::MemorySettings db;
    FakeDevice device;
    StandInSdk sdk{plat::sdk::AdsMode::Simulated, plat::sdk::StoreMode::Player, &db, &device, nullptr};
    Harness h{1, true, &sdk};
    Offscreen shots{"sdk"};

    // The dialogs' look in the skin played (Classic), and the advert for the other one.
    eng::OverlayLook look = OverlayLookOf(PaletteOf(0));
    const Palette& candy = PaletteOf(1);

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(shots.Open(kW, kH));
        h.world->SetScreenSize(kW, kH);
        h.SetBoard(Harness::Board({"2.4.1.3", ".5.6.2.", "3.1.4.5"}));
        h.Step(10);
    }
    void Shoot(const std::string& name) { shots.Shoot(*h.world, name); }
    Rgb Pixel(eng::Vec2 s) const { return shots.At(s); }
    eng::Vec2 Control(const std::string& id) {
        for (const auto& [cid, at] : sdk.OverlayControls())
            if (cid == id) return at;
        ADD_FAILURE() << "no control " << id;
        return {};
    }
};

// Within 8% on each channel.
bool NearColour(Rgb a, eng::Color b) { return Near(a, ToRgb(b), 20); }

TEST_F(SdkOverlays, EachOverlayCoversTheGameWithItsControlsInTheGamesColours) {
    ASSERT_TRUE(SkinManager::InstanceIn(*h.world));
    const eng::HouseAdvert ad = HouseAdvertsFor(*h.world, *SkinManager::InstanceIn(*h.world)).front();
    struct Case {
        const char* name;
        std::function<void()> open;
        double wait;
        const char* control;
        eng::Color controlColour;
        bool advert;  // full screen in the campaign's colours, not a dimmed dialog
    } cases[] = {
        {"interstitial", [&] { sdk.ShowInterstitial("FAIL", {}); }, 3.2, "take", ad.accent, true},
        {"rewarded", [&] { sdk.ShowRewardedVideo("", {}); }, 2, "close",
         eng::Color::Lerp(ad.background, ad.muted, 0.35f), true},
        {"store", [&] { sdk.Purchase("com.tovrin.ambrel.starter", {}); }, 0, "buy", look.accent, false},
        {"leaderboard",
         [&] {
             for (int s : {1200, 640, 4508, 90}) sdk.CustomEvent("game_over", eng::ParamMap{{"score", s}});
             sdk.ShowLeaderboard("mainmenu");
         },
         0, "close", look.button, false},
        {"rate", [&] { sdk.ShowRateUs(); }, 0, "notnow", look.button, false},
        {"share", [&] { sdk.ShareImage("/home/player/.local/share/ambrel/Ambrel.png"); }, 0, "open", look.accent,
         false},
        {"privacy", [&] { sdk.ShowPrivacySettings({}); }, 0, "close", look.button, false},
        {"promotion", [&] { sdk.ShowPromotionStand("moreApps", {}); }, 0, "take", ad.accent, false},
    };
    // Interstitials are not shown in a session's first minutes.
    h.StepReal(StandInSdk::kInterstitialGapSeconds + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        h.Step(1 + static_cast<int>(c.wait * 60));
        ASSERT_EQ(sdk.OverlayName(), c.name);
        Shoot(c.name);
        // The button's face (above or below its label or icon) has its colour.
        eng::Vec2 at = Control(c.control);
        EXPECT_TRUE(NearColour(Pixel({at.x, at.y + 30}), c.controlColour) ||
                    NearColour(Pixel({at.x, at.y - 30}), c.controlColour))
            << c.control;
        // The corner of the screen is the advert's own ground, or dimmed far below the
        // game's background.
        Rgb corner = Pixel({4, kH - 4});
        if (c.advert)
            EXPECT_TRUE(NearColour(corner, ad.background));
        else
            EXPECT_LT(corner.r + corner.g + corner.b, 128);
        // Close it through its own control, as a player would.
        for (const char* id : {"close", "cancel", "notnow"}) {
            bool has = false;
            for (const auto& [cid, pos] : sdk.OverlayControls()) has = has || cid == id;
            if (!has) continue;
            eng::Vec2 p = Control(id);
            auto& in = h.world->input();
            for (bool down : {true, false}) {
                in.BeginFrame();
                in.pointer = p;
                in.pointerDown = in.pointerHeld = down;
                in.pointerUp = !down;
                h.world->Frame(Harness::kFrame);
            }
            break;
        }
        h.Step();
        EXPECT_EQ(sdk.OverlayName(), "");
    }
}

TEST_F(SdkOverlays, TheBannerIsAStripAlongTheBottomShowingOurCampaign) {
    h.Step(2);
    ASSERT_EQ(sdk.bannerHeight(), StandInSdk::kBannerHeight);
    Shoot("banner");
    float s = kH / 1920.0f, stripPx = StandInSdk::kBannerHeight * s;
    EXPECT_TRUE(NearColour(Pixel({kW - 20.f, stripPx * 0.5f}), candy.background));
    // Its "AD" badge at the left.
    EXPECT_TRUE(NearColour(Pixel({40 * s, stripPx * 0.5f}), candy.accent));
}

// A banner sits on the screen's own bottom edge and spans its width, whatever the screen's
// shape: on a long or a wide screen the game keeps that strip free, not the canvas's.
TEST_F(SdkOverlays, TheBannerSitsOnTheScreensBottomEdgeOnEveryShape) {
    struct Size {
        int w, h;
    };
    for (Size z : {Size{720, 1280}, Size{1080, 2340}, Size{390, 844}, Size{960, 1280}}) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        ASSERT_NO_FATAL_FAILURE(shots.Open(z.w, z.h));
        h.world->SetScreenSize(z.w, z.h);
        h.Step(2);
        ASSERT_EQ(sdk.bannerHeight(), StandInSdk::kBannerHeight);
        Shoot("banner_" + std::to_string(z.w) + "x" + std::to_string(z.h));
        float s = std::min(z.w / 1080.0f, z.h / 1920.0f), stripPx = StandInSdk::kBannerHeight * s;
        for (float x : {2.0f, z.w - 20.0f, z.w - 2.0f})
            for (float y : {2.0f, stripPx * 0.5f})
                EXPECT_TRUE(NearColour(Pixel({x, y}), candy.background)) << x << "," << y;
        // Its "AD" badge halfway up the strip, left in the canvas's width.
        float canvasLeft = (z.w - 1080 * s) * 0.5f;
        EXPECT_TRUE(NearColour(Pixel({canvasLeft + 44 * s, stripPx * 0.5f}), candy.accent));
    }
}

}  // namespace
}  // namespace ambrel::test
