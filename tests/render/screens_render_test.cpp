// Every screen and popup of the session as a player sees it, at 720x1280 and at the long
// 1080x2340.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/ui.h"
#include "scene/art.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

struct Size {
    int w, h;
};

// Each test runs once per screen size. SetUp leaves a backend and a world without loading a scene:
// the home test loads it as launched, the others go through Play. Shoot must come before At or
// Dimmed, which read the last picture.
class ScreensRender : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(shots.Open(GetParam().w, GetParam().h));
        h = std::make_unique<Harness>(4, false);
        h->world->SetScreenSize(GetParam().w, GetParam().h);
    }
    // The size is part of the picture's name, so that the runs at different sizes do not overwrite
    // each other in a shared folder.
    void Shoot(const std::string& name) {
        h->Step(30);  // popups have finished opening
        shots.Shoot(*h->world, name + "_" + std::to_string(GetParam().w) + "x" + std::to_string(GetParam().h));
    }
    // The pixel at a point in screen pixels (origin bottom left).
    Rgb At(eng::Vec2 p) const { return shots.At(p); }
    // A point inside a named control, clear of its icon: near its left edge, halfway up.
    eng::Vec2 InsideEdge(const std::string& name) const {
        eng::GameObject* o = h->world->Find(name);
        EXPECT_TRUE(o) << name;
        // A missing control has already been recorded as a failure, and returning here keeps the
        // null from being dereferenced.
        if (!o) return {};
        eng::Rect r = h->world->ui().RectOf(*o);
        // For a control at x 100, y 50 that is 200 wide and 80 high, this gives (128, 90).
        return {r.x + r.w * 0.14f, r.y + r.h * 0.5f};
    }
    bool Dimmed() const {
        // A popup's backdrop darkens the screen's corner below the skin's background.
        Rgb c = At({2, 2}), bg = ToRgb(PaletteOf(0).background);
        // The margin of 12 over the three channels is wider than the 3 per channel, 9 in all, that
        // the colour checks allow, so a corner that passes as plain background never counts as
        // dimmed.
        return c.r + c.g + c.b < bg.r + bg.g + bg.b - 12;
    }
    // A new scene (and drawing backend) for the next case of a table.
    void Fresh() {
        // The world goes before the backend, the same order in which the members are destroyed.
        // SetUp then builds both again, so no pause, popup or score is carried into the next case.
        h.reset();
        shots.Close();
        SetUp();
    }
    void Play() {
        h->LoadScene();
        h->SetBoard(Harness::Board({"1.2.3.4", ".2.3.4.", "3.4.5.6"}));
    }

    Offscreen shots{"screens"};
    std::unique_ptr<Harness> h;
};

TEST_P(ScreensRender, TheHomeScreenCoversTheBoardWithTitleAndPlay) {
    h->LoadScene(Harness::Begin::AsLaunched);
    Shoot("home");
    const Palette& p = PaletteOf(0);
    ExpectNear(At({2, 2}), ToRgb(p.background), 3, "the home screen's own background");
    ExpectNear(At(InsideEdge("PlayButton")), ToRgb(p.accent), 3, "the play button");
    // Both extras say what they are under their icons.
    for (const char* name : {"CoinVideoButton", "RemoveAdsButton"}) {
        SCOPED_TRACE(name);
        eng::GameObject* b = h->world->Find(name);
        ASSERT_NE(b, nullptr);
        // The two buttons name their text differently, so either child is accepted.
        eng::GameObject* caption = b->FindChild("Caption") ? b->FindChild("Caption") : b->FindChild("Reward");
        ASSERT_NE(caption, nullptr);
        EXPECT_FALSE(caption->GetComponent<eng::Text>()->text.empty());
        eng::Rect button = h->world->ui().RectOf(*b), text = h->world->ui().RectOf(*caption);
        // The icon is taken to be the button's first child; putting another child before it would
        // change what the last check compares.
        eng::Rect icon = h->world->ui().RectOf(*b->GetChild(0));
        EXPECT_TRUE(button.Contains(text.Center())) << "on the button";
        EXPECT_LT(text.Center().y, icon.Center().y) << "under the icon";
    }
}

TEST_P(ScreensRender, TheHudFramesTheBoard) {
    Play();
    Shoot("hud");
    // The counterpart of the popup test: with no popup open the corner must not read as dark, or
    // Dimmed would prove nothing there.
    EXPECT_FALSE(Dimmed());
    ExpectNear(At(InsideEdge("PauseButton")), ToRgb(PaletteOf(0).button), 3, "the pause button");
}

TEST_P(ScreensRender, PopupsDimWhatIsBehindThem) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> open;
        const char* shown;
    };
    // The table is built before Fresh replaces the harness, so each action takes the harness as an
    // argument and captures nothing.
    const Case cases[] = {
        {"pause", [](Harness& g) { g.game().Pause(true); }, "PausePanel"},
        {"settings_over_pause",
         [](Harness& g) {
             g.game().Pause(true);
             g.panels().ShowSettingsPanel();
         },
         "SettingsPanel"},
        {"welcome_back",
         [](Harness& g) {
             // The state is set directly, not through Pause(true), which the first case uses to
             // bring up the pause popup.
             g.game().GameState(GameManager::States::Pause);
             g.panels().ShowWelcomeBack();
         },
         "WelcomeBack"},
        {"tutorial_question",
         [](Harness& g) {
             g.game().Pause(true);
             g.panels().tutorialConfirm->SetActive(true);
         },
         "TutorialConfirm"},
        {"warning", [](Harness& g) { g.panels().ShowWarningPanel(WarningTypes::NoInternet); }, "WarningPanel"},
        {"shop", [](Harness& g) { g.panels().ShowShopPanel("MainScreen", "AddCoinButton"); }, "ShopPanel"},
        {"starter_pack", [](Harness& g) { g.panels().ShowStarterPackPanel(); }, "StarterPackPanel"},
        {"daily_bonus", [](Harness& g) { g.panels().ShowDailyBonusPanel(); }, "DailyBonusPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new scene, a popup left open by the case before could keep the corner dark and
        // let a popup that dims nothing pass.
        Fresh();
        Play();
        c.open(*h);
        Shoot(c.name);
        EXPECT_TRUE(h->Shown(c.shown));
        EXPECT_TRUE(Dimmed());
    }
}

TEST_P(ScreensRender, TheGameOverScreenWithAndWithoutTheReviveOffer) {
    for (bool offer : {true, false}) {
        SCOPED_TRACE(offer);
        Fresh();
        Play();
        // Set after Fresh, which makes a new harness with its own fake SDK, and before the game
        // ends, so that the offer is settled when the screen opens.
        h->fakeSdk.rewardedReady = offer;
        h->EndGame(480);
        Shoot(offer ? "game_over_revive" : "game_over");
        // Just one of the two buttons may show: with an offer Revive is shown and Retry is not,
        // without one the reverse. The one shown must wear the accent colour.
        EXPECT_EQ(h->Shown("ReviveButton"), offer);
        EXPECT_EQ(h->Shown("RetryButton"), !offer);
        ExpectNear(At(InsideEdge(offer ? "ReviveButton" : "RetryButton")), ToRgb(PaletteOf(0).accent), 3,
                   "the main button");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensRender, ::testing::Values(Size{720, 1280}, Size{1080, 2340}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                             // Gives test names ending in 720x1280 or 1080x2340. GoogleTest needs
                             // these suffixes to be unique and made of letters, digits or
                             // underscores.
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
}  // namespace ambrel::test
