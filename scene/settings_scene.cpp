// The settings popup: sound, music and reduce-motion switches, the game-services and
// more-games buttons, the tutorial again, the legal pages or the privacy settings, and Install where the browser offers
// it.
#include <functional>
#include <memory>
#include <vector>

#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/world.h"
#include "scene/art.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"
#include "screens/settings_panel.h"
#include "session/game_manager.h"

namespace ambrel {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

constexpr Vec2 kCard{860, 1200};
constexpr float kInstallRow = 140;  // the card's growth when it holds the Install row
// With centres 250 apart, the 220-wide switches leave gaps of 30, and the outer edges end at 360,
// inside the card's half width of 430.
constexpr Vec2 kSwitch{220, 190};

// A round switch with an "on" and an "off" picture; the toggle flips it.
eng::Toggle* Switch(PanelContext& ctx, GameObject* card, const std::string& name, Vec2 pos, const std::string& onIcon,
                    const std::string& offIcon, const std::string& caption, GameObject** onImage,
                    GameObject** offImage) {
    eng::World& w = ctx.world;
    GameObject* o = ui::Rect(w, name, card, {0.5f, 0.5f}, pos, kSwitch);
    auto* img = o->AddComponent<eng::Image>();
    img->shape = eng::Shape::RoundRect;
    img->corner = 48;
    img->color = ctx.skin.background;
    auto* toggle = o->AddComponent<eng::Toggle>();
    *onImage = &ui::Icon(o, onIcon, {0, 18}, 104, ctx.skin.accent)->gameObject();
    (*onImage)->SetName("On");
    *offImage =
        &ui::Icon(o, offIcon, {0, 18}, 104, Color(ctx.skin.hud.r, ctx.skin.hud.g, ctx.skin.hud.b, 0.6f))->gameObject();
    (*offImage)->SetName("Off");
    ui::Label(o, "Caption", caption, 34, ctx.skin.hud, {0, -64}, {220, 50});
    return toggle;
}

// The question before the tutorial ends a game: start it, or keep playing.
GameObject* BuildTutorialConfirm(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    // The pause popup's size: it is asked over that popup and covers it whole.
    GameObject* card = ui::PopupFrame(ctx, names::kTutorialConfirm, {860, 1040}, "Tutorial");
    GameObject* root = card->parent();
    auto* confirm = root->AddComponent<TutorialConfirm>();
    ui::CloseCorner(ctx, card, [confirm] { confirm->OnClickCloseButton(); });
    // One sentence, broken where it reads best.
    std::string question = TutorialConfirm::kQuestion;
    question[question.find(' ', question.find('?'))] = '\n';
    ui::Label(card, "Question", question, 60, skin.hud, {0, 140}, {760, 190});
    ui::MakeButton(w, "StartButton", card, {0.5f, 0.5f}, {0, -100}, {620, 180}, skin.accent, "play", "Start",
                   InkOn(skin.accent), [confirm] { confirm->OnClickStartButton(); });
    ui::MakeButton(w, "KeepPlayingButton", card, {0.5f, 0.5f}, {0, -320}, {620, 140}, skin.background, "",
                   "Keep playing", skin.hud, [confirm] { confirm->OnClickCloseButton(); });
    GameManager* gm = ctx.game;
    confirm->onConfirm = [gm] { gm->ResetTutorial(); };
    ctx.panels->tutorialConfirm = root;
    return root;
}

}  // namespace

eng::GameObject* BuildSettingsPanel(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    PanelManager* pm = ctx.panels;
    GameObject* card = ui::PopupFrame(ctx, names::kSettingsPanel, kCard, "Settings");
    GameObject* root = card->parent();
    auto* panel = root->AddComponent<SettingsPanel>();
    ui::CloseCorner(ctx, card, [pm] { pm->CloseSettingsPanel(); });

    // The switches. The sound manager sits on the canvas, beside the other managers.
    auto* sound = ctx.canvas->AddComponent<SoundManager>();
    ctx.game->onMusicPause = [sound](bool paused) { sound->MusicPause(paused); };
    struct SwitchSpec {
        const char* name;
        float x;
        const char* on;
        const char* off;
        const char* caption;
        bool isMusic;
    };
    const SwitchSpec specs[2] = {{names::kSoundToggle, -250, "sound", "sound_off", "Sound", false},
                                 {"MusicToggle", 0, "music", "music_off", "Music", true}};
    for (const SwitchSpec& s : specs) {
        GameObject *on = nullptr, *off = nullptr;
        eng::Toggle* t = Switch(ctx, card, s.name, {s.x, 330}, s.on, s.off, s.caption, &on, &off);
        auto* st = t->gameObject().AddComponent<SoundToggle>();
        st->soundOnImage = on;
        st->soundOffImage = off;
        st->isMusic = s.isMusic;
        sound->toggle = t;
        t->onValueChanged = [st](bool) { st->OnValueChanged(); };
    }
    {
        GameObject *on = nullptr, *off = nullptr;
        eng::Toggle* t =
            Switch(ctx, card, "ReduceMotionToggle", {250, 330}, "motion", "motion_off", "Motion", &on, &off);
        auto* motion = ctx.canvas->AddComponent<eng::MotionPreference>();
        eng::Ref<eng::MotionPreference> m = motion;
        eng::ObjRef onRef = on, offRef = off;
        auto show = [m, onRef, offRef] {
            if (!m) return;
            if (onRef) onRef->SetActive(!m->reduce);
            if (offRef) offRef->SetActive(m->reduce);
        };
        t->onValueChanged = [m, show](bool) {
            if (m) m->Set(!m->reduce);
            show();
        };
        // Shown as stored once the preference has read the store.
        panel->onShown.push_back(show);
    }

    // The buttons.
    auto row = [&](const char* name, float y, const char* icon, const char* label, std::function<void()> click) {
        return ui::MakeButton(w, name, card, {0.5f, 0.5f}, {0, y}, {660, 140}, skin.button, icon, label,
                              skin.buttonText, std::move(click));
    };
    auto* gpgs =
        row("GameServicesButton", 110, "leaderboard", "Game services", [panel] { panel->OnClickGPGSButton(); });
    panel->GpgsButton = gpgs->gameObject().GetComponent<eng::Image>();
    row("MoreAppsButton", -50, "games", "More games", [panel] { panel->OnClickMoreAppsButton(); });
    // The game-services button's answer, in the gap under the buttons.
    panel->statusText = ui::Label(card, names::kGameServicesStatus, "", 40, skin.hud, {0, -322}, {760, 60});
    panel->statusText->gameObject().SetActive(false);
    GameManager* gm = ctx.game;
    GameObject* confirm = BuildTutorialConfirm(ctx);
    row(names::kTutorialButton, -210, "replay", "Tutorial", [gm, pm, confirm] {
        pm->CloseSettingsPanel();
        // A game on the board is given up only once the player says so.
        if (gm->IsPlay() || gm->State() == GameManager::States::Pause)
            confirm->SetActive(true);
        else
            gm->ResetTutorial();
    });

    // The legal pages, or the privacy settings once the player has answered the SDK.
    auto* dialog = card->AddComponent<SettingsDialog>();
    // In the HUD's ink, which reads on the card in both skins.
    Color link = skin.hud;
    dialog->mTermsOfUse =
        &ui::MakeButton(w, names::kTermsOfUseButton, card, {0.5f, 0.5f}, {-170, -420}, {320, 110}, Color(0, 0, 0, 0),
                        "document", "Terms", link, [panel] { panel->OnClickTOUButton(); })
             ->gameObject();
    dialog->mPrivacyPolicy =
        &ui::MakeButton(w, names::kPrivacyPolicyButton, card, {0.5f, 0.5f}, {170, -420}, {320, 110}, Color(0, 0, 0, 0),
                        "shield", "Privacy", link, [panel] { panel->OnClickPPButton(); })
             ->gameObject();
    eng::Ref<SettingsDialog> d = dialog;
    dialog->mPrivacySettings = &ui::MakeButton(w, names::kPrivacySettingsButton, card, {0.5f, 0.5f}, {0, -420},
                                               {560, 110}, Color(0, 0, 0, 0), "shield", "Privacy settings", link,
                                               [d] {
                                                   if (d) d->OnPrivacySettingsButtonClicked();
                                               })
                                    ->gameObject();

    // Where the browser offers to install the game as an app, an Install row: the card
    // grows to hold it and the legal links move below it.
    eng::World* world = &w;
    auto refresh = std::make_shared<std::function<void()>>();
    eng::ObjRef install = &row(names::kInstallButton, -420, "home", "Install app", [world, refresh] {
                               world->device().InstallApp();
                               (*refresh)();  // an offer is good for one prompt
                           })->gameObject();
    install->SetActive(false);
    eng::Ref<eng::RectTransform> cardRect = card->GetComponent<eng::RectTransform>();
    std::vector<eng::ObjRef> links{dialog->mTermsOfUse, dialog->mPrivacyPolicy, dialog->mPrivacySettings};
    *refresh = [world, install, cardRect, links] {
        const bool offered = world->device().CanInstallApp();
        if (install) install->SetActive(offered);
        if (cardRect) cardRect->sizeDelta.y = kCard.y + (offered ? kInstallRow : 0);
        for (const eng::ObjRef& l : links)
            if (l)
                if (auto* rt = l->GetComponent<eng::RectTransform>()) rt->anchoredPosition.y = offered ? -570 : -420;
    };
    panel->onShown.push_back([refresh] { (*refresh)(); });
    return root;
}

eng::GameObject* BuildConsentPanel(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, "ConsentPanel", {840, 1060}, "Your Privacy");
    GameObject* root = card->parent();
    eng::Ref<ConsentPopup> c = root->AddComponent<ConsentPopup>();

    GameObject* glow = ui::Rect(w, "Glow", card, {0.5f, 0.5f}, {0, 250}, {230, 230});
    ui::Picture(glow, eng::Shape::Circle, Color(skin.accent.r, skin.accent.g, skin.accent.b, 0.18f));
    ui::Icon(glow, "shield", {0, 0}, 140, skin.accent);
    ui::Label(card, "Message", "Adverts keep Ambrel free.\nMay they follow what you like?", 42, skin.hud, {0, 50},
              {760, 150});
    // Both answers alike: neither is the one the game hopes for.
    ui::MakeButton(w, "PersonalisedButton", card, {0.5f, 0.5f}, {0, -110}, {640, 140}, skin.button, "", "Personalised",
                   skin.buttonText, [c] {
                       if (c) c->OnClickPersonalisedButton();
                   });
    ui::MakeButton(w, "NonPersonalisedButton", card, {0.5f, 0.5f}, {0, -270}, {640, 140}, skin.button, "",
                   "Not personalised", skin.buttonText, [c] {
                       if (c) c->OnClickNonPersonalisedButton();
                   });
    ui::Label(card, "Hint", "Change it any time in Settings", 36, skin.hud, {0, -400}, {760, 60});
    ui::CloseCorner(ctx, card, [c] {
        if (c) c->OnClickCloseButton();
    });
    return root;
}

}  // namespace ambrel
