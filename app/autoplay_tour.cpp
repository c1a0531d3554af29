// The bot's popup tour: every popup opened the way a player opens it where the game has a
// control for it (pause, its settings and statistics, the tutorial's question, the shop),
// the rest as the game opens them itself (the daily bonus at launch, a warning when
// offline...). Each is held open past its opening animation, then closed through its own
// control, so a long windowed game shows what every popup costs to draw, first time and
// every time after.
#include <memory>

#include "app/autoplay.h"

#include "board/scene_names.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "screens/game_session.h"
#include "screens/panel_manager.h"
#include "session/game_manager.h"

namespace ambrel::app {

namespace {
constexpr int kHoldFrames = 40;  // past the opening animation, a few still frames
constexpr int kGoneFrames = 60;  // a closing popup is hidden after 0.1 s

PanelManager* Panels(eng::World& w) {
    GameManager* gm = GameManager::InstanceIn(w);
    return gm ? gm->PanelMngr() : nullptr;
}

bool NonePopup(eng::World& w) {
    PanelManager* pm = Panels(w);
    if (!pm) return true;
    for (eng::GameObject* p : pm->popups)
        if (p && p->activeInHierarchy()) return false;
    return true;
}
}  // namespace

Autoplay::Action Autoplay::ClickIn(std::function<eng::GameObject*(eng::World&)> pick, std::string name) {
    auto frame = std::make_shared<int>(0);
    auto target = std::make_shared<eng::ObjRef>();
    return [pick = std::move(pick), name = std::move(name), frame, target](eng::World& w) {
        if (*frame == 0) {
            eng::GameObject* o = ShownChild(pick(w), name);
            if (!o) return true;  // not on screen: nothing to press
            *target = o;
        }
        eng::GameObject* o = target->get();
        if (!o) return true;
        w.ui().Layout();
        auto& in = w.input();
        in.pointer = w.ui().RectOf(*o).Center();
        in.pointerDown = *frame == 0;
        in.pointerHeld = *frame == 0;
        in.pointerUp = *frame == 1;
        return ++*frame >= 2;
    };
}

void Autoplay::StartTour() {
    touring_ = true;
    ++tours_;
    auto hold = [this](int frames = kHoldFrames) { return WaitFor([](eng::World&) { return false; }, frames); };
    auto gone = [this] { return WaitFor(NonePopup, kGoneFrames); };
    auto panel = [](eng::GameObject* PanelManager::*member) {
        return [member](eng::World& w) -> eng::GameObject* {
            PanelManager* pm = Panels(w);
            return pm ? pm->*member : nullptr;
        };
    };
    auto close = [&](eng::GameObject* PanelManager::*member) { return ClickIn(panel(member), "CloseButton"); };
    auto show = [this](void (PanelManager::*open)()) {
        return Then([open](eng::World& w) {
            if (PanelManager* pm = Panels(w)) (pm->*open)();
        });
    };
    // The pause popup and what opens from it.
    script_.push_back(ClickIn(panel(&PanelManager::hudPanel), names::kPauseButton));
    script_.push_back(hold());
    script_.push_back(ClickIn(panel(&PanelManager::pausePanel), "SettingsButton"));
    script_.push_back(hold());
    script_.push_back(ClickIn(panel(&PanelManager::settingsPanel), names::kTutorialButton));
    script_.push_back(hold());
    script_.push_back(close(&PanelManager::tutorialConfirm));
    script_.push_back(hold(12));
    script_.push_back(close(&PanelManager::settingsPanel));
    script_.push_back(hold(12));
    script_.push_back(ClickIn(panel(&PanelManager::pausePanel), "StatisticsButton"));
    script_.push_back(hold());
    script_.push_back(close(&PanelManager::statisticsPanel));
    script_.push_back(hold(12));
    script_.push_back(close(&PanelManager::pausePanel));
    script_.push_back(gone());
    // The shop from the coin counter.
    script_.push_back(ClickIn(panel(&PanelManager::hudPanel), names::kHudCoinButton));
    script_.push_back(hold());
    script_.push_back(close(&PanelManager::shopPanel));
    script_.push_back(gone());
    // The popups the game opens by itself.
    struct Opened {
        void (PanelManager::*open)();
        eng::GameObject* PanelManager::*popup;
    };
    for (Opened o : {Opened{&PanelManager::ShowDailyBonusPanel, &PanelManager::dailyBonusPanel},
                     Opened{&PanelManager::ShowStarterPackPanel, &PanelManager::starterPackPanel},
                     Opened{&PanelManager::ShowDailyPanel, &PanelManager::dailyPanel},
                     Opened{&PanelManager::ShowConsentPanel, &PanelManager::consentPanel}}) {
        script_.push_back(show(o.open));
        script_.push_back(hold());
        script_.push_back(close(o.popup));
        script_.push_back(gone());
    }
    script_.push_back(Then([](eng::World& w) {
        if (PanelManager* pm = Panels(w)) pm->ShowWarningPanel(WarningTypes::NoInternet);
    }));
    script_.push_back(hold());
    script_.push_back(close(&PanelManager::warningPanel));
    script_.push_back(gone());
    // Welcome back, as after a long time in the background.
    script_.push_back(Then([](eng::World& w) {
        if (GameSession* session = GameSession::CurrentIn(w)) session->Pause(false);
        if (PanelManager* pm = Panels(w)) pm->ShowWelcomeBack();
    }));
    script_.push_back(hold());
    script_.push_back(ClickIn(panel(&PanelManager::welcomeBack), "ResumeButton"));
    script_.push_back(gone());
    // The next skin: every screen drawn anew in its colours.
    script_.push_back(ClickIn(panel(&PanelManager::hudPanel), "ChangeSkinButton"));
    script_.push_back(hold());
    script_.push_back(Then([this](eng::World&) {
        touring_ = false;
        nextTour_ = moves_ + tourEvery_;
    }));
}

}  // namespace ambrel::app
