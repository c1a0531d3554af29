// The fit of play to the screen, the strip behind the banner and the one-model nudge, on the screens that
// decide them.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "board/scene_names.h"
#include "engine/ui.h"
#include "screens/camera_size_control.h"
#include "screens/play_fit.h"
#include "screens/screen_fitting.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;

// Screen size and the advert setting are written before the scene is loaded, so the scene meets
// them at its start.
std::unique_ptr<Harness> Launch(int w, int h, bool adsDisabled = false) {
    auto hh = std::make_unique<Harness>(1, false);
    if (adsDisabled) hh->settings.SetInt("publishing_service/are_ads_disabled", 1);
    hh->world->SetScreenSize(w, h);
    hh->LoadScene(Harness::Begin::AsLaunched);
    return hh;
}

// Pixels above the bottom edge and across, where a world point is drawn.
eng::Vec3 Px(Harness& h, float x, float y) { return h.world->camera().WorldToScreenPoint({x, y, 0}); }

TEST(ScreenFitting, TheBoardAndTheWaitingGroupFitBetweenTheTopRowAndTheBanner) {
    using namespace playfit;
    const struct {
        int w, h;
    } shapes[] = {{540, 960},  {1080, 2340}, {1125, 2436}, {960, 1280},
                  {1280, 720}, {1280, 800},  {900, 700},   {360, 640}};
    for (const auto& shape : shapes)
        for (bool adsDisabled : {false, true}) {
            SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h << (adsDisabled ? " without adverts" : ""));
            auto h = Launch(shape.w, shape.h, adsDisabled);
            const float s = std::min(shape.w / 1080.0f, shape.h / 1920.0f);
            const float banner = adsDisabled ? 0 : kDefaultBannerHeight * s;
            eng::Vec3 lo = Px(*h, kBoardLeft, kBoardBottom), hi = Px(*h, kBoardRight, kBoardTop);
            EXPECT_GE(lo.x, 0);
            EXPECT_LE(hi.x, shape.w);
            EXPECT_LE(hi.y, shape.h);
            // The group in any turn, below the board and above the banner's strip.
            eng::Vec3 groupLo = Px(*h, kPadX - kGroupHalfWidth, kPadY - kGroupHalfHeight);
            eng::Vec3 groupHi = Px(*h, kPadX + kGroupHalfWidth, kPadY + kGroupHalfHeight);
            EXPECT_GT(groupLo.y, banner);
            EXPECT_LT(groupHi.y, lo.y);
            EXPECT_GE(groupLo.x, 0);
            EXPECT_LE(groupHi.x, shape.w);
            // Big enough to play: the board takes most of the width or most of the height.
            float share = std::max((hi.x - lo.x) / shape.w, (hi.y - lo.y) / shape.h);
            EXPECT_GT(share, 0.55f);
        }
}

TEST(ScreenFitting, WithoutAdvertsTheBoardGrowsIntoTheStripWhereTheHeightHeldItBack) {
    const struct {
        int w, h;
        bool grows;  // a long screen's board is as wide as the screen lets it be already
    } cases[] = {{540, 960, true}, {1280, 720, true}, {1080, 2340, false}};
    for (const auto& c : cases) {
        auto on = Launch(c.w, c.h), off = Launch(c.w, c.h, true);
        float zoomOn = on->world->camera().orthographicSize, zoomOff = off->world->camera().orthographicSize;
        if (c.grows)
            EXPECT_GT(zoomOn, zoomOff * 1.02f) << c.w << "x" << c.h;
        else
            EXPECT_FLOAT_EQ(zoomOn, zoomOff) << c.w << "x" << c.h;
    }
}

TEST(ScreenFitting, AResizedWindowRefitsAtOnce) {
    float tall = Launch(1080, 2340)->world->camera().orthographicSize;
    auto h = Launch(1080, 1920);
    float sceneSize = h->world->camera().orthographicSize;
    h->world->SetScreenSize(1080, 2340);
    h->Step();
    EXPECT_FLOAT_EQ(h->world->camera().orthographicSize, tall);
    h->world->SetScreenSize(1080, 1920);
    h->Step();
    EXPECT_FLOAT_EQ(h->world->camera().orthographicSize, sceneSize);
}

TEST(ScreenFitting, IPhoneXSizesAreExact) {
    struct Case {
        int w, h;
        bool iphoneX;
    } cases[] = {{1125, 2436, true}, {828, 1792, true}, {1242, 2688, true}, {1125, 2435, false}, {2436, 1125, false}};
    // Width and height must both match, in that order: one pixel less in height fails, and so does
    // the same screen turned sideways. No scene is loaded, because the check needs just the
    // world's screen size.
    for (const Case& c : cases) {
        auto h = std::make_unique<Harness>(1, false);
        h->world->SetScreenSize(c.w, c.h);
        EXPECT_EQ(CameraSizeControl::IsIPhoneX(*h->world), c.iphoneX) << c.w << "x" << c.h;
    }
}

TEST(ScreenFitting, TheStripBehindTheBannerTakesItsHeight) {
    auto h = Launch(1080, 1920);
    struct Case {
        int banner;
        float height, y;
    } cases[] = {{150, 170, 75}, {0, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        h->fakeSdk.BannerStatusChanged.Raise(c.banner);
        eng::GameObject* strip = h->world->Find(names::kBannersBackground);
        ASSERT_TRUE(strip) << c.banner;  // shown, also at height 0
        auto* rt = strip->GetComponent<eng::RectTransform>();
        EXPECT_FLOAT_EQ(rt->sizeDelta.y, c.height) << c.banner;
        EXPECT_FLOAT_EQ(rt->anchoredPosition.y, c.y) << c.banner;
    }
    // The last height carries over to the next scene's strip.
    h->fakeSdk.BannerStatusChanged.Raise(150);
    h->world->ReloadScene();
    h->Step(2);
    eng::GameObject* strip = h->world->Find(names::kBannersBackground);
    ASSERT_TRUE(strip);
    EXPECT_FLOAT_EQ(strip->GetComponent<eng::RectTransform>()->sizeDelta.y, 170);
}

TEST(ScreenFitting, OnePhoneModelMovesItsElementDown) {
    struct Case {
        const char* model;
        const char* name;
        bool moved;
    } cases[] = {
        {"samsung SM-G970F", "x", true}, {"other", "Galaxy S10e", true}, {"samsung SM-G970", "Galaxy S10", false}};
    for (const Case& c : cases) {
        Harness h(1, false);
        h.device.model = c.model;
        h.device.name = c.name;
        eng::GameObject* o = h.world->CreateObject("Nudged");
        o->AddComponent<eng::RectTransform>()->anchoredPosition = {0, 100};
        o->AddComponent<Galaxy_s10e>()->moveDownBy = 30;
        h.Step(2);
        EXPECT_FLOAT_EQ(o->GetComponent<eng::RectTransform>()->anchoredPosition.y, c.moved ? 70.0f : 100.0f) << c.name;
    }
}

}  // namespace
}  // namespace ambrel
