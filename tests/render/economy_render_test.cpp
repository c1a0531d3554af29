// The economy's popups and the tutorial's thumb as a player sees them at 720x1280. With
// AMBREL_KEEP_SHOTS set, the pictures stay in the test's temporary folder for a look.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "economy/daily_bonus.h"
#include "engine/animator.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "platform/sdl/sdl_platform.h"
#include "scene/art.h"
#include "screens/panel_manager.h"
#include "session/tip_controller.h"
#include "tests/game/harness.h"

namespace ambrel::test {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb ToRgb(eng::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}

void ExpectNear(Rgb got, Rgb want, int tol, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

class EconomyRender : public ::testing::Test {
protected:
    static constexpr int kW = 720, kH = 1280;
    void SetUp() override {
        plat::sdl::Options o;
        o.width = kW;
        o.height = kH;
        o.headless = true;
        o.audio = false;
        o.assetsDir = AMBREL_ASSETS;
        std::string err;
        platform = plat::sdl::Platform::Create(o, &err);
        ASSERT_TRUE(platform) << err;
    }
    void TearDown() override {
        if (image) SDL_FreeSurface(image);
        if (!path.empty() && !std::getenv("AMBREL_KEEP_SHOTS")) std::remove(path.c_str());
    }
    // A scene at 720x1280 whose store holds what `before` writes.
    void Load(const std::function<void(Harness&)>& before = {}) {
        h = std::make_unique<Harness>(4, false);
        h->world->SetScreenSize(kW, kH);
        if (before) before(*h);
        h->world->LoadScene();
        h->Step(2);
    }
    void Shoot(const std::string& name) {
        h->Step(30);  // popups have opened, hints have begun
        eng::DrawList list;
        eng::BuildDrawList(*h->world, list);
        platform->Renderer().Render(list);
        if (!path.empty() && !std::getenv("AMBREL_KEEP_SHOTS")) std::remove(path.c_str());
        path = ::testing::TempDir() + "ambrel_" + name + "_" + std::to_string(getpid()) + ".png";
        std::string err;
        ASSERT_TRUE(platform->Renderer().SaveScreenshot(path, &err)) << err;
        if (std::getenv("AMBREL_KEEP_SHOTS")) std::printf("picture: %s\n", path.c_str());
        SDL_Surface* raw = IMG_Load(path.c_str());
        ASSERT_TRUE(raw) << IMG_GetError();
        image = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
    }
    // The pixel at a point of the screen (origin bottom left).
    Rgb Pixel(eng::Vec2 s) {
        int x = static_cast<int>(s.x), y = kH - 1 - static_cast<int>(s.y);
        const Uint8* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
    // The pixel a little inside the left end of a named object's rectangle, half way up.
    Rgb LeftEnd(eng::GameObject* o, float inset = 20) {
        h->world->ui().Layout();
        eng::Rect r = h->world->ui().RectOf(*o);
        return Pixel({r.x + inset, r.y + r.h * 0.5f});
    }
    eng::GameObject* Child(eng::GameObject* o, std::initializer_list<const char*> names) {
        for (const char* n : names) o = o ? o->FindChild(n) : nullptr;
        EXPECT_NE(o, nullptr);
        return o;
    }

    std::unique_ptr<Harness> h;
    std::unique_ptr<plat::sdl::Platform> platform;
    SDL_Surface* image = nullptr;
    std::string path;
};

TEST_F(EconomyRender, TheShopShowsSixTilesEachWithItsPricePill) {
    Load();
    GameManager::Instance->PanelMngr()->ShowShopPanel("HomeScreen", "AddCoinButton");
    ASSERT_NO_FATAL_FAILURE(Shoot("shop"));
    Rgb accent = ToRgb(PaletteOf(0).accent);
    eng::GameObject* card = Child(h->world->Find("ShopPanel"), {"Card"});
    for (int i = 0; i <= 5; ++i) {
        std::string tile = "CoinPack" + std::to_string(i) + "Button";
        ExpectNear(LeftEnd(Child(card, {tile.c_str(), "Price"})), accent, 6, tile);
    }
}

TEST_F(EconomyRender, TheDailyBonusShowsTodaysPictureAndItsButtons) {
    Load([](Harness& hh) { hh.settings.DeleteKey(DailyDate::PrefsLastDailyBonusDate); });
    ASSERT_NE(h->world->Find("DailyBonusPanel"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Shoot("daily_bonus"));
    ExpectNear(LeftEnd(h->world->Find("CollectButton"), 40), ToRgb(PaletteOf(0).accent), 6, "collect");
    eng::GameObject* card = Child(h->world->Find("DailyBonusPanel"), {"Card"});
    bool undo = h->GetInt(DailyDate::PrefsBonusIndex) != 0;
    EXPECT_EQ(Child(card, {"UndoBonus"})->activeSelf(), undo);
    EXPECT_EQ(Child(card, {"CoinBonus"})->activeSelf(), !undo);
}

TEST_F(EconomyRender, TheStarterPackShowsItsTimeLeftAndPrice) {
    Load([](Harness& hh) { hh.settings.SetInt("GameCount", 1); });
    ASSERT_NE(h->world->Find("StarterPackPanel"), nullptr);
    h->clock.now += 60;
    ASSERT_NO_FATAL_FAILURE(Shoot("starter_pack"));
    eng::GameObject* card = Child(h->world->Find("StarterPackPanel"), {"Card"});
    EXPECT_EQ(Child(card, {"Timer"})->GetComponent<eng::Text>()->text, "1d 23h 59m");
    ExpectNear(LeftEnd(Child(card, {"PurchaseButton"}), 40), ToRgb(PaletteOf(0).accent), 6, "purchase");

    // Closed once: the home screen's button offers it again, with the time left under it.
    image = (SDL_FreeSurface(image), nullptr);
    ASSERT_TRUE(h->ClickButton("CloseButton"));
    ASSERT_NO_FATAL_FAILURE(Shoot("starter_pack_button"));
    eng::GameObject* button = h->world->Find("StarterPackButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Child(button, {"Timer"})->GetComponent<eng::Text>()->text, "1d 23h 59m");
}

TEST_F(EconomyRender, TheThumbPressesTheFirstGroupThenTapsTheSecond) {
    Load([](Harness& hh) { hh.settings.SetInt(TipController::KeyTipStatus, 0); });
    GameManager::Instance->Play();
    h->Step();
    ASSERT_NO_FATAL_FAILURE(Shoot("tip1"));
    eng::GameObject* hand = Child(h->world->Find("TipOverlay"), {"ThumbRoot", "Thumb", "Hand"});
    h->world->ui().Layout();
    eng::Rect r = h->world->ui().RectOf(*hand);
    // The hand is white where the finger rises from the palm.
    Rgb finger = Pixel(r.Center());
    EXPECT_GT(finger.r, 230);
    EXPECT_GT(finger.g, 230);
    EXPECT_GT(finger.b, 230);

    // Launched: after the slow-down the thumb comes back to tap the second group.
    image = (SDL_FreeSurface(image), nullptr);
    h->DragAndRelease({3 * HexGridManager::xStep, 5.0f});
    eng::GameObject* overlay = h->world->Find("TipOverlay");
    ASSERT_TRUE(h->RunUntil([&] { return overlay->GetComponent<eng::Animator>()->GetBool("Tap") &&
                                         Child(overlay, {"ThumbRoot", "Thumb"})->activeSelf(); },
                            600, "the tap hint"));
    ASSERT_NO_FATAL_FAILURE(Shoot("tip2"));
    h->world->ui().Layout();
    eng::Vec3 pad = h->world->camera().WorldToScreenPoint(h->grid().nextHexGroup->position());
    eng::Rect hr = h->world->ui().RectOf(*hand);
    EXPECT_NEAR(hr.Center().x, pad.x, 40);  // over the waiting group
    EXPECT_GT(Pixel(hr.Center()).r, 230);
}

}  // namespace
}  // namespace ambrel::test
