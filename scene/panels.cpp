/*
 * Builds the game's screens and popups as trees of objects. Small ui helpers make an object with
 * its picture, text or button, and the Build functions put them together and wire clicks to a
 * manager component on each panel's root. BuildPanels drives it: the coin counter comes first,
 * because the HUD and home screen register their coin texts with it and later panels take it from
 * ctx, and each finished root is then stored in the PanelManager. Popups share PopupFrame, which
 * returns the inner card; the panel itself is the card's parent. Creation order on the canvas is
 * also drawing order.
 */
#include "scene/panels.h"

#include <algorithm>
#include <cmath>

#include "board/scene_names.h"
#include "engine/motion.h"
#include "engine/animator.h"
#include "engine/sound.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/score_manager.h"
#include "scene/art.h"
#include "screens/home_manager.h"
#include "screens/panel_manager.h"
#include "session/daily_challenge.h"
#include "session/game_manager.h"
#include "session/statistics.h"
#include "resolution/combo_manager.h"
#include "session/game_over_manager.h"

namespace ambrel {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

namespace {
// Fast at first, then slowing: 0 gives 0, 0.5 gives 0.75 and 1 gives 1. Past 1 it falls again, so
// callers must clamp k first.
float EaseOut(float k) { return 1 - (1 - k) * (1 - k); }

// Serves both as the Open clip's length and as the divisor inside it, so the motion ends exactly
// when the clip does.
constexpr float kOpenSeconds = 0.18f;

// From any state to `to` when the trigger is set.
eng::Animator::Transition OnTrigger(const char* to, const char* trigger) {
    eng::Animator::Transition t;
    t.to = to;
    t.trigger = trigger;
    return t;
}
}  // namespace

namespace ui {

// Both anchors share one point, so size is the object's real size and pos its offset from that
// point of the parent. Anchor {0.5, 1} with pos {0, -90} means 90 below the middle of the parent's
// top edge.
GameObject* Rect(eng::World& w, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* o = w.CreateObject(name, parent);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

// For objects that must fill their parent at whatever size it has, such as the full-screen panel
// roots.
GameObject* Stretched(eng::World& w, const std::string& name, GameObject* parent) {
    GameObject* o = w.CreateObject(name, parent);
    o->AddComponent<eng::RectTransform>()->Stretch();
    return o;
}

// Makes a child object for the text, placed from the parent's centre. The Text is returned so
// callers can add a shadow or the display face, or keep it for later updates.
eng::Text* Label(GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
                 Vec2 pos, Vec2 box) {
    GameObject* o = Rect(parent->world(), name, parent, {0.5f, 0.5f}, pos, box);
    auto* t = o->AddComponent<eng::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    return t;
}

// Makes a square child that ignores the pointer, so a tap on the picture reaches the button under
// it. The object is named "Icon" whatever it shows; callers that need a name of its own rename it.
eng::Image* Icon(GameObject* parent, const std::string& icon, Vec2 pos, float size, Color color) {
    GameObject* o = Rect(parent->world(), "Icon", parent, {0.5f, 0.5f}, pos, {size, size});
    auto* img = o->AddComponent<eng::Image>();
    img->shape = eng::Shape::Icon;
    img->icon = icon;
    img->color = color;
    img->raycastTarget = false;
    return img;
}

// Adds the picture to the given object and makes no child, unlike Icon and Label. The pointer
// setting keeps its default, so callers switch it off where the panel is mere decoration.
eng::Image* Panel(GameObject* o, Color color, float corner) {
    auto* img = o->AddComponent<eng::Image>();
    img->shape = eng::Shape::RoundRect;
    img->corner = corner;
    img->color = color;
    return img;
}

eng::Image* Picture(GameObject* o, eng::Shape shape, Color color) {
    auto* img = o->AddComponent<eng::Image>();
    img->shape = shape;
    img->color = color;
    img->raycastTarget = false;
    return img;
}

// The fill and the click live on one object, with the icon and label as its children. The icon, if
// there is one, is always the first child; BuildHome counts on that when it moves icons with
// GetChild(0).
eng::Button* MakeButton(eng::World& w, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                        Color fill, const std::string& icon, const std::string& label, Color ink,
                        std::function<void()> onClick) {
    GameObject* o = Rect(w, name, parent, anchor, pos, size);
    auto* img = o->AddComponent<eng::Image>();
    // Width and height less than one unit apart count as square and give a circle: 120 by 120 is
    // round, 620 by 210 a rounded bar.
    bool round = std::fabs(size.x - size.y) < 1;
    img->shape = round ? eng::Shape::Circle : eng::Shape::RoundRect;
    // Half the height gives fully round ends, up to a limit of 56: a 110-high button gets 55, a
    // 210-high one gets 56.
    img->corner = std::min(size.y * 0.5f, 56.0f);
    img->color = fill;
    auto* b = o->AddComponent<eng::Button>();
    b->onClick = std::move(onClick);
    // Icon and text sizes follow the height up to a cap. A 120-high button gets an icon of 67.2,
    // while one of 210 reaches both caps, 96 for the icon and 72 for the text.
    float iconSize = std::min(size.y * 0.56f, 96.0f);
    float fontSize = std::min(size.y * 0.42f, 72.0f);
    // About the bold face's mean advance, a little over: a label must keep inside its box.
    constexpr float kEm = 0.72f;
    // An ink chosen for the fill is chosen again for the other skin's fill.
    auto inked = [&](eng::Component* c) {
        // Tags the part only when the caller's ink is the one InkOn gives for this fill. Another
        // ink, such as a skin's own button text colour, goes untagged.
        if (ink == InkOn(fill)) c->gameObject().AddComponent<InkOnFill>();
    };
    if (!icon.empty() && !label.empty()) {
        // Icon and label centred together.
        float textW = static_cast<float>(label.size()) * fontSize * kEm;
        constexpr float kGap = 34;
        // "PLAY" at size 72 is taken as 4 * 72 * 0.72 = 207.36 wide, so the total is 96 + 34 +
        // 207.36 = 337.36. The icon's centre then lies at -120.68 and the label's at 65.
        float total = iconSize + kGap + textW;
        inked(Icon(o, icon, {-total * 0.5f + iconSize * 0.5f, 0}, iconSize, ink));
        // The text width is an estimate, so the box gets 40 to spare.
        inked(Label(o, "Label", label, fontSize, ink, {-total * 0.5f + iconSize + kGap + textW * 0.5f, 0},
                    {textW + 40, size.y}));
    } else if (!icon.empty()) {
        inked(Icon(o, icon, {0, 0}, iconSize, ink));
    } else if (!label.empty()) {
        // A long label takes a smaller size rather than run past the button's sides.
        fontSize = std::min(fontSize, (size.x - 40) / (static_cast<float>(label.size()) * kEm));
        // A 620-wide button leaves 580 for text, so at size 72 eleven letters still fit (570) and
        // a twelfth makes the text shrink. The length is counted in bytes, so an accented letter
        // in UTF-8 counts as more than one.
        inked(Label(o, "Label", label, fontSize, ink, {0, 0}, {size.x, size.y}));
    }
    return b;
}

GameObject* PopupCard(eng::World& w, const Palette& skin, GameObject* parent, Vec2 cardSize, const std::string& title) {
    GameObject* card = Rect(w, "Card", parent, {0.5f, 0.5f}, {0, 0}, cardSize);
    card->AddComponent<eng::LayerGroup>();  // grows in as one
    Panel(card, skin.panel, 56);
    // Hangs from the card's top edge: centred 90 down and 130 high, it covers 25 to 155 below the
    // edge, with 40 free at each side.
    GameObject* band = Rect(w, "TitleBand", card, {0.5f, 1}, {0, -90}, {cardSize.x - 80, 130});
    Panel(band, skin.background, 44)->raycastTarget = false;
    // The box stops 100 short of the card's side, just clear of the close button, whose inner side
    // is 95 from it.
    auto* titleText = Label(band, "Title", title, 72, skin.accent, {0, 0}, {cardSize.x - 200, 120});
    titleText->shadow = Color(0, 0, 0, 0.35f);
    titleText->display = true;
    return card;
}

// Returns the card, not the popup; callers reach the root through card->parent() and put their own
// components there. The root fills the screen with the dimming, and the card is its child.
GameObject* PopupFrame(PanelContext& ctx, const std::string& name, Vec2 cardSize, const std::string& title) {
    eng::World& w = ctx.world;
    GameObject* root = Stretched(w, name, ctx.canvas);
    auto* dim = root->AddComponent<eng::Image>();
    dim->color = Color(0, 0, 0, 0.62f);
    // Its alpha fades the dimming and the card together, while the clips scale the card alone.
    auto* group = root->AddComponent<eng::CanvasGroup>();
    GameObject* card = PopupCard(w, ctx.skin, root, cardSize, title);

    auto* anim = root->AddComponent<eng::Animator>();
    eng::Ref<eng::CanvasGroup> g = group;
    eng::ObjRef cardRef = card;
    // Fades in while the card grows from 0.86 to 1. Halfway, at 0.09 seconds, k is 0.75, so alpha
    // is 0.75 and the scale 0.965.
    anim->AddState("Open", eng::AnimClip{kOpenSeconds, false,
                                         [g, cardRef](GameObject& o, float t) {
                                             float k = EaseOut(std::min(t / kOpenSeconds, 1.0f));
                                             if (g) g->alpha = k;
                                             // The motion preference weighs the growth but not the
                                             // fade: at 0 the card keeps its full size and just
                                             // fades in.
                                             float s = 1 - 0.14f * (1 - k) * eng::MotionPreference::Amount(o.world());
                                             if (cardRef) cardRef->SetLocalScale({s, s, 1});
                                         },
                                         ""});
    // The length comes from PanelManager, and the clip divides by the same constant, so changing
    // it there keeps the fade and the clip in step.
    anim->AddState("Close", eng::AnimClip{static_cast<float>(PanelManager::kCloseSeconds), false,
                                          [g, cardRef](GameObject&, float t) {
                                              float k =
                                                  std::min(t / static_cast<float>(PanelManager::kCloseSeconds), 1.0f);
                                              if (g) g->alpha = 1 - k;
                                              float s = 1 - 0.1f * k;
                                              if (cardRef) cardRef->SetLocalScale({s, s, 1});
                                          },
                                          ""});
    // Only closing needs a trigger; Open is the default state and so runs without one.
    anim->AddTransition(OnTrigger("Close", "Close"));
    anim->SetDefaultState("Open");
    // Also the mark by which CloseWhenOnTop tells a popup from the canvas's other children. A
    // popup without it would not hide the close button of one beneath it.
    root->AddComponent<PopupAnimation>();
    // Done last, once the frame is complete. Callers go on adding their parts to the hidden root.
    root->SetActive(false);
    return card;
}

namespace {
// One close control on screen, the topmost popup's: a popup's own hides while another
// popup is open above it (the settings over the pause popup), and is back when it goes.
class CloseWhenOnTop : public eng::Component {
public:
    // The button to show or hide. This component sits on the popup's root and not on the button,
    // so it is not switched off along with it.
    eng::GameObject* close = nullptr;
    // The same check runs from three hooks, so the button is already right when the popup appears.
    // Running it again is harmless, because it changes something only when the state is wrong.
    void OnEnable() override { Update(); }
    void OnDrawAhead() override { Update(); }
    void Update() override {
        GameObject* root = &gameObject();
        if (!close || !root->parent()) return;
        bool above = false, covered = false;
        // Siblings come in drawing order, so those after this root lie above it and those before
        // it are passed over. The pause popup is created after the shop, so an open pause hides
        // the shop's close button, never the other way round.
        for (GameObject* c : root->parent()->children()) {
            if (c == root) {
                above = true;
                continue;
            }
            // Only an active popup counts; screens and the purchase toast have no PopupAnimation
            // and leave the button alone.
            if (above && c->activeSelf() && c->GetComponent<PopupAnimation>()) {
                covered = true;
                break;
            }
        }
        // True when the button shows though covered, or is hidden though on top. Otherwise
        // SetActive is not called, which matters in a check run every frame.
        if (close->activeSelf() == covered) close->SetActive(!covered);
    }
};
}  // namespace

eng::Button* CloseCorner(PanelContext& ctx, GameObject* card, std::function<void()> onClick) {
    // The corner is worked out from the card's own size; a card without a RectTransform is taken
    // as 800 by 800.
    auto* rt = card->GetComponent<eng::RectTransform>();
    Vec2 size = rt ? rt->sizeDelta : Vec2{800, 800};
    // The centre is 40 inside both edges and the radius 55, so the button sticks out 15 past the
    // corner's sides. On the 860 by 1040 pause card it sits at (390, 480).
    eng::Button* b = MakeButton(ctx.world, "CloseButton", card, {0.5f, 0.5f}, {size.x * 0.5f - 40, size.y * 0.5f - 40},
                                {110, 110}, ctx.skin.tile[2], "close", "", InkOn(ctx.skin.tile[2]), std::move(onClick));
    // The watcher goes on the popup's root because it compares the root with its siblings on the
    // canvas.
    if (GameObject* root = card->parent()) root->AddComponent<CloseWhenOnTop>()->close = &b->gameObject();
    return b;
}

}  // namespace ui

namespace {

// The icon and the text box are placed from half this width, so they move along when it changes.
constexpr float kPillWidth = 340;

// Hands the balance text and the coin's object back through the last two parameters. text must
// point somewhere, while icon may be null, as the home screen passes it.
eng::GameObject* Pill(PanelContext& ctx, GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos,
                      std::function<void()> onClick, eng::Text** text, GameObject** icon) {
    eng::World& w = ctx.world;
    // Icon, balance and "+" side by side; the balance has the room between them, and
    // shrinks or shortens to stay in it (999,999,999 reads "999M").
    GameObject* o = ui::Rect(w, name, parent, anchor, pos, {kPillWidth, 100});
    ui::Panel(o, ctx.skin.button, 50);
    o->AddComponent<eng::Button>()->onClick = std::move(onClick);
    auto* ic = ui::Icon(o, "coin", {-kPillWidth * 0.5f + 56, 0}, 80, Color(1, 1, 1, 1));
    ic->gameObject().SetName("CoinIcon");
    if (icon) *icon = &ic->gameObject();
    // From the icon's right edge to the "+"'s left, less a gap each side.
    const float textLeft = -kPillWidth * 0.5f + 96 + 10, textRight = kPillWidth * 0.5f - 76 - 10;
    *text = ui::Label(o, "CoinText", "", CoinManager::kTextSize, ctx.skin.buttonText,
                      {(textLeft + textRight) * 0.5f, 0}, {textRight - textLeft, 80});
    // Centred 44 inside the right end and 64 wide, so its left side is 76 in; that is the 76 used
    // in textRight, and the two must change together. At width 340 the balance gets -64 to 84, a
    // box 148 wide centred at 10.
    GameObject* plus = ui::Rect(w, "Plus", o, {1, 0.5f}, {-44, 0}, {64, 64});
    ui::Picture(plus, eng::Shape::Circle, ctx.skin.accent);
    ui::Icon(plus, "plus", {0, 0}, 40, InkOn(ctx.skin.accent))->gameObject().AddComponent<InkOnFill>();
    return o;
}

// The HUD: pause and skin on the left, the score in the middle, coins on the right; the
// footer is where the power-up buttons go.
GameObject* BuildHud(PanelContext& ctx, CoinManager* coins) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* hud = ui::Stretched(w, "HudPanel", ctx.canvas);
    // The buttons below capture this pointer directly. That holds because the component sits on
    // the panel that contains them.
    auto* hudc = hud->AddComponent<HUD>();
    auto* layout = hud->AddComponent<HUDLayout>();

    // Anchored to the top edge, so it stays there on screens of any height.
    GameObject* header = ui::Rect(w, "Header", hud, {0.5f, 1}, {0, 0}, {1080, 230});
    // With the pivot at its own top middle, position {0, 0} puts the header's upper edge on the
    // screen's, and it hangs 230 down from there.
    header->GetComponent<eng::RectTransform>()->pivot = {0.5f, 1};
    // Anchored to the bottom edge, the footer's centre stays 414 above it on a screen of any
    // height.
    GameObject* footer = ui::Rect(w, "Footer", hud, {0.5f, 0}, {0, 414}, {1080, 200});
    layout->header = header->GetComponent<eng::RectTransform>();
    layout->footer = footer->GetComponent<eng::RectTransform>();

    Color chip = skin.button;
    ui::MakeButton(w, names::kPauseButton, header, {0, 0.5f}, {100, 0}, {120, 120}, chip, "pause", "", skin.buttonText,
                   [hudc] { hudc->OnClickPauseButton(); });
    ui::MakeButton(w, "ChangeSkinButton", header, {0, 0.5f}, {240, 0}, {120, 120}, chip, "skin", "", skin.buttonText,
                   [hudc] { hudc->OnClickChangeSkinButton(); });
    GameObject* scoreObj = ui::Rect(w, names::kScoreText, header, {0.5f, 0.5f}, {0, 0}, {420, 150});
    auto* st = scoreObj->AddComponent<eng::Text>();
    st->text.assign(1, '0');
    st->fontSize = 110;
    st->color = skin.hud;
    st->shadow = Color(0, 0, 0, 0.3f);
    st->display = true;
    // ctx.score must be set before the HUD is built, as the score manager is handed its text here.
    ctx.score->scoreText = st;
    eng::Text* coinText = nullptr;
    GameObject* coinIcon = nullptr;
    Pill(
        ctx, header, names::kHudCoinButton, {1, 0.5f}, {-200, 0}, [hudc] { hudc->OnClickCoinButton(); }, &coinText,
        &coinIcon);
    // Joins the list of texts that show the balance; BuildHome adds its own to the same list.
    coins->coinTexts.push_back(coinText);
    coins->hexCoinImage = coinIcon;
    hud->SetActive(false);
    return hud;
}

// The home screen: title, best score, play, the coin shop, the video, remove ads and the
// starter-pack offer. It covers the board.
GameObject* BuildHome(PanelContext& ctx, CoinManager* coins) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* home = ui::Stretched(w, "HomePanel", ctx.canvas);
    home->AddComponent<eng::Image>()->color = skin.background;
    auto* hm = home->AddComponent<HomeManager>();
    hm->coinManager = coins;

    eng::Text* coinText = nullptr;
    Pill(
        ctx, home, "HomeCoinButton", {1, 1}, {-200, -110}, [hm] { hm->OnClickCoinButton(); }, &coinText, nullptr);
    coins->coinTexts.push_back(coinText);
    hm->coin = coinText;

    // The column keeps the reference height, centred: a long screen gets even margins.
    GameObject* column = ui::Rect(w, "HomeColumn", home, {0.5f, 0.5f}, {0, 0}, {0, 1920});
    // Replaces the single anchor point set by Rect: the column now stretches across the screen, so
    // its width of 0 means no difference from the parent's, while 1920 stays its real height.
    column->GetComponent<eng::RectTransform>()->SetAnchors({0, 0.5f}, {1, 0.5f});
    column->AddComponent<eng::VerticalLayout>();
    column->AddComponent<HomeLayoutGroup>();
    // Rows stack in the order they are made, so moving a call moves that row on the screen. The
    // heights add up to 1710, which leaves 210 of the column's 1920 unused.
    auto row = [&](const std::string& name, float height) {
        GameObject* r = w.CreateObject(name, column);
        auto* rt = r->AddComponent<eng::RectTransform>();
        rt->sizeDelta = {0, height};
        return r;
    };
    row("TopSpace", 330);

    // The title: three tiles of the skin, merging, over the name.
    GameObject* title = row("Title", 470);
    // The steps of 143 across and 83 up are three quarters of a tile's width (190) and half its
    // height (165), rounded up, so the three hexagons meet along their sides. Change the tile size
    // and these must follow.
    const Vec2 tiles[3] = {{-143, 150}, {0, 233}, {143, 150}};
    for (int i = 0; i < 3; ++i) {
        GameObject* t = ui::Rect(w, "TitleTile", title, {0.5f, 0.5f}, tiles[i], {190, 165});
        // The colour for number n is at index n - 1: the first tile shows 2 in colour 1, the last
        // shows 4 in colour 3.
        ui::Picture(t, eng::Shape::Hexagon, skin.tile[static_cast<size_t>(i + 1)]);
        auto* n = ui::Label(t, "Number", std::to_string(i + 2), 84, skin.tileText[static_cast<size_t>(i + 1)], {0, 0},
                            {160, 120});
        n->shadow = Color(0, 0, 0, 0.18f);
    }
    auto* name = ui::Label(title, "Name", "AMBREL", 170, skin.hud, {0, -60}, {1000, 200});
    name->shadow = Color(0, 0, 0, 0.4f);
    name->shadowOffset = {6, -6};
    name->display = true;
    ui::Label(title, "Tagline", "merge the numbers, keep the board clear", 40, skin.hud.WithAlpha(0.8f), {0, -180},
              {1000, 70});

    GameObject* best = row("Best", 120);
    hm->bestScoreText = ui::Label(best, "BestScoreText", "Best score: 0", 64, skin.accent, {0, 0}, {1000, 100});
    hm->bestScoreText->display = true;

    row("Space", 90);
    GameObject* playRow = row("PlayRow", 230);
    ui::MakeButton(w, "PlayButton", playRow, {0.5f, 0.5f}, {0, 0}, {620, 210}, skin.accent, "play", "PLAY",
                   InkOn(skin.accent), [hm] { hm->OnClickPlayButton(); });

    row("DailySpace", 30);
    GameObject* dailyRow = row("DailyRow", 150);
    // Copied so the click handlers capture the pointer itself. They outlive this call, so they
    // must not hold on to ctx.
    PanelManager* panels = ctx.panels;
    // Two 300-wide buttons centred at -160 and 160 leave a gap of 20 between them.
    ui::MakeButton(w, "DailyButton", dailyRow, {0.5f, 0.5f}, {-160, 0}, {300, 140}, skin.button, "", "Daily",
                   skin.buttonText, [panels] { panels->ShowDailyPanel(); });
    ui::MakeButton(w, "StatisticsButton", dailyRow, {0.5f, 0.5f}, {160, 0}, {300, 140}, skin.button, "", "Stats",
                   skin.buttonText, [panels] { panels->ShowStatisticsPanel(); });

    row("Space2", 60);
    GameObject* extras = row("Extras", 230);
    Color chip = skin.button;
    auto* rv = ui::MakeButton(w, names::kCoinVideoButton, extras, {0.5f, 0.5f}, {-135, 0}, {220, 220}, chip,
                              "video_mono", "", skin.buttonText, [hm] { hm->OnClickGetCoinRVButton(); });
    // Icon and reward both well inside the round chip.
    ui::Label(&rv->gameObject(), "Reward", "+25", 44, skin.accent, {0, -60}, {160, 56});
    // Child 0 is the icon, since MakeButton made it before the reward label was added. Raised by
    // 22, the 96-high icon ends at -26, just above the label's top at -32.
    rv->gameObject().GetChild(0)->GetComponent<eng::RectTransform>()->anchoredPosition = {0, 22};
    hm->coinRVButton = rv;
    auto* ads = ui::MakeButton(w, names::kRemoveAdsButton, extras, {0.5f, 0.5f}, {135, 0}, {220, 220}, chip, "noads",
                               "", skin.buttonText, [hm] { hm->OnClickRemoveAds(); });
    // Said under the icon, as the video says what it pays.
    ui::Label(&ads->gameObject(), "Caption", "No ads", 40, skin.buttonText, {0, -80}, {200, 60});
    // As with the video, child 0 is the icon; at 16 its lower edge is -32, clear of the caption
    // that starts at -50.
    ads->gameObject().GetChild(0)->GetComponent<eng::RectTransform>()->anchoredPosition = {0, 16};
    PanelManager* pm = ctx.panels;
    // A child of the panel and not of the column, so it keeps to the screen's top left corner
    // while the column stays centred.
    ui::MakeButton(w, "SettingsButton", home, {0, 1}, {110, -110}, {130, 130}, chip, "settings", "", skin.buttonText,
                   [pm] { pm->ShowSettingsPanel(); });
    // The offer's button waits below the settings while the offer runs.
    // Far enough in that the countdown under it keeps a margin from the screen's edge.
    auto* pack = ui::MakeButton(w, names::kStarterPackButton, home, {0, 1}, {150, -300}, {170, 170}, chip, "gift", "",
                                Color(1, 1, 1, 1), [hm] { hm->OnClickStarterPack(); });
    GameObject* packObj = &pack->gameObject();
    // The one bounce after the first close of the offer ("zoom").
    auto* zoom = packObj->AddComponent<eng::Animator>();
    zoom->AddState("Idle", eng::AnimClip{0.1f, false, [](GameObject& g, float) { g.SetLocalScale({1, 1, 1}); }, ""});
    // One full sine wave in 0.9 seconds: 1.12 at 0.225, back to 1 at 0.45, 0.88 at 0.675. It ends
    // at the scale it began with, so there is no jump. A motion preference of 0 keeps the scale at
    // 1.
    zoom->AddState("Zoom", eng::AnimClip{0.9f, true,
                                         [](GameObject& g, float t) {
                                             float s = 1 + 0.12f * std::sin(t / 0.9f * 6.2831853f) *
                                                               eng::MotionPreference::Amount(g.world());
                                             g.SetLocalScale({s, s, 1});
                                         },
                                         ""});
    // Filled in by hand because it waits for the flag "zoom", whereas OnTrigger makes transitions
    // that wait for a trigger.
    eng::Animator::Transition toZoom;
    toZoom.to = "Zoom";
    toZoom.flag = "zoom";
    zoom->AddTransition(toZoom);
    zoom->SetDefaultState("Idle");
    packObj->SetActive(false);
    // BuildEconomy later finds the button through this field and hangs the offer's countdown under
    // it.
    hm->starterPackButton = packObj;
    return home;
}

// The game-over screen: the score counted up, the best score, the revive offer with its
// countdown ring, retry, and the row of remove ads, leaderboard, share and rate.
GameObject* BuildGameOver(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* over = ui::Stretched(w, "GameOverPanel", ctx.canvas);
    // The skin's background at 95 percent, so the board still shows faintly behind the result.
    over->AddComponent<eng::Image>()->color = Color(skin.background.r, skin.background.g, skin.background.b, 0.95f);
    auto* gom = over->AddComponent<GameOverManager>();
    auto* gol = over->AddComponent<GameOverLayout>();
    gom->coinManager = ctx.coins;

    auto* head = ui::Label(over, "GameOverTitle", "GAME OVER", 110, skin.hud, {0, 640}, {1000, 150});
    head->shadow = Color(0, 0, 0, 0.35f);
    head->display = true;
    gom->scoreText = ui::Label(over, names::kGameOverScore, "0", 190, skin.accent, {0, 450}, {1000, 220});
    gom->scoreText->shadow = Color(0, 0, 0, 0.35f);
    gom->scoreText->display = true;
    gom->bestScoreText = ui::Label(over, names::kGameOverBestScore, "Best Score 0", 60, skin.hud, {0, 300}, {1000, 90});
    gom->bestScoreText->display = true;
    // A new best: a badge pops under the best score once the score has counted up (where
    // the revive offer asks, so only once it is answered).
    GameObject* badge = ui::Rect(w, "NewBestBadge", over, {0.5f, 0.5f}, {0, 205}, {320, 70});
    // Half of the badge's height of 70, which makes the ends fully round.
    ui::Picture(badge, eng::Shape::RoundRect, skin.accent)->corner = 35;
    auto* newBest = ui::Label(badge, "Text", "New best!", 48, InkOn(skin.accent), {0, 0}, {300, 64});
    newBest->shadow = Color(0, 0, 0, 0);
    newBest->gameObject().AddComponent<InkOnFill>();
    // Pop is the default state, so activating the badge is enough and no trigger is needed.
    auto* pop = badge->AddComponent<eng::Animator>();
    pop->AddState("Pop", eng::AnimClip{0.35f, false,
                                       [](GameObject& g, float t) {
                                           // Grows past its size and settles, rather than just appearing.
                                           float k = std::min(t / 0.35f, 1.0f);
                                           // Rises to 1.25 in the first 60 percent, then eases
                                           // back to 1: k = 0.3 gives 0.625, 0.6 gives 1.25, 0.8
                                           // gives 1.125. Both halves meet at 1.25, so there is no
                                           // jump.
                                           float s = k < 0.6f ? 1.25f * k / 0.6f : 1.25f - 0.25f * (k - 0.6f) / 0.4f;
                                           // Pulls the scale toward 1 by the motion preference; at
                                           // 0 the badge simply appears at full size.
                                           s = 1 + (s - 1) * eng::MotionPreference::Amount(g.world());
                                           g.SetLocalScale({s, s, 1});
                                       },
                                       ""});
    pop->SetDefaultState("Pop");
    badge->SetActive(false);
    gom->newBestBadge = badge;

    // The revive offer.
    GameObject* reviveText = ui::Rect(w, "ReviveText", over, {0.5f, 0.5f}, {0, 60}, {900, 300});
    ui::Label(reviveText, "Ask", "Keep playing?", 66, skin.hud, {0, 110}, {900, 90});
    // The ring is 190 across and the fill 170, so a rim of 10 shows around it while the fill is
    // full.
    GameObject* ring = ui::Rect(w, "Countdown", reviveText, {0.5f, 0.5f}, {0, -60}, {190, 190});
    ui::Picture(ring, eng::Shape::Circle, skin.cell);
    GameObject* fill = ui::Rect(w, "CountdownFill", ring, {0.5f, 0.5f}, {0, 0}, {170, 170});
    ui::Picture(fill, eng::Shape::Circle, skin.tile[2]);
    // A child of the fill, so the number shrinks together with it as the time runs out.
    auto* count = ui::Label(fill, "CountdownNumber", "5", 96, InkOn(skin.tile[2]), {0, 0}, {170, 130});
    count->gameObject().AddComponent<InkOnFill>();
    // Holds the question and the ring as one object, so the manager can show or hide both at once.
    gom->reviveText = reviveText;
    auto* revive = ui::MakeButton(w, "ReviveButton", over, {0.5f, 0.5f}, {0, -230}, {620, 190}, skin.accent,
                                  "video_mono", "Revive", InkOn(skin.accent), [gom] { gom->OnClickReviveButton(); });
    gom->reviveButton = &revive->gameObject();
    // The fill is fully transparent, so only the words show, though the button has the full 620 by
    // 110 box.
    auto* tap =
        ui::MakeButton(w, "TapToContinueButton", over, {0.5f, 0.5f}, {0, -400}, {620, 110}, Color(0, 0, 0, 0), "",
                       "Tap to continue", skin.hud.WithAlpha(0.8f), [gom] { gom->OnClickTapToContinueButton(); });
    gom->tapToContinueButton = &tap->gameObject();
    // Covers -25 to -215 and so overlaps Revive, which covers -135 to -325; Home overlaps the tap
    // button in the same way. The two pairs must not be shown together, and that is left to the
    // manager, which gets the four objects.
    auto* retry = ui::MakeButton(w, "RetryButton", over, {0.5f, 0.5f}, {0, -120}, {620, 190}, skin.accent, "replay",
                                 "Retry", InkOn(skin.accent), [gom] { gom->OnClickRetryButton(); });
    gom->retryButton = &retry->gameObject();
    // The way home, under retry once the game has ended.
    auto* home = ui::MakeButton(w, "HomeButton", over, {0.5f, 0.5f}, {0, -310}, {620, 130}, skin.button, "home", "Home",
                                skin.buttonText, [gom] { gom->OnClickHomeButton(); });
    gom->homeButton = &home->gameObject();

    GameObject* bottom = ui::Rect(w, "BottomButtons", over, {0.5f, 0}, {0, 300}, {1000, 170});
    gol->bottomButtons = bottom->GetComponent<eng::RectTransform>();
    struct B {
        const char* name;
        const char* icon;
        void (GameOverManager::*click)();
    };
    // BuildEconomy searches the panel for the name "NoAdsButton" to give the button to the
    // purchaser, so a new name here needs the same change there.
    const B row[4] = {{"NoAdsButton", "noads", &GameOverManager::OnClickRemoveAds},
                      {"LeaderboardButton", "leaderboard", &GameOverManager::OnClickLeaderboardButton},
                      {"ShareButton", "share", &GameOverManager::OnClickShareButton},
                      {"RateButton", "rate", &GameOverManager::OnClickRateButton}};
    for (int i = 0; i < 4; ++i) {
        // Copied out of the table, because row ends with this function while the handler stays
        // with the button.
        auto click = row[i].click;
        // Centres at -330, -110, 110 and 330; buttons of 160 leave gaps of 60.
        ui::MakeButton(w, row[i].name, bottom, {0.5f, 0.5f}, {-330.0f + 220.0f * i, 0}, {160, 160}, skin.button,
                       row[i].icon, "", skin.buttonText, [gom, click] { (gom->*click)(); });
    }

    // The offer's countdown: the ring empties over five seconds, then the game ends.
    constexpr float kCountdown = 5;
    auto* anim = over->AddComponent<eng::Animator>();
    eng::ObjRef fillRef = fill;
    eng::Ref<eng::Text> countRef = count;
    // A state that moves nothing, where the animator rests until the manager sets a trigger.
    anim->AddState("Idle", eng::AnimClip{0.01f, false, nullptr, ""});
    anim->AddState("GameOverRevive", eng::AnimClip{kCountdown, false,
                                                   [fillRef, countRef](GameObject&, float t) {
                                                       // The share of time left, from 1 down to 0: at 2.5
                                                       // seconds the fill is at half size and the number
                                                       // reads 3.
                                                       float k = std::clamp(1 - t / kCountdown, 0.0f, 1.0f);
                                                       if (fillRef) fillRef->SetLocalScale({k, k, 1});
                                                       // Rounds up, so the count goes 5, 4, 3, 2, 1. The
                                                       // small subtraction keeps a rounding error from
                                                       // showing a number too high: at 4 seconds 0.9999
                                                       // rounds up to 1. The max stops the text from going
                                                       // below 0.
                                                       if (countRef)
                                                           countRef->text = std::to_string(std::max(
                                                               0, static_cast<int>(std::ceil(kCountdown - t - 1e-4f))));
                                                   },
                                                   "ReviveCountdownFinished"});
    // Also empty, but entering it takes the animator out of the countdown, so a declined offer
    // does not go on counting.
    anim->AddState("GameOver", eng::AnimClip{0.01f, false, nullptr, ""});
    anim->AddTransition(OnTrigger("GameOverRevive", "GameOverRevive"));
    anim->AddTransition(OnTrigger("GameOver", "GameOver"));
    anim->SetDefaultState("Idle");
    // The name must match the one in the countdown clip exactly; another event is ignored.
    anim->onEvent = [gom](const std::string& e) {
        if (e == "ReviveCountdownFinished") gom->OnReviveCountdownAnimationFinished();
    };
    over->SetActive(false);
    return over;
}

GameObject* BuildPause(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, names::kPausePanel, {860, 1040}, "Paused");
    GameObject* root = card->parent();
    auto* pp = root->AddComponent<PausePanel>();
    ui::CloseCorner(ctx, card, [pp] { pp->OnClickCloseButton(); });
    ui::MakeButton(w, "ResumeButton", card, {0.5f, 0.5f}, {0, 180}, {620, 190}, skin.accent, "play", "Resume",
                   InkOn(skin.accent), [pp] { pp->OnClickResumeButton(); });
    struct B {
        const char* name;
        const char* icon;
        const char* label;
        void (PausePanel::*click)();
    };
    // Each row ties a button's name, picture and caption to its handler, so a new button is one
    // more row plus the loop's count and spacing.
    const B row[3] = {{"ReplayButton", "replay", "Replay", &PausePanel::OnClickReplayButton},
                      {"HomeButton", "home", "Home", &PausePanel::OnClickHomeButton},
                      {"SettingsButton", "settings", "Settings", &PausePanel::OnClickSettingsButton}};
    for (int i = 0; i < 3; ++i) {
        auto click = row[i].click;
        // Filled with the skin's background colour, because the card behind already has the panel
        // colour. The centres are -250, 0 and 250, and the caption starts 20 below the button.
        auto* b = ui::MakeButton(w, row[i].name, card, {0.5f, 0.5f}, {-250.0f + 250.0f * i, -110}, {180, 180},
                                 skin.background, row[i].icon, "", skin.hud, [pp, click] { (pp->*click)(); });
        ui::Label(&b->gameObject(), "Caption", row[i].label, 44, skin.hud, {0, -140}, {240, 60});
    }
    PanelManager* panels = ctx.panels;
    ui::MakeButton(w, "StatisticsButton", card, {0.5f, 0.5f}, {0, -380}, {460, 110}, skin.background, "", "Statistics",
                   skin.hud, [panels] { panels->ShowStatisticsPanel(); });
    return root;
}

// Unlike the pause and warning popups it gets no close corner: the card offers only resuming or a
// new game.
GameObject* BuildWelcomeBack(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, "WelcomeBack", {860, 900}, "Welcome back!");
    GameObject* root = card->parent();
    auto* wb = root->AddComponent<WelcomeBack>();
    ui::Label(card, "Message", "Your game is just\nas you left it.", 56, skin.hud, {0, 130}, {760, 170});
    ui::MakeButton(w, "ResumeButton", card, {0.5f, 0.5f}, {0, -70}, {620, 190}, skin.accent, "play", "Resume",
                   InkOn(skin.accent), [wb] { wb->OnClickResumeButton(); });
    ui::MakeButton(w, "ReplayButton", card, {0.5f, 0.5f}, {0, -290}, {620, 150}, skin.background, "replay", "New game",
                   skin.hud, [wb] { wb->OnClickReplayButton(); });
    return root;
}

GameObject* BuildWarning(PanelContext& ctx) {
    eng::World& w = ctx.world;
    const Palette& skin = ctx.skin;
    GameObject* card = ui::PopupFrame(ctx, "WarningPanel", {820, 820}, "Oops");
    GameObject* root = card->parent();
    auto* wp = root->AddComponent<WarningPanel>();
    ui::CloseCorner(ctx, card, [wp] { wp->OnClickCloseButton(); });
    // The panel keeps both the icon and the text, so the message here is just the one it starts
    // with. The icon is renamed, as Icon calls each picture by the same name.
    wp->unhappyIcon = &ui::Icon(card, "unhappy", {0, 150}, 170, skin.hud)->gameObject();
    wp->unhappyIcon->SetName("UnhappyIcon");
    wp->warningText = ui::Label(card, "WarningText", "No Internet\nConnection", 64, skin.hud, {0, -60}, {740, 190});
    // OK runs the same handler as the close corner, so both ways out behave alike.
    ui::MakeButton(w, "OkButton", card, {0.5f, 0.5f}, {0, -270}, {460, 160}, skin.accent, "check", "OK",
                   InkOn(skin.accent), [wp] { wp->OnClickCloseButton(); });
    return root;
}

}  // namespace

// Needs ctx.canvas, ctx.panels, ctx.game and ctx.score to be set. It returns the coin counter it
// also leaves in ctx.coins, and BuildEconomy must run after it, since that looks up the panels
// stored here.
CoinManager* BuildPanels(PanelContext& ctx) {
    eng::World& w = ctx.world;
    PanelManager* pm = ctx.panels;

    // The coin counter: both screens' coin texts and the HUD's coin, where flying coins go.
    GameObject* coinObj = w.CreateObject(names::kCoin, ctx.canvas);
    auto* coins = coinObj->AddComponent<CoinManager>();
    coinObj->AddComponent<eng::AudioSource>()->clip = eng::AudioClip{"coin"};
    // Has to come before the builders below: the game-over screen, shop, starter pack and daily
    // bonus copy this pointer while they are built.
    ctx.coins = coins;
    ctx.game->coinManager = coins;

    pm->hudPanel = BuildHud(ctx, coins);
    // Must be stored before BuildStarterPackPanel runs, which takes the HomeManager from this
    // field.
    pm->homePanel = BuildHome(ctx, coins);
    pm->gameOverPanel = BuildGameOver(ctx);
    // Popups in drawing order, the warning on top of everything.
    pm->shopPanel = BuildShopPanel(ctx);
    pm->pausePanel = BuildPause(ctx);
    pm->settingsPanel = BuildSettingsPanel(ctx);
    pm->welcomeBack = BuildWelcomeBack(ctx);
    pm->starterPackPanel = BuildStarterPackPanel(ctx);
    pm->dailyBonusPanel = BuildDailyBonusPanel(ctx);
    // The daily challenge lives on the canvas beside the game manager.
    auto* daily = ctx.canvas->AddComponent<DailyChallenge>();
    daily->game = ctx.game;
    daily->showPanel = [pm] { pm->ShowDailyPanel(); };
    // Called once the game and the callback are set, so that it starts with both in place.
    daily->Connect();
    pm->dailyPanel = BuildDailyPanel(ctx, daily);
    auto* statistics = ctx.canvas->AddComponent<Statistics>();
    statistics->game = ctx.game;
    // Looked up on the canvas, so the combo component must have been added there before the panels
    // are built.
    statistics->combo = ctx.canvas->GetComponent<ComboMananger>();
    statistics->Connect();
    pm->statisticsPanel = BuildStatisticsPanel(ctx);
    pm->warningPanel = BuildWarning(ctx);
    pm->consentPanel = BuildConsentPanel(ctx);
    return coins;
}

}  // namespace ambrel
