// The camera, the strip behind the banner and the one-model nudge, on the screens that
// decide them.
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "screens/camera_size_control.h"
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

TEST(ScreenFitting, TheCameraFollowsLongScreensAndTheAbsenceOfAdverts) {
    // The camera values of an ordinary screen come from a launch rather than from constants, so
    // the test still holds if the scene's own values change.
    float sceneSize = Launch(1080, 1920)->world->camera().orthographicSize;
    float sceneY = Launch(1080, 1920)->world->camera().position.y;
    struct Case {
        int w, h;
        bool adsDisabled;
        float size, y;
    } cases[] = {
        {1080, 1920, false, sceneSize, sceneY},  // 1.78: not long
        {1080, 2340, false, 6.0f, 1.8f},          // 2.17: long
        {1080, 2340, true, 5.6f, 2.0f},
        {1080, 1920, true, sceneSize - 0.4f, sceneY + 0.2f},
    };
    // A long screen gets fixed values, 6.0 and 1.8, in place of the scene's. Without adverts the
    // size drops by 0.4 and the camera rises by 0.2 on either screen: 6.0 becomes 5.6 and 1.8
    // becomes 2.0.
    for (const Case& c : cases) {
        auto h = Launch(c.w, c.h, c.adsDisabled);
        EXPECT_NEAR(h->world->camera().orthographicSize, c.size, 1e-5) << c.w << "x" << c.h << " " << c.adsDisabled;
        EXPECT_NEAR(h->world->camera().position.y, c.y, 1e-5) << c.w << "x" << c.h << " " << c.adsDisabled;
    }
}

TEST(ScreenFitting, AResizedWindowRefitsAtOnce) {
    auto h = Launch(1080, 1920);
    float sceneSize = h->world->camera().orthographicSize;
    h->world->SetScreenSize(1080, 2340);
    h->Step();
    EXPECT_FLOAT_EQ(h->world->camera().orthographicSize, 6.0f);
    // Going back must restore the scene's own size, so the fit for the long screen may not
    // overwrite it for good.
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
    // A banner of 150 gives a strip of 170, 20 more than the banner, placed at 75, half the
    // banner's height. For 0 and -1 both values are 0.
    for (const Case& c : cases) {
        h->fakeSdk.BannerStatusChanged.Raise(c.banner);
        eng::GameObject* strip = h->world->Find("BannersBackground");
        ASSERT_TRUE(strip) << c.banner;  // shown, also at height 0
        auto* rt = strip->GetComponent<eng::RectTransform>();
        EXPECT_FLOAT_EQ(rt->sizeDelta.y, c.height) << c.banner;
        EXPECT_FLOAT_EQ(rt->anchoredPosition.y, c.y) << c.banner;
    }
    // The last height carries over to the next scene's strip.
    h->fakeSdk.BannerStatusChanged.Raise(150);
    h->world->ReloadScene();
    // The event is not raised again after the reload, so the new strip's 170 can only come from a
    // remembered height.
    h->Step(2);
    eng::GameObject* strip = h->world->Find("BannersBackground");
    ASSERT_TRUE(strip);
    EXPECT_FLOAT_EQ(strip->GetComponent<eng::RectTransform>()->sizeDelta.y, 170);
}

TEST(ScreenFitting, OnePhoneModelMovesItsElementDown) {
    struct Case {
        const char* model;
        const char* name;
        bool moved;
    } cases[] = {{"samsung SM-G970F", "x", true}, {"other", "Galaxy S10e", true}, {"samsung SM-G970", "Galaxy S10", false}};
    // Either the model or the name is enough for the move, 100 - 30 = 70. The last case has both
    // one character short and stays at 100.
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
