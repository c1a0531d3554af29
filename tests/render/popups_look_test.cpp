// The popups as a player sees them, in both skins and on three screen shapes, with the
// real SDK stand-in (its banner drawn): one popup style, following the skin. With
// AMBREL_SHOTS=DIR each picture is kept there as popups_<view>_<skin>_<size>.png.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "board/scene_names.h"
#include "platform/sdk/stand_in_sdk.h"
#include "powerups/surprise_box.h"
#include "powerups/usage_captions.h"
#include "scene/art.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

using plat::sdk::StandInSdk;

struct Size {
    int w, h;
};
const Size kSizes[] = {{540, 960}, {1080, 2340}, {1280, 720}};

// Every close control of the scene that a player can see.
int ShownCloseButtons(eng::World& w) {
    int n = 0;
    for (eng::GameObject* root : w.roots())
        for (eng::Button* b : root->GetComponentsInChildren<eng::Button>())
            if (b->gameObject().name() == "CloseButton") n++;
    return n;
}

class Popups : public ::testing::TestWithParam<int> {
protected:
    plat::MemorySettings db;
    FakeDevice device;
    StandInSdk sdk{plat::sdk::AdsMode::Simulated, plat::sdk::StoreMode::Player, &db, &device, nullptr};
    Offscreen shots{"popups"};

    std::unique_ptr<Harness> Launch(Size z) {
        db.SetInt(StandInSdk::kKeyConsent, 1);  // a player who has answered the consent question
        auto h = std::make_unique<Harness>(1, false, &sdk);
        h->settings.SetInt("SelectedSkinIndex", GetParam());
        h->world->SetScreenSize(z.w, z.h);
        h->LoadScene(Harness::Begin::Playing);
        h->SetBoard(Harness::Board({"2.4.1.3", ".5.6.2.", "3.1.4.5"}));
        h->Step(10);
        return h;
    }
    void Shoot(Harness& h, const std::string& view, Size z) {
        shots.Shoot(*h.world,
                    view + (GetParam() ? "_candy_" : "_classic_") + std::to_string(z.w) + "x" + std::to_string(z.h));
    }
};

TEST_P(Popups, SettingsOverPauseShowsOneCloseControl) {
    for (Size z : kSizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        ASSERT_NO_FATAL_FAILURE(shots.Open(z.w, z.h));
        auto h = Launch(z);
        PanelManager& pm = *h->world->Find(names::kCanvas)->GetComponent<PanelManager>();
        h->game().Pause(true);
        h->Step(30);
        EXPECT_EQ(ShownCloseButtons(*h->world), 1);
        ASSERT_TRUE(h->ClickButton("PausePanel", "SettingsButton"));
        h->Step(30);
        ASSERT_TRUE(pm.settingsPanel->activeSelf());
        EXPECT_EQ(ShownCloseButtons(*h->world), 1);
        ASSERT_TRUE(h->ClickButton("GameServicesButton"));
        h->Step(2);
        EXPECT_TRUE(h->Shown("GameServicesStatus"));
        Shoot(*h, "settings_over_pause", z);
        // The one shown closes the settings; the pause popup's own is back with it.
        ASSERT_TRUE(h->ClickButton("SettingsPanel", "CloseButton"));
        h->Step(30);
        EXPECT_FALSE(pm.settingsPanel->activeSelf());
        EXPECT_TRUE(pm.pausePanel->activeSelf());
        EXPECT_EQ(ShownCloseButtons(*h->world), 1);
        ASSERT_TRUE(h->ClickButton("PausePanel", "CloseButton"));
        h->Step(30);
        EXPECT_FALSE(pm.pausePanel->activeSelf());
    }
}

// The surprise box and its prize wear the card every popup wears, in the skin played,
// and so do the SDK's own dialogs.
TEST_P(Popups, EveryPopupWearsOneCardInTheSkinPlayed) {
    for (Size z : kSizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        ASSERT_NO_FATAL_FAILURE(shots.Open(z.w, z.h));
        auto h = Launch(z);
        PanelManager& pm = *h->world->Find(names::kCanvas)->GetComponent<PanelManager>();
        auto cardOf = [](eng::GameObject* root, const char* page = nullptr) -> eng::GameObject* {
            eng::GameObject* p = page ? root->FindChild(page) : root;
            return p ? p->FindChild("Card") : nullptr;
        };
        auto colour = [](eng::GameObject* o) { return o ? o->GetComponent<eng::Image>()->color : eng::Color(); };
        eng::GameObject* pauseCard = cardOf(pm.pausePanel);
        ASSERT_TRUE(pauseCard);
        auto* panel = h->world->FindObjectOfType<SurpriseBoxPanel>(true);
        ASSERT_TRUE(panel);
        panel->Show();
        h->Step(20);
        Shoot(*h, "surprise_offer", z);
        for (const char* page : {"WinAPrizePanel", "PrizePanel"}) {
            SCOPED_TRACE(page);
            eng::GameObject* card = cardOf(&panel->gameObject(), page);
            ASSERT_TRUE(card);
            EXPECT_EQ(colour(card), colour(pauseCard));
            EXPECT_EQ(colour(card->FindChild("TitleBand")), colour(pauseCard->FindChild("TitleBand")));
        }
        EXPECT_EQ(ShownCloseButtons(*h->world), 1);
        panel->winAPrizePanel->SetActive(false);
        panel->prizePanel->SetActive(true);
        h->Step(2);
        Shoot(*h, "surprise_prize", z);
        panel->ClickClose();
        h->Step(20);

        // The SDK's rate-us dialog: its card is the game's card colour.
        sdk.ShowRateUs();
        h->Step(2);
        ASSERT_EQ(sdk.OverlayName(), "rate");
        Shoot(*h, "rate", z);
        eng::Vec2 notNow{};
        for (const auto& [id, at] : sdk.OverlayControls())
            if (id == "notnow") notNow = at;
        float s = std::min(z.w / 1080.0f, z.h / 1920.0f);
        Rgb inCard = shots.At({notNow.x - 420 * s, notNow.y});  // beside the button, on the card
        ExpectNear(inCard, ToRgb(colour(pauseCard)), 3, "rate-us card");
        h->Back();
        h->Step(2);
        EXPECT_EQ(sdk.OverlayName(), "");
    }
}

// A caption sits just above its control, inside the screen and clear of the banner,
// whichever control it explains.
TEST_P(Popups, ACaptionSitsAboveItsControlOnScreen) {
    for (Size z : kSizes) {
        SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h));
        ASSERT_NO_FATAL_FAILURE(shots.Open(z.w, z.h));
        auto h = Launch(z);
        h->coins().Coin(0);  // the videos' FREE too
        auto* caps = h->world->FindObjectOfType<UsageCaptions>(true);
        ASSERT_TRUE(caps);
        int shown = 0;
        std::string last;
        for (int f = 0; f < 60 * 40 && shown < 4; ++f) {
            h->Step();
            const std::string now = caps->Showing();
            if (now.empty() || now == last) {
                last = now;
                continue;
            }
            last = now;
            h->Step(2);
            SCOPED_TRACE(now);
            auto& ui = h->world->ui();
            ui.Layout();
            eng::Rect pill = ui.RectOf(*h->world->Find(names::kUsageCaption));
            EXPECT_GE(pill.x, 0);
            EXPECT_LE(pill.x + pill.w, z.w);
            EXPECT_LE(pill.y + pill.h, z.h);
            EXPECT_GE(pill.y, sdk.bannerHeight() * std::min(z.w / 1080.0f, z.h / 1920.0f));
            const char* control = now == "hints/hammer" || now == "hints/free" ? nullptr
                                  : now == "hints/replace"                     ? "ReplaceButton"
                                  : now == "hints/undo"                        ? "UndoButton"
                                                                               : "SurpriseBoxButton";
            if (control) {
                eng::Rect c = ui.RectOf(*h->world->Find(control));
                EXPECT_GE(pill.y, c.y + c.h - 1);      // above it
                EXPECT_LT(pill.y, c.y + c.h + 80.0f);  // and near it
            }
            Shoot(*h, "caption_" + now.substr(6), z);
            shown++;
        }
        EXPECT_GE(shown, 3);
    }
}

// Every skin of the table, named as its table names it ("High contrast" -> "Highcontrast").
INSTANTIATE_TEST_SUITE_P(Skins, Popups, ::testing::Range(0, SkinCount()), [](const auto& p) {
    std::string name;
    for (char c : PaletteOf(p.param).name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
});

}  // namespace
}  // namespace ambrel::test
