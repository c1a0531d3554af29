// A hidden popup drawn ahead, so that a renderer can make its card before the first
// opening, comes out as the popup shows once open and at rest, whatever its opening
// changes: the install row, the switches as stored, the legal links or the privacy
// settings, the surprise box's offer page after a prize was won.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "powerups/surprise_box.h"
#include "resolution/score_manager.h"
#include "screens/panel_manager.h"
#include "screens/settings_panel.h"
#include "tests/game/harness.h"

namespace ambrel {
namespace {

using test::Harness;

// The commands from the list's first layer (ahead) or last layer (shown, the topmost
// popup's card) to its end, each as its kind, text and place, rounded to a tenth.
std::vector<std::string> FromLayer(const eng::DrawList& list, bool last) {
    std::vector<std::string> out;
    if (list.layers.empty()) return out;
    const eng::DrawLayer& layer = last ? list.layers.back() : list.layers.front();
    for (size_t c = layer.firstCmd; c < list.cmds.size(); ++c) {
        const eng::DrawCmd& cmd = list.cmds[c];
        eng::RectPx r = cmd.rect;
        if (cmd.kind == eng::DrawCmd::Kind::Triangles) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (uint32_t i = cmd.first; i < cmd.first + cmd.count; ++i) {
                const eng::Vertex& v = list.vertices[list.indices[i]];
                x0 = std::fmin(x0, v.x);
                y0 = std::fmin(y0, v.y);
                x1 = std::fmax(x1, v.x);
                y1 = std::fmax(y1, v.y);
            }
            r = {x0, y0, x1 - x0, y1 - y0};
        }
        char line[160];
        std::snprintf(line, sizeof line, "%d %u '%s' %.1f %.1f %.1f %.1f", static_cast<int>(cmd.kind), cmd.count,
                      cmd.text.c_str(), r.x, r.y, r.w, r.h);
        out.push_back(line);
    }
    return out;
}

// As the renderers draw a hidden popup ahead: opaque, its card at its resting size.
eng::DrawList Ahead(eng::World& w, eng::GameObject& popup) {
    auto* group = popup.GetComponent<eng::CanvasGroup>();
    if (group) group->alpha = 1;
    std::vector<eng::GameObject*> walk{&popup};
    while (!walk.empty()) {
        eng::GameObject* o = walk.back();
        walk.pop_back();
        if (o->GetComponent<eng::LayerGroup>()) o->SetLocalScale({1, 1, 1});
        for (eng::GameObject* c : o->children()) walk.push_back(c);
    }
    eng::DrawList list;
    list.width = w.camera().screenWidth;
    list.height = w.camera().screenHeight;
    w.ui().DrawHidden(popup, list);
    return list;
}

PanelManager& Panels(Harness& h) { return *h.world->Find(names::kCanvas)->GetComponent<PanelManager>(); }
SurpriseBoxController& Box(Harness& h) { return *h.world->FindObjectOfType<SurpriseBoxController>(true); }

void FillBox(Harness& h) {
    Box(h).SurpriseBoxScore(0);
    h.score().Score(h.score().Score() + 500);
    Box(h).Refresh(h.score().Score());
    h.Step();
}

TEST(DrawnAhead, AHiddenPopupIsDrawnAsItsOpeningShowsIt) {
    struct Case {
        const char* name;
        std::function<void(Harness&)> launch;  // before the scene is built
        std::function<void(Harness&)> before;  // in play, before the popup is drawn ahead
        std::function<eng::GameObject*(Harness&)> popup;
        std::function<void(Harness&)> open;
    };
    auto settings = [](Harness& h) { return Panels(h).settingsPanel; };
    auto openSettings = [](Harness& h) { Panels(h).ShowSettingsPanel(); };
    auto box = [](Harness& h) { return Box(h).surpriseBoxPanel; };
    auto openBox = [](Harness& h) {
        FillBox(h);
        ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
    };
    const Case cases[] = {
        {"settings, install offered", [](Harness& h) { h.device.installable = true; }, {}, settings, openSettings},
        {"settings, sound off, motion reduced",
         [](Harness& h) {
             h.settings.SetInt(SoundManager::SoundMuteKey, 1);
             h.settings.SetInt(eng::MotionPreference::Key, 1);
         },
         {},
         settings,
         openSettings},
        {"settings, consent answered", [](Harness& h) { h.fakeSdk.consentState = 1; }, {}, settings, openSettings},
        {"settings, closed on a status line",
         {},
         [](Harness& h) {
             Panels(h).ShowSettingsPanel();
             h.Step(20);
             ASSERT_TRUE(h.ClickButton("GameServicesButton"));
             ASSERT_TRUE(h.Shown(names::kGameServicesStatus));
             Panels(h).CloseSettingsPanel();
             h.Step(60);
         },
         settings,
         openSettings},
        {"surprise box", {}, {}, box, openBox},
        {"surprise box, after a prize",
         {},
         [](Harness& h) {
             FillBox(h);
             ASSERT_TRUE(h.ClickButton("SurpriseBoxButton"));
             ASSERT_TRUE(h.ClickButton("OpenButton"));
             h.Step(2);
             ASSERT_TRUE(h.ClickButton("SurpriseBoxPanel", "CloseButton"));
             h.Step(60);
         },
         box,
         openBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(1, false);
        if (c.launch) c.launch(h);
        h.LoadScene();
        ASSERT_TRUE(h.WaitForGroup());
        if (c.before) c.before(h);
        eng::GameObject* popup = c.popup(h);
        ASSERT_TRUE(popup && !popup->activeSelf());
        const std::vector<std::string> ahead = FromLayer(Ahead(*h.world, *popup), false);
        EXPECT_FALSE(popup->activeSelf()) << "drawing ahead opens nothing";
        const GameManager::States state = h.game().State();
        h.Step();
        EXPECT_EQ(h.game().State(), state) << "drawing ahead leaves the game as it was";
        c.open(h);
        h.Step(90);
        ASSERT_TRUE(popup->activeSelf());
        eng::DrawList shown;
        eng::BuildDrawList(*h.world, shown, true);
        EXPECT_EQ(ahead, FromLayer(shown, true));
    }
}

}  // namespace
}  // namespace ambrel
