// Every screen and popup, on the screens a player has: no control reaches past the
// screen's edge and no two controls overlap. With AMBREL_GALLERY=DIR set, each one is
// also written there as a picture, for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "screens/panel_manager.h"
#include "tests/game/harness.h"
#include "tests/render/render_fixture.h"

namespace ambrel::test {
namespace {

struct Screen {
    int w, h;
};
// A 9:16 phone, a long phone, the widest portrait and the tallest the window fills.
const Screen kScreens[] = {{720, 1280}, {1080, 2340}, {960, 1280}, {900, 2100}};

struct View {
    const char* name;
    std::function<eng::GameObject*(Harness&, PanelManager&)> open;  // the panel to check
    int consent = 3;  // the SDK's consent state at launch (0: the question is asked)
    int skin = 0;
};

eng::GameObject* Popup(Harness& h, PanelManager& pm, void (PanelManager::*show)(), eng::GameObject* PanelManager::*panel) {
    (pm.*show)();
    h.Step(30);  // opening animations done
    return pm.*panel;
}

const View kViews[] = {
    {"home", [](Harness& h, PanelManager& pm) { h.Step(30); return pm.homePanel; }},
    {"hud", [](Harness& h, PanelManager& pm) {
         h.game().Play();
         h.Step(30);
         return pm.hudPanel;
     }},
    {"pause", [](Harness& h, PanelManager& pm) { return Popup(h, pm, &PanelManager::ShowPausePanel, &PanelManager::pausePanel); }},
    {"settings",
     [](Harness& h, PanelManager& pm) { return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel); }},
    {"welcome", [](Harness& h, PanelManager& pm) { return Popup(h, pm, &PanelManager::ShowWelcomeBack, &PanelManager::welcomeBack); }},
    {"warning", [](Harness& h, PanelManager& pm) {
         pm.ShowWarningPanel(WarningTypes::NoInternet);
         h.Step(30);
         return pm.warningPanel;
     }},
    {"shop", [](Harness& h, PanelManager& pm) {
         pm.ShowShopPanel("Home", "Button");
         h.Step(30);
         return pm.shopPanel;
     }},
    {"starterpack", [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowStarterPackPanel, &PanelManager::starterPackPanel);
     }},
    {"dailybonus", [](Harness& h, PanelManager& pm) {
         return Popup(h, pm, &PanelManager::ShowDailyBonusPanel, &PanelManager::dailyBonusPanel);
     }},
    {"consent", [](Harness& h, PanelManager& pm) { h.Step(30); return pm.consentPanel; }, 0},
    {"consent_candy", [](Harness& h, PanelManager& pm) { h.Step(30); return pm.consentPanel; }, 0, 1},
    {"settings_answered",
     [](Harness& h, PanelManager& pm) { return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel); },
     1},
    {"settings_answered_candy",
     [](Harness& h, PanelManager& pm) { return Popup(h, pm, &PanelManager::ShowSettingsPanel, &PanelManager::settingsPanel); },
     2, 1},
};

std::string Name(const eng::GameObject& o) {
    std::string path = o.name();
    for (const eng::GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

class Layout : public ::testing::TestWithParam<Screen> {};

TEST_P(Layout, ControlsStayOnScreenAndApart) {
    const Screen s = GetParam();
    const char* gallery = std::getenv("AMBREL_GALLERY");
    Offscreen pictures{"layout"};
    if (gallery) {
        ASSERT_NO_FATAL_FAILURE(pictures.Open(s.w, s.h));
    }
    for (const View& v : kViews) {
        SCOPED_TRACE(testing::Message() << v.name << " at " << s.w << "x" << s.h);
        Harness h(3, false);
        h.fakeSdk.consentState = v.consent;
        h.settings.SetInt("SelectedSkinIndex", v.skin);
        h.world->SetScreenSize(s.w, s.h);
        h.LoadScene(Harness::Begin::AsLaunched);
        PanelManager* pm = h.world->Find("Canvas")->GetComponent<PanelManager>();
        ASSERT_TRUE(pm);
        eng::GameObject* panel = v.open(h, *pm);
        ASSERT_TRUE(panel && panel->activeInHierarchy());
        auto& ui = h.world->ui();
        ui.Layout();
        struct Placed {
            eng::Button* b;
            eng::Rect r;
        };
        std::vector<Placed> placed;
        for (eng::Button* b : panel->GetComponentsInChildren<eng::Button>()) {
            if (!b->gameObject().activeInHierarchy()) continue;
            eng::Rect r = ui.RectOf(b->gameObject());
            if (r.w < 1 || r.h < 1) continue;
            EXPECT_GE(r.x, -0.5f) << Name(b->gameObject());
            EXPECT_GE(r.y, -0.5f) << Name(b->gameObject());
            EXPECT_LE(r.x + r.w, s.w + 0.5f) << Name(b->gameObject());
            EXPECT_LE(r.y + r.h, s.h + 0.5f) << Name(b->gameObject());
            placed.push_back({b, r});
        }
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const eng::Rect &a = placed[i].r, &b = placed[j].r;
                float ox = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
                float oy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
                EXPECT_FALSE(ox > 1 && oy > 1) << Name(placed[i].b->gameObject()) << " overlaps "
                                               << Name(placed[j].b->gameObject());
            }
        if (panel == pm->hudPanel) {
            // The HUD leaves the board itself clear.
            auto& cam = h.world->camera();
            eng::Vec3 lo = cam.WorldToScreenPoint({-0.41f, -0.36f, 0});
            eng::Vec3 hi = cam.WorldToScreenPoint({6 * HexGridManager::xStep + 0.41f, 15 * HexGridManager::yStepHalf + 0.36f, 0});
            EXPECT_GE(lo.x, 0) << "board off the left edge";
            EXPECT_LE(hi.x, s.w) << "board off the right edge";
            EXPECT_LE(hi.y, s.h) << "board off the top";
            for (const Placed& p : placed) {
                float ox = std::min(p.r.x + p.r.w, hi.x) - std::max(p.r.x, lo.x);
                float oy = std::min(p.r.y + p.r.h, hi.y) - std::max(p.r.y, lo.y);
                EXPECT_FALSE(ox > 1 && oy > 1) << Name(p.b->gameObject()) << " covers the board";
            }
        }
        if (gallery) {
            pictures.Draw(*h.world);
            std::string path = std::string(gallery) + "/" + v.name + "_" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png";
            std::string err;
            EXPECT_TRUE(pictures.Save(path, &err)) << err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kScreens), [](const auto& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
});

}  // namespace
}  // namespace ambrel::test
