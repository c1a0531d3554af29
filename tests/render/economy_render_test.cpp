// The economy's popups and the tutorial's thumb as a player sees them at 720x1280.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "board/scene_names.h"
#include "economy/daily_bonus.h"
#include "engine/animator.h"
#include "engine/ui.h"
#include "scene/art.h"
#include "screens/panel_manager.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

// Drives the economy popups and the tutorial hint through a real scene, then checks both object
// state and single pixels of the rendered picture. Each test calls Load first, which builds the
// harness in `h`, then opens or awaits a popup, then calls Shoot, which draws the world into
// `shots`. Pixel and LeftEnd read that last picture, so they only make sense after Shoot and
// before the world is stepped again.
class EconomyRender : public ::testing::Test {
protected:
    static constexpr int kW = 720, kH = 1280;
    // A fatal assertion inside a helper returns from that helper alone; this wrapper carries the
    // failure out, so no test body runs without an open target.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(shots.Open(kW, kH)); }
    // A scene at 720x1280 whose store holds what `before` writes.
    void Load(const std::function<void(Harness&)>& before = {}) {
        h = std::make_unique<Harness>(4, false);
        h->world->SetScreenSize(kW, kH);
        // Runs before LoadScene so that the scene finds these stored values as it starts; the
        // daily bonus and starter pack tests rely on this to have their panel open by itself.
        if (before) before(*h);
        h->world->LoadScene();
        h->Step(2);
    }
    void Shoot(const std::string& name) {
        h->Step(30);  // popups have opened, hints have begun
        shots.Shoot(*h->world, name);
    }
    Rgb Pixel(eng::Vec2 s) const { return shots.At(s); }
    // The pixel a little inside the left end of a named object's rectangle, half way up.
    Rgb LeftEnd(eng::GameObject* o, float inset = 20) {
        // Rectangles are brought up to date before they are read, so the sampled point matches
        // where the object was drawn.
        h->world->ui().Layout();
        eng::Rect r = h->world->ui().RectOf(*o);
        // A rectangle at x 100, y 50, sized 200 by 40, with the default inset of 20 is sampled at
        // (120, 70).
        return Pixel({r.x + inset, r.y + r.h * 0.5f});
    }
    eng::GameObject* Child(eng::GameObject* o, std::initializer_list<const char*> names) {
        // A missing link makes the rest of the chain null instead of being dereferenced, and the
        // check below reports it.
        for (const char* n : names) o = o ? o->FindChild(n) : nullptr;
        EXPECT_NE(o, nullptr);
        return o;
    }

    std::unique_ptr<Harness> h;
    Offscreen shots{"economy"};
};

TEST_F(EconomyRender, TheShopShowsSixTilesEachWithItsPricePill) {
    Load();
    GameManager::InstanceIn(*h->world)->PanelMngr()->ShowShopPanel("HomeScreen", "AddCoinButton");
    ASSERT_NO_FATAL_FAILURE(Shoot("shop"));
    Rgb accent = ToRgb(PaletteOf(0).accent);
    eng::GameObject* card = Child(h->world->Find(names::kShopPanel), {"Card"});
    for (int i = 0; i <= 5; ++i) {
        std::string tile = "CoinPack" + std::to_string(i) + "Button";
        // Each channel gets a small tolerance of 6 around the accent colour of palette 0.
        ExpectNear(LeftEnd(Child(card, {tile.c_str(), "Price"})), accent, 6, tile);
    }
}

TEST_F(EconomyRender, APurchaseIsThankedOverTheShop) {
    Load();
    GameManager::InstanceIn(*h->world)->PanelMngr()->ShowShopPanel("HomeScreen", "AddCoinButton");
    // Lets the shop finish opening before its button is clicked.
    h->Step(30);
    ASSERT_TRUE(h->ClickButton("CoinPack5Button"));
    h->Step(3);
    ASSERT_NO_FATAL_FAILURE(Shoot("purchase_thanks"));
    eng::GameObject* toast = h->world->Find(names::kPurchaseToast);
    ASSERT_NE(toast, nullptr);
    ExpectNear(LeftEnd(toast, 60), ToRgb(PaletteOf(0).accent), 6, "the thanks is drawn above the shop");
}

TEST_F(EconomyRender, TheDailyBonusShowsTodaysPictureAndItsButtons) {
    Load([](Harness& hh) { hh.settings.DeleteKey(DailyDate::PrefsLastDailyBonusDate); });
    ASSERT_NE(h->world->Find(names::kDailyBonusPanel), nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot("daily_bonus"));
    ExpectNear(LeftEnd(h->world->Find(names::kCollectButton), 40), ToRgb(PaletteOf(0).accent), 6, "collect");
    eng::GameObject* card = Child(h->world->Find(names::kDailyBonusPanel), {"Card"});
    // The stored index decides which picture is expected: 0 means the coins, anything else the
    // undo, and exactly one of the two may be active.
    bool undo = h->GetInt(DailyDate::PrefsBonusIndex) != 0;
    EXPECT_EQ(Child(card, {"UndoBonus"})->activeSelf(), undo);
    EXPECT_EQ(Child(card, {"CoinBonus"})->activeSelf(), !undo);
}

TEST_F(EconomyRender, TheStarterPackShowsItsTimeLeftAndPrice) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    ASSERT_NE(h->world->Find(names::kStarterPackPanel), nullptr);
    // One minute off a two-day countdown leaves the 1d 23h 59m expected below.
    h->clock.now += 60;
    ASSERT_NO_FATAL_FAILURE(Shoot("starter_pack"));
    eng::GameObject* card = Child(h->world->Find(names::kStarterPackPanel), {"Card"});
    EXPECT_EQ(Child(card, {"Timer"})->GetComponent<eng::Text>()->text, "1d 23h 59m");
    ExpectNear(LeftEnd(Child(card, {"PurchaseButton"}), 40), ToRgb(PaletteOf(0).accent), 6, "purchase");

    // Closed once: the home screen's button offers it again, with the time left under it.
    ASSERT_TRUE(h->ClickButton("CloseButton"));
    ASSERT_NO_FATAL_FAILURE(Shoot("starter_pack_button"));
    eng::GameObject* button = h->world->Find(names::kStarterPackButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Child(button, {"Timer"})->GetComponent<eng::Text>()->text, "1d 23h 59m");
}

TEST_F(EconomyRender, TheThumbPressesTheFirstGroupThenTapsTheSecond) {
    Load([](Harness& hh) { hh.settings.SetInt(TipController::KeyTipStatus, 0); });
    GameManager::InstanceIn(*h->world)->Play();
    h->Step();
    ASSERT_NO_FATAL_FAILURE(Shoot("tip1"));
    // This pointer is kept and used again after the launch, when the hand has moved, so its
    // rectangle must then be read afresh.
    eng::GameObject* hand = Child(h->world->Find(names::kTipOverlay), {"ThumbRoot", "Thumb", "Hand"});
    h->world->ui().Layout();
    eng::Rect r = h->world->ui().RectOf(*hand);
    // The hand is white where the finger rises from the palm.
    Rgb finger = Pixel(r.Center());
    EXPECT_GT(finger.r, 230);
    EXPECT_GT(finger.g, 230);
    EXPECT_GT(finger.b, 230);

    // Launched: after the slow-down the thumb comes back to tap the second group.
    h->DragAndRelease({3 * HexGridManager::xStep, 5.0f});
    eng::GameObject* overlay = h->world->Find(names::kTipOverlay);
    ASSERT_TRUE(h->RunUntil(
        [&] {
            // Both conditions are needed: the tap flag alone does not show that the thumb is
            // visible again.
            return overlay->GetComponent<eng::Animator>()->GetBool("Tap") &&
                   Child(overlay, {"ThumbRoot", "Thumb"})->activeSelf();
        },
        600, "the tap hint"));
    ASSERT_NO_FATAL_FAILURE(Shoot("tip2"));
    h->world->ui().Layout();
    eng::Vec3 pad = h->world->camera().WorldToScreenPoint(h->grid().nextHexGroup->position());
    eng::Rect hr = h->world->ui().RectOf(*hand);
    // Only the horizontal place is compared, within 40 pixels: a pad at x 360 accepts a hand
    // centred from 320 to 400.
    EXPECT_NEAR(hr.Center().x, pad.x, 40);  // over the waiting group
    EXPECT_GT(Pixel(hr.Center()).r, 230);
}

}  // namespace
}  // namespace ambrel::test
