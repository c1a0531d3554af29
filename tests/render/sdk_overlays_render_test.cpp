// Our SDK's overlays over the game as a player sees them, drawn offscreen at 720x1280:
// each one covers the game and shows its controls in the game's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/sdk/stand_in_sdk.h"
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
    namespace pal = plat::sdk::palette;
    struct Case {
        const char* name;
        std::function<void()> open;
        double wait;
        const char* control;
        eng::Color controlColour;
    } cases[] = {
        {"interstitial", [&] { sdk.ShowInterstitial("FAIL", {}); }, 3.2, "close", pal::kText},
        {"rewarded", [&] { sdk.ShowRewardedVideo("", {}); }, 2, "close", pal::kRim},
        {"store", [&] { sdk.Purchase("com.tovrin.ambrel.starter", {}); }, 0, "buy", pal::kAccent},
        {"leaderboard",
         [&] {
             for (int s : {1200, 640, 4508, 90}) sdk.CustomEvent("game_over", eng::ParamMap{{"score", s}});
             sdk.ShowLeaderboard("mainmenu");
         },
         0, "close", pal::kRim},
        {"rate", [&] { sdk.ShowRateUs(); }, 0, "notnow", pal::kRim},
        {"share", [&] { sdk.ShareImage("/home/player/.local/share/ambrel/Ambrel.png"); }, 0, "open", pal::kAccent},
        {"privacy", [&] { sdk.ShowPrivacySettings({}); }, 0, "close", pal::kRim},
        {"promotion", [&] { sdk.ShowPromotionStand("moreApps", {}); }, 0, "close", pal::kRim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        h.Step(1 + static_cast<int>(c.wait * 60));
        ASSERT_EQ(sdk.OverlayName(), c.name);
        Shoot(c.name);
        // The button's face (above or below its label or icon) has its colour.
        eng::Vec2 at = Control(c.control);
        EXPECT_TRUE(NearColour(Pixel({at.x, at.y + 30}), c.controlColour) || NearColour(Pixel({at.x, at.y - 30}), c.controlColour))
            << c.control;
        // The corner of the screen is dimmed far below the game's own background.
        Rgb corner = Pixel({4, kH - 4});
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

TEST_F(SdkOverlays, TheBannerIsAStripAlongTheBottomReadingAdvert) {
    h.Step(2);
    ASSERT_EQ(sdk.bannerHeight(), StandInSdk::kBannerHeight);
    Shoot("banner");
    float s = kH / 1920.0f, stripPx = StandInSdk::kBannerHeight * s;
    EXPECT_TRUE(NearColour(Pixel({kW - 20.f, stripPx * 0.5f}), plat::sdk::palette::kPanelDeep));
    // Its "AD" badge, left of the word.
    EXPECT_TRUE(NearColour(Pixel({40 * s, stripPx * 0.5f}), plat::sdk::palette::kAccent));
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
                EXPECT_TRUE(NearColour(Pixel({x, y}), plat::sdk::palette::kPanelDeep)) << x << "," << y;
        // Its "AD" badge halfway up the strip, left in the canvas's width.
        float canvasLeft = (z.w - 1080 * s) * 0.5f;
        EXPECT_TRUE(NearColour(Pixel({canvasLeft + 44 * s, stripPx * 0.5f}), plat::sdk::palette::kAccent));
    }
}

}  // namespace
}  // namespace ambrel::test
