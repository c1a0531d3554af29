#include "scene/powerups_scene.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "board/hex_grid_manager.h"
#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/animator.h"
#include "engine/render.h"
#include "engine/sound.h"
#include "engine/ui.h"
#include "powerups/hint_controller.h"
#include "powerups/powerup_links.h"
#include "powerups/powerups.h"
#include "powerups/usage_captions.h"
#include "resolution/coin_manager.h"
#include "scene/panels.h"
#include "screens/panel_manager.h"
#include "screens/play_fit.h"

namespace ambrel {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Template;
using eng::Vec2;

// Layout of the controls: one row in the HUD's footer (which the HUD moves up when a
// banner takes the bottom of the screen), the hammer and the undo left of the pad, the can
// and the box right of it; canvas units from the footer's centre.
// The HUD's layout moves them out as far as the waiting group needs on the screen.
constexpr float kButton = playfit::kButton;
constexpr Vec2 kHammerAt{-445, 0}, kUndoAt{-272, 0}, kReplaceAt{272, 0}, kBoxAt{445, 0};
constexpr float kHintAbove = 175;
constexpr Vec2 kCentre{0.5f, 0.5f};
constexpr Color kWhite{1, 1, 1, 1};
// Disabled popup buttons are drawn at half opacity.
constexpr Color kDisabled{1, 1, 1, 0.5f};

// Makes the given object an icon that lets the pointer through, so an icon lying on a button
// doesn't take the press meant for it. Unlike ui::Icon, it works on an object the caller has
// already placed.
eng::Image* Icon(GameObject* o, const std::string& icon, Color c = kWhite) {
    auto* img = o->AddComponent<eng::Image>();
    img->shape = eng::Shape::Icon;
    img->icon = icon;
    img->color = c;
    img->raycastTarget = false;
    return img;
}

// Adds text with a soft shadow that falls to the right and down. Callers that want flat text set
// the shadow's alpha to 0 afterwards.
eng::Text* Label(GameObject* o, const std::string& text, float size, Color c) {
    auto* t = o->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->shadow = Color(0, 0, 0, 0.35f);
    t->shadowOffset = {3, -3};
    return t;
}

eng::Button* MakeButton(GameObject* o) {
    auto* b = o->AddComponent<eng::Button>();
    b->disabledTint = kDisabled;
    return b;
}

// A round control with its icon as the first child.
GameObject* Control(eng::World& w, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos,
                    const Palette& skin) {
    GameObject* o = ui::Rect(w, name, parent, anchor, pos, {kButton, kButton});
    // A corner radius of half the side, 79, turns the square into a circle.
    ui::Panel(o, skin.cell, kButton * 0.5f);
    // The whole control, price label included, fades when disabled.
    MakeButton(o)->disabledTint = kWhite;
    // The group covers the children too, so one alpha can fade icon, badge and price together. The
    // button's white tint keeps the face from being dimmed a second time.
    o->AddComponent<eng::CanvasGroup>();
    return o;
}

// The price under a control: a coin and the number, or a video sign.
void PriceLabels(eng::World& w, GameObject* control, const Palette& skin, GameObject** coinPrice, GameObject** rvPrice,
                 eng::Text** priceText) {
    GameObject* coin = ui::Rect(w, "CoinPrice", control, {0.5f, 0}, {0, -8}, {150, 56});
    ui::Panel(coin, skin.cell, 28)->raycastTarget = false;
    Icon(ui::Rect(w, "Coin", coin, {0, 0.5f}, {30, 0}, {46, 46}), "coin");
    *priceText = Label(ui::Rect(w, "Price", coin, {0.5f, 0.5f}, {18, 0}, {96, 50}), "20", 38, skin.hud);
    GameObject* rv = ui::Rect(w, "RvPrice", control, {0.5f, 0}, {0, -8}, {150, 56});
    // Deep enough for its white FREE to read (5.4:1).
    ui::Panel(rv, Color::Hex(0x6A4CF0), 28)->raycastTarget = false;
    Icon(ui::Rect(w, "Video", rv, {0, 0.5f}, {32, 0}, {50, 50}), "video_mono", Color(1, 1, 1, 1));
    Label(ui::Rect(w, "Free", rv, {0.5f, 0.5f}, {20, 0}, {96, 50}), "FREE", 32, kWhite);
    rv->SetActive(false);
    *coinPrice = coin;
    *rvPrice = rv;
}

// From any state to `to` when the trigger is set.
eng::Animator::Transition OnTrigger(const char* to, const char* trigger) {
    // The source state stays unset, which stands for any state. A transition bound to one state
    // sets it, as the hammer's way back to Idle does.
    eng::Animator::Transition t;
    t.to = to;
    t.trigger = trigger;
    return t;
}

// A smooth wave from 0 to 1 and back over one period: with a period of 0.8 it gives 0 at t = 0, 1
// at 0.4 and 0 again at 0.8. A looping clip of the same length therefore has no jump at its seam.
float Pulse(float t, float period) { return 0.5f - 0.5f * std::cos(t / period * 6.2831853f); }

// World templates of one skin: the hammer's target marker and the can that opens.
struct PowerUpAssets {
    Template marker, can;
    explicit PowerUpAssets(const Palette&) {
        auto ring = std::make_shared<eng::Sprite>();
        // A dark disc that dims the tile and a light ring over it: seen on every colour.
        eng::SpriteLayer disc;
        disc.shape = eng::Shape::Circle;
        disc.width = disc.height = 0.5f;
        disc.color = Color(0, 0, 0, 0.35f);
        ring->layers.push_back(disc);
        eng::SpriteLayer l;
        l.shape = eng::Shape::Icon;
        l.icon = "target";
        l.width = l.height = 0.62f;
        l.color = Color(1, 1, 1, 1);
        ring->layers.push_back(l);
        marker.name = "CircleRotating";
        marker.build = [ring](GameObject& o) {
            auto* sr = o.AddComponent<eng::SpriteRenderer>();
            sr->sprite = ring;
            sr->sortingOrder = 5;
            o.AddComponent<HammerXController>();
        };

        // The can is drawn with the canvas, over the button's disc (the controller puts the
        // copy on the button): a world sprite would be hidden under the disc.
        can.name = names::kTrashAnim;
        can.build = [](GameObject& o) {
            auto* rt = o.AddComponent<eng::RectTransform>();
            rt->anchoredPosition = {0, 14};
            rt->sizeDelta = {112, 112};
            Icon(&o, "can_body");
            GameObject* top = o.world().CreateObject("Lid", &o);
            auto* lidRect = top->AddComponent<eng::RectTransform>();
            lidRect->Stretch();
            Icon(top, "can_lid");
            // The lid lifts off to the left and falls shut again (the canvas draws no turns).
            auto* anim = top->AddComponent<eng::Animator>();
            anim->AddState("Open",
                           eng::AnimClip{0.3f, false,
                                         [](GameObject& g, float t) {
                                             float k = std::sin(std::min(t / 0.3f, 1.0f) * 3.14159f);
                                             g.GetComponent<eng::RectTransform>()->anchoredPosition = {-14 * k, 30 * k};
                                         },
                                         ""});
            anim->SetDefaultState("Open");
        };
    }
};

const PowerUpAssets& AssetsFor(const Palette& skin) {
    static std::map<std::string, std::unique_ptr<PowerUpAssets>> cache;
    auto& slot = cache[skin.name];
    if (!slot) slot = std::make_unique<PowerUpAssets>(skin);
    return *slot;
}

HammerController* BuildHammer(eng::World& w, const Palette& skin, GameObject* hud, GameObject* footer,
                              CoinManager* coins) {
    GameObject* o = Control(w, "HammerButton", footer, kCentre, kHammerAt, skin);
    Icon(ui::Rect(w, "HammerIcon", o, {0.5f, 0.5f}, {0, 14}, {112, 112}), "hammer", skin.hud);
    auto* h = o->AddComponent<HammerController>();
    PriceLabels(w, o, skin, &h->coinPrice, &h->rvPrice, &h->priceText);
    h->coinManager = coins;
    h->circleRotating = &AssetsFor(skin).marker;
    h->hitSound = eng::AudioClip{"hammer"};
    o->AddComponent<eng::AudioSource>();
    o->GetComponent<eng::Button>()->onClick = [h] { h->ClickHammer(); };
    // Armed: the price gives way to the way back, a press on the control.
    // As wide as the price it covers, so it fits wherever the price does.
    GameObject* cancel = ui::Rect(w, "HammerCancel", o, {0.5f, 0}, {0, -8}, {150, 56});
    ui::Panel(cancel, skin.accent, 28)->raycastTarget = false;
    // The ink of the accent, which reads where the skins' backgrounds do not.
    auto* cancelText =
        Label(ui::Rect(w, "Text", cancel, {0.5f, 0.5f}, {0, 0}, {130, 50}), "Cancel", 32, InkOn(skin.accent));
    cancelText->shadow = Color(0, 0, 0, 0);
    cancelText->gameObject().AddComponent<InkOnFill>();
    cancel->SetActive(false);
    h->cancelMark = cancel;
    // Armed: the control breathes until the blow or the miss.
    auto* anim = o->AddComponent<eng::Animator>();
    anim->AddState("Normal", eng::AnimClip{0.1f, false, [](GameObject& g, float) { g.SetLocalScale({1, 1, 1}); }, ""});
    anim->AddState("Enabled", eng::AnimClip{0.8f, true,
                                            [](GameObject& g, float t) {
                                                float s = 1 + 0.1f * Pulse(t, 0.8f) *
                                                                  eng::MotionPreference::Amount(g.world());
                                                g.SetLocalScale({s, s, 1});
                                            },
                                            ""});
    anim->AddTransition(OnTrigger("Enabled", "HammerEnable"));
    anim->AddTransition(OnTrigger("Normal", "HammerNormal"));
    anim->SetDefaultState("Normal");

    // The blow: a hammer that drops onto the struck tile, placed by screen position.
    GameObject* blow = w.CreateObject("HammerHit", hud);
    auto* img = Icon(blow, "hammer", skin.accent);
    img->size = {150, 150};
    img->color.a = 0;  // hidden from the first frame, before its animator first runs
    auto* hit = blow->AddComponent<eng::Animator>();
    hit->AddState("Idle", eng::AnimClip{0.1f, false,
                                        [](GameObject& g, float) {
                                            if (auto* i = g.GetComponent<eng::Image>()) i->color.a = 0;
                                        },
                                        ""});
    hit->AddState("Hit", eng::AnimClip{0.9f, false,
                                       [](GameObject& g, float t) {
                                           auto* i = g.GetComponent<eng::Image>();
                                           // Raised, then down at half a second, then gone.
                                           float down = std::min(t / 0.5f, 1.0f);
                                           float s = t < 0.5f ? 1.25f - 0.3f * down * down
                                                              : 0.95f + 0.05f * std::sin((t - 0.5f) * 30);
                                           g.SetLocalScale({s, s, 1});
                                           if (i) i->color.a = t < 0.75f ? 1 : std::max(0.0f, 1 - (t - 0.75f) / 0.15f);
                                       },
                                       ""});
    hit->AddTransition(OnTrigger("Hit", "Hit"));
    eng::Animator::Transition back;
    back.from = "Hit";
    back.to = "Idle";
    back.onEnd = true;
    hit->AddTransition(back);
    hit->SetDefaultState("Idle");
    h->hammerHitAnin = hit;
    h->hammerPositionAnim = blow;
    return h;
}

TrashController* BuildTrash(eng::World& w, const Palette& skin, GameObject* footer, CoinManager* coins) {
    GameObject* o = Control(w, "ReplaceButton", footer, kCentre, kReplaceAt, skin);
    auto* body = Icon(ui::Rect(w, names::kCanBody, o, {0.5f, 0.5f}, {0, 14}, {112, 112}), "can_body", skin.hud);
    auto* lid = Icon(ui::Rect(w, "CanLid", o, {0.5f, 0.5f}, {0, 14}, {112, 112}), "can_lid", skin.hud);
    auto* t = o->AddComponent<TrashController>();
    PriceLabels(w, o, skin, &t->coinPrice, &t->rvPrice, &t->priceText);
    t->bgHexImage = body;
    t->capImage = lid;
    t->coinManager = coins;
    t->trashAnimPreb = &AssetsFor(skin).can;
    t->trashSound = eng::AudioClip{"trash"};
    o->AddComponent<eng::AudioSource>();
    o->GetComponent<eng::Button>()->onClick = [t] { t->TrashClick(); };
    return t;
}

// The hint: above the hammer, clear of the board's lowest row; its price on the chip
// itself, so nothing hangs down onto the hammer.
HintController* BuildHint(eng::World& w, const Palette& skin, GameObject* footer, CoinManager* coins) {
    GameObject* o = Control(w, "HintButton", footer, kCentre, {kHammerAt.x, kHintAbove}, skin);
    Icon(ui::Rect(w, "HintIcon", o, {0.5f, 0.5f}, {0, 22}, {84, 84}), "target", skin.hud);
    Icon(ui::Rect(w, "Coin", o, {0.5f, 0.5f}, {-26, -40}, {38, 38}), "coin");
    Label(ui::Rect(w, "Price", o, {0.5f, 0.5f}, {16, -40}, {64, 44}), std::to_string(HintController::Price), 34,
          skin.hud);
    auto* h = o->AddComponent<HintController>();
    h->coinManager = coins;
    eng::World* world = &w;
    h->face = [world](int number) -> eng::SpritePtr {
        const SkinManager* skins = SkinManager::InstanceIn(*world);
        if (!skins || number < 1 || number > 9) return nullptr;
        return skins->SelectedSkinData().hex[static_cast<size_t>(number - 1)];
    };
    o->GetComponent<eng::Button>()->onClick = [h] { h->HintClick(); };
    return h;
}

UndoController* BuildUndo(eng::World& w, const Palette& skin, GameObject* footer) {
    GameObject* o = Control(w, "UndoButton", footer, kCentre, kUndoAt, skin);
    auto* icon = Icon(ui::Rect(w, "UndoIcon", o, {0.5f, 0.5f}, {0, 0}, {112, 112}), "undo", skin.hud);
    // The badge with the number and the video sign share the top right corner at the same offset,
    // as alternatives. The sign is a child of the control and not of the badge, so hiding the
    // badge leaves it alone.
    GameObject* badge = ui::Rect(w, "UndoBadge", o, {1, 1}, {-28, -28}, {76, 76});
    auto* badgeImage = ui::Panel(badge, skin.accent, 38);
    badgeImage->raycastTarget = false;
    // Starts empty. The digits take the skin's background colour to stand out on the accent badge,
    // and the shadow is switched off.
    auto* number = Label(ui::Rect(w, "UndoNumber", badge, {0.5f, 0.5f}, {0, 0}, {76, 70}), "", 44, skin.background);
    number->shadow = Color(0, 0, 0, 0);
    auto* video = Icon(ui::Rect(w, "UndoVideo", o, {1, 1}, {-28, -28}, {78, 78}), "video");
    auto* u = o->AddComponent<UndoController>();
    u->number = number;
    u->video = video;
    u->undoIcon = icon;
    u->hexBtnBg = badgeImage;
    // The button was added by Control, so the lookup finds it. The undo keeps a pointer to it,
    // which the other controllers are not given here.
    u->undoButton = o->GetComponent<eng::Button>();
    u->undoButton->onClick = [u] { u->UndoClick(); };
    return u;
}

void BuildPopup(eng::World& w, const Palette& skin, GameObject* canvas, SurpriseBoxController* box,
                UndoController* undo, CoinManager* coins) {
    GameObject* popup = ui::Stretched(w, "SurpriseBoxPanel", canvas);
    popup->AddComponent<eng::Image>()->color = Color(0, 0, 0, 0.62f);
    auto* panel = popup->AddComponent<SurpriseBoxPanel>();
    panel->surpriseBoxController = box;
    panel->undoController = undo;
    box->surpriseBoxPanel = popup;

    // Each page on the popups' own card, so the box looks like every other popup.
    constexpr Vec2 kCard{860, 1000};
    auto page = [&](const char* name, const char* title) {
        GameObject* p = ui::Stretched(w, name, popup);
        ui::PopupCard(w, skin, p, kCard, title);
        return p;
    };

    // The offer: a closed box that a video opens, all on the card (centred on its page), so
    // that the card is drawn ahead whole and shown as one.
    GameObject* offer = page("WinAPrizePanel", "SURPRISE BOX");
    GameObject* offerCard = offer->FindChild("Card");
    Icon(ui::Rect(w, "Box", offerCard, {0.5f, 0.5f}, {0, 80}, {380, 380}), "gift");
    Label(ui::Rect(w, "Hint", offerCard, {0.5f, 0.5f}, {0, -170}, {780, 80}), "Watch a video to open it", 46, skin.hud);
    GameObject* open = ui::Rect(w, "OpenButton", offerCard, {0.5f, 0.5f}, {0, -330}, {460, 140});
    ui::Panel(open, Color::Hex(0x6A4CF0), 70);  // deep enough for its white OPEN
    auto* openButton = MakeButton(open);
    Icon(ui::Rect(w, "Video", open, {0, 0.5f}, {90, 0}, {90, 90}), "video_mono", kWhite);
    Label(ui::Rect(w, "Text", open, {0.5f, 0.5f}, {40, 0}, {300, 100}), "OPEN", 64, kWhite);

    // The prize: the opened box, the card and Get.
    GameObject* prize = page("PrizePanel", "YOU WON!");
    // The opened box below the card; with the card still in it, a card stands on the box
    // where the prize card will be, so nothing jumps when Get sends the real one off.
    GameObject* opened = ui::Rect(w, "BoxOpened", prize, {0.5f, 0.5f}, {0, -225}, {220, 220});
    Icon(opened, "box_open");
    GameObject* openedWithCard = ui::Rect(w, "BoxOpenedWithCard", prize, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject* inBox = ui::Rect(w, "CardInBox", openedWithCard, {0.5f, 0.5f}, {0, 65}, {300, 340});
    ui::Panel(inBox, Color::Hex(0xFFF8EC), 36)->raycastTarget = false;
    Icon(ui::Rect(w, "Box", openedWithCard, {0.5f, 0.5f}, {0, -225}, {220, 220}), "box_open");
    GameObject* card = ui::Rect(w, "PrizeCard", prize, {0.5f, 0.5f}, {0, 65}, {300, 340});
    auto* cardImage = ui::Panel(card, Color::Hex(0xFFF8EC), 36);
    cardImage->raycastTarget = false;
    auto makePrize = [&](const char* name, const char* icon) {
        GameObject* c = ui::Rect(w, name, card, {0.5f, 0.5f}, {0, 0}, {300, 340});
        auto* amount =
            Label(ui::Rect(w, "Amount", c, {0.5f, 0.5f}, {0, -100}, {280, 100}), "", 84, Color::Hex(0x3A2E1E));
        amount->shadow = Color(0, 0, 0, 0);
        auto* i = Icon(ui::Rect(w, "Icon", c, {0.5f, 0.5f}, {0, 50}, {170, 170}), icon,
                       std::string(icon) == "undo" ? Color::Hex(0x3D8BE0) : kWhite);
        (void)i;
        return c;
    };
    GameObject* cardCoin = makePrize("CardCoin", "coin");
    GameObject* cardUndo = makePrize("CardUndo", "undo");
    auto* flight = card->AddComponent<PrizeCardController>();
    // One close for both pages: a prize already won stays won when the popup closes.
    // It sits at the card's corner like every popup's close: a frame of the card's size
    // carries it above both pages.
    GameObject* frame = ui::Rect(w, "CloseFrame", popup, {0.5f, 0.5f}, {0, 0}, kCard);
    PanelContext closeCtx{w, canvas, skin, nullptr, nullptr, nullptr};
    ui::CloseCorner(closeCtx, frame, [panel] { panel->ClickClose(); });
    // Clear of the card's bottom edge and of the opened box above it.
    GameObject* get = ui::Rect(w, "GetButton", prize, {0.5f, 0.5f}, {0, -405}, {400, 130});
    ui::Panel(get, skin.accent, 65);
    auto* getButton = MakeButton(get);
    Label(ui::Rect(w, "Text", get, {0.5f, 0.5f}, {0, 0}, {300, 100}), "GET", 66, skin.background)->shadow =
        Color(0, 0, 0, 0);
    card->SetAsLastSibling();  // the card flies over everything on the page

    panel->rVideoButton = openButton;
    panel->prizePanel = prize;
    panel->winAPrizePanel = offer;
    panel->cardCoin = cardCoin;
    panel->cardUndo = cardUndo;
    panel->boxOpened = opened;
    panel->boxOpenedWithCard = openedWithCard;
    panel->prizeCard = cardImage;
    panel->prizeCardController = flight;
    panel->getButton = getButton;
    panel->prizeCardRect = card->GetComponent<eng::RectTransform>();
    flight->cardCoin = cardCoin;
    flight->cardUndo = cardUndo;
    flight->undoController = undo;
    flight->coinManager = coins;
    flight->boxOpened = opened;
    flight->surpriseBoxPanel = panel;
    openButton->onClick = [panel] { panel->ClickRVideo(); };
    getButton->onClick = [panel] { panel->ClickGet(); };
    popup->SetActive(false);
}

SurpriseBoxController* BuildBox(eng::World& w, const Palette& skin, GameObject* footer) {
    GameObject* o = Control(w, "SurpriseBoxButton", footer, kCentre, kBoxAt, skin);
    // The meter under the box, like the price labels under the other controls: it fills
    // from the left in tenths.
    GameObject* meter = ui::Rect(w, "SurpriseBoxMeter", o, {0.5f, 0}, {0, -8}, {150, 40});
    ui::Panel(meter, skin.cell, 20)->raycastTarget = false;
    GameObject* fillObj = ui::Rect(w, "SurpriseBoxFill", meter, {0, 0.5f}, {6, 0}, {0, 28});
    fillObj->GetComponent<eng::RectTransform>()->pivot = {0, 0.5f};
    ui::Panel(fillObj, skin.accent, 14)->raycastTarget = false;
    GameObject* maskObj = ui::Rect(w, "SurpriseBoxMask", o, {0.5f, 0.5f}, {0, -140}, {150, 140});
    GameObject* active = ui::Rect(w, "SurpriseBoxActive", maskObj, {0.5f, 0.5f}, {0, 140}, {150, 140});
    GameObject* iconObj = ui::Rect(w, "BoxIcon", o, {0.5f, 0.5f}, {0, 0}, {120, 120});
    Icon(iconObj, "gift");
    auto* b = o->AddComponent<SurpriseBoxController>();
    b->mask = maskObj->GetComponent<eng::RectTransform>();
    b->surpriseBoxActive = active->GetComponent<eng::RectTransform>();
    b->fill = fillObj->GetComponent<eng::RectTransform>();
    b->fillLength = 138;
    // Full: the box shakes and grows a little, in bursts.
    auto* anim = iconObj->AddComponent<eng::Animator>();
    anim->AddState("Stop", eng::AnimClip{0.1f, false,
                                         [](GameObject& g, float) {
                                             g.SetLocalScale({1, 1, 1});
                                             g.GetComponent<eng::RectTransform>()->anchoredPosition = {0, 0};
                                             // Not full yet: the box waits, dimmed, behind its fill.
                                             g.GetComponent<eng::Image>()->color.a = 0.5f;
                                         },
                                         ""});
    anim->AddState(
        "Shake",
        eng::AnimClip{1.2f, true,
                      [](GameObject& g, float t) {
                          float k = t < 0.5f ? std::sin(t / 0.5f * 3.14159f) : 0;
                          k *= eng::MotionPreference::Amount(g.world());
                          float s = 1 + 0.12f * k;
                          g.GetComponent<eng::Image>()->color.a = 1;
                          g.SetLocalScale({s, s, 1});
                          g.GetComponent<eng::RectTransform>()->anchoredPosition = {10 * k * std::sin(t * 60), 0};
                      },
                      ""});
    anim->AddTransition(OnTrigger("Shake", "Shake"));
    anim->AddTransition(OnTrigger("Stop", "Stop"));
    anim->SetDefaultState("Stop");
    b->animator = anim;
    o->GetComponent<eng::Button>()->onClick = [b] { b->ClickSurpriseBox(); };
    return b;
}

// The captions that explain each control the first time it can be used.
void BuildCaptions(eng::World& w, const Palette& skin, GameObject* hud, GameObject* canvas, const PowerUpsScene& p) {
    auto* caps = hud->AddComponent<UsageCaptions>();
    // A pill in the accent's rim, the line in the HUD's ink on the popups' colour; it lets
    // every tap through to what lies under it.
    GameObject* bubble = ui::Rect(w, names::kUsageCaption, hud, kCentre, {0, 0}, {600, 80});
    ui::Panel(bubble, skin.accent, 40)->raycastTarget = false;
    GameObject* inside = ui::Stretched(w, "Inside", bubble);
    inside->GetComponent<eng::RectTransform>()->sizeDelta = {-8, -8};
    ui::Panel(inside, skin.panel, 36)->raycastTarget = false;
    caps->label = ui::Label(bubble, "Text", "", 38, skin.hud, {0, 0}, {560, 70});
    GameObject* mark = ui::Rect(w, "UsageCaptionPointer", hud, kCentre, {0, 0}, {34, 30});
    ui::Picture(mark, eng::Shape::Hexagon, skin.accent);
    caps->bubble = bubble->GetComponent<eng::RectTransform>();
    caps->pointer = mark->GetComponent<eng::RectTransform>();
    bubble->SetActive(false);
    mark->SetActive(false);

    auto usable = [](eng::Component* c) -> GameObject* {
        auto* b = c ? c->gameObject().GetComponent<eng::Button>() : nullptr;
        return b && b->interactable && b->gameObject().activeInHierarchy() ? &b->gameObject() : nullptr;
    };
    HammerController* hammer = p.hammer;
    TrashController* trash = p.trash;
    UndoController* undo = p.undo;
    SurpriseBoxController* box = p.box;
    eng::World* world = &w;
    caps->captions = {
        {"hints/hammer", "Hammer: tap it, then a tile to smash", [=] { return usable(hammer); }},
        {"hints/replace", "Can: swap the waiting group for another", [=] { return usable(trash); }},
        {"hints/undo", "Undo: take back your last move", [=] { return usable(undo); }},
        {"hints/free", "FREE: pay with a short video, not coins",
         [=]() -> GameObject* {
             if (GameObject* at = usable(hammer); at && hammer->rvPrice && hammer->rvPrice->activeInHierarchy())
                 return at;
             if (GameObject* at = usable(trash); at && trash->rvPrice && trash->rvPrice->activeInHierarchy()) return at;
             return nullptr;
         }},
        {"hints/surpriseBox", "Points fill the box: tap it for a prize",
         [=]() -> GameObject* {
             if (!box->IsFull() || !powerups::IsTip2Completed(*world) || !box->gameObject().activeInHierarchy())
                 return nullptr;
             return &box->gameObject();
         }},
    };
    caps->playing = [world, canvas, box] {
        // Not under a popup, an advert or the game-over screen: only where the board takes taps.
        if (!powerups::BoardTakesTaps(*world)) return false;
        if (box->surpriseBoxPanel && box->surpriseBoxPanel->activeSelf()) return false;
        for (GameObject* c : canvas->children())
            if (c->activeSelf() && c->GetComponent<PopupAnimation>()) return false;
        return true;
    };
}

}  // namespace

PowerUpsScene BuildPowerUps(eng::World& w, const Palette& skin, GameObject* hud, GameObject* canvas,
                            CoinManager* coins) {
    PowerUpsScene p;
    GameObject* footer = hud->FindChild("Footer");
    if (!footer) footer = hud;
    p.hammer = BuildHammer(w, skin, hud, footer, coins);
    p.trash = BuildTrash(w, skin, footer, coins);
    p.undo = BuildUndo(w, skin, footer);
    p.box = BuildBox(w, skin, footer);
    p.hint = BuildHint(w, skin, footer, coins);
    BuildPopup(w, skin, canvas, p.box, p.undo, coins);
    BuildCaptions(w, skin, hud, canvas, p);
    if (coins) {
        // The hammer and the replace follow the balance.
        coins->balanceChanged = [trash = p.trash, hammer = p.hammer] {
            hammer->Refresh();
            trash->Refresh();
        };
    }
    return p;
}

void ConnectPowerUps(const PowerUpsScene& p, HexGridManager* grid, const eng::Template* boardTile) {
    // Every spawn refreshes the buttons and the box; every launch keeps the undo snapshot.
    grid->hooks.spawned = [trash = p.trash, hammer = p.hammer, undo = p.undo, box = p.box](int score) {
        trash->Refresh();
        hammer->Refresh();
        undo->Refresh();
        box->Refresh(score);
    };
    grid->hooks.launched = [undo = p.undo](const Board& before, const Board& landed, eng::GameObject* group,
                                           eng::Settings::Batch launch) {
        undo->UpdateHexGrid(before, landed, group, std::move(launch));
    };
    p.undo->hexGridManager = grid;
    p.undo->hexagon = boardTile;
    p.hint->hexGridManager = grid;
}

}  // namespace ambrel
