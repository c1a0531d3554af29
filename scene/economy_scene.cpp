// The economy's popups (coin shop, daily bonus, starter pack), the purchaser and the
// daily-bonus dates on the canvas, and the offers' hooks on the home screen.
#include "scene/economy_scene.h"

#include <cstdio>
#include <string>

#include "board/launch_state.h"
#include "board/scene_names.h"
#include "economy/daily_bonus.h"
#include "economy/purchase_toast.h"
#include "economy/purchaser.h"
#include "economy/shop.h"
#include "economy/starter_pack.h"
#include "engine/world.h"
#include "scene/art.h"
#include "scene/panels.h"
#include "screens/home_manager.h"
#include "screens/panel_manager.h"
#include "session/game_over_manager.h"

namespace ambrel {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

// Handed to the coin and gift icons in place of a skin colour, so they look the same whichever
// skin the popup is built with.
const Color kWhite = Color::Hex(0xFFFFFF);

// Writes a dollar price with two decimals: 0.99 gives "$0.99". snprintf never writes past the 16
// bytes, so an overlong number is cut short rather than overrunning the buffer.
std::string Price(float price) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%.2f", static_cast<double>(price));
    return buf;
}

// A fan of coins: more of them for the bigger packs.
void CoinFan(GameObject* parent, int count, Vec2 at, float size) {
    // Less than a coin's width, so neighbours overlap: at size 88 the step is 24.64.
    float step = size * 0.28f;
    // Steps back half the spread so the fan stays centred on at.x. Three coins of size 88 stand at
    // -24.64, 0 and 24.64; a single coin stands at 0.
    float left = at.x - step * (count - 1) * 0.5f;
    for (int i = 0; i < count; ++i) {
        // Raises the middle coin. With an even count, integer division picks the one right of the
        // middle (index 2 of 4), and a lone coin is raised too.
        float lift = (i == count / 2) ? 14.0f : 0.0f;
        ui::Icon(parent, "coin", {left + step * i, at.y + lift}, size, kWhite);
    }
}

// One tile of the shop: the coins, the amount, and what it costs on a pill below.
eng::Button* ShopTile(PanelContext& ctx, GameObject* card, const std::string& name, Vec2 pos, int coinsShown,
                      int amount, const std::string& cost, const std::string& costIcon, std::function<void()> onClick) {
    eng::World& w = ctx.world;
    GameObject* tile = ui::Rect(w, name, card, {0.5f, 0.5f}, pos, {400, 290});
    ui::Panel(tile, ctx.skin.background, 40);
    // The button sits on the tile itself, so the whole 400 by 290 area takes the tap, not just the
    // price pill.
    auto* b = tile->AddComponent<eng::Button>();
    b->onClick = std::move(onClick);
    // Coins, amount and price with room between them, the price clear of the tile's edge.
    CoinFan(tile, coinsShown, {0, 76}, 88);
    auto* amountText = ui::Label(tile, "Amount", std::to_string(amount), 60, ctx.skin.accent, {0, 0}, {380, 70});
    amountText->shadow = Color(0, 0, 0, 0.35f);
    GameObject* pill = ui::Rect(w, "Price", tile, {0.5f, 0.5f}, {0, -92}, {300, 76});
    ui::Panel(pill, ctx.skin.accent, 38)->raycastTarget = false;
    const Color ink = InkOn(ctx.skin.accent);
    // An empty costIcon means a money price, centred over the full pill. With an icon, the text
    // moves right by 24 and gets a narrower box to leave it room.
    if (costIcon.empty()) {
        ui::Label(pill, "PriceText", cost, 46, ink, {0, 0}, {300, 76})->gameObject().AddComponent<InkOnFill>();
    } else {
        ui::Icon(pill, costIcon, {-70, 0}, 52, ink)->gameObject().AddComponent<InkOnFill>();
        ui::Label(pill, "PriceText", cost, 44, ink, {24, 0}, {200, 76})->gameObject().AddComponent<InkOnFill>();
    }
    return b;
}

}  // namespace

// Returns the popup's root, which PopupFrame leaves hidden. Expects ctx.coins to be set already;
// BuildPanels does that before it builds any panel.
eng::GameObject* BuildShopPanel(PanelContext& ctx) {
    GameObject* card = ui::PopupFrame(ctx, names::kShopPanel, {940, 1160}, "Coin Shop");
    GameObject* root = card->parent();
    auto* shop = root->AddComponent<Shop>();
    shop->coinManager = ctx.coins;
    eng::Ref<Shop> s = shop;
    // Turns a Shop method into a plain callback. The reference is tested at the moment of the
    // click, so a click with no shop left does nothing.
    auto call = [s](void (Shop::*fn)()) {
        return [s, fn] {
            if (s) (s.get()->*fn)();
        };
    };
    // Two columns by three rows, filled by slot: slot % 2 picks the column and slot / 2 the row.
    const float xs[2] = {-215, 215};
    const float ys[3] = {235, -75, -385};  // equal margins under the title and above the edge
    shop->coinPack0Button = ShopTile(ctx, card, names::CoinPackButton(0), {xs[0], ys[0]}, 1, Shop::VideoCoins, "Free",
                                     "video_mono", call(&Shop::OnClickCoinPack0));
    // This list and ids below run in parallel: the same index picks a tile's price and its click
    // handler. Reorder one without the other and a tile shows one pack's price while it runs
    // another's handler.
    void (Shop::*packs[5])() = {&Shop::OnClickCoinPack1, &Shop::OnClickCoinPack2, &Shop::OnClickCoinPack3,
                                &Shop::OnClickCoinPack4, &Shop::OnClickCoinPack5};
    const char* ids[5] = {Purchaser::productIDCoinPack1, Purchaser::productIDCoinPack2, Purchaser::productIDCoinPack3,
                          Purchaser::productIDCoinPack4, Purchaser::productIDCoinPack5};
    for (int i = 0; i < 5; ++i) {
        // Each id above must have an entry in the purchaser's table, since the amount and price
        // are read from it at once.
        const IAPItem* item = Purchaser::Item(ids[i]);
        // Slot 0 is the free video tile, so paid packs start at 1. For i = 2 the slot is 3: column
        // 1, row 1, at (215, -75), with three coins in its fan.
        int slot = i + 1;
        ShopTile(ctx, card, names::CoinPackButton(slot), {xs[slot % 2], ys[slot / 2]}, i + 1, item->amount,
                 Price(item->price), "", call(packs[i]));
    }
    ui::CloseCorner(ctx, card, call(&Shop::OnClickCloseButton));
    return root;
}

eng::GameObject* BuildDailyBonusPanel(PanelContext& ctx) {
    eng::World& w = ctx.world;
    GameObject* card = ui::PopupFrame(ctx, names::kDailyBonusPanel, {820, 1000}, "Daily Bonus");
    GameObject* root = card->parent();
    auto* bonus = root->AddComponent<DailyBonusManager>();
    bonus->coinManager = ctx.coins;
    eng::Ref<DailyBonusManager> b = bonus;

    // The two pictures; showing the popup turns on today's.
    // The glow rings the prize's picture; the amount stands clear below it.
    GameObject* glow = ui::Rect(w, "Glow", card, {0.5f, 0.5f}, {0, 180}, {300, 300});
    // Created before the prize pictures so that it is drawn behind them.
    ui::Picture(glow, eng::Shape::Circle, Color(ctx.skin.accent.r, ctx.skin.accent.g, ctx.skin.accent.b, 0.18f));
    // Shares its place and size with UndoBonus below, so just one of the two may be visible at a
    // time. The icon's centre, 150 + 30, falls on the glow's 180, and the amount's box begins at
    // 30, exactly where the glow ends.
    GameObject* coinBonus = ui::Rect(w, "CoinBonus", card, {0.5f, 0.5f}, {0, 150}, {360, 360});
    ui::Icon(coinBonus, "coin", {0, 30}, 220, kWhite);
    ui::Label(coinBonus, "Amount", "+" + std::to_string(DailyBonusManager::DefaultCoinBonus), 84, ctx.skin.accent,
              {0, -170}, {360, 100})
        ->shadow = Color(0, 0, 0, 0.35f);
    coinBonus->SetActive(false);
    GameObject* undoBonus = ui::Rect(w, "UndoBonus", card, {0.5f, 0.5f}, {0, 150}, {360, 360});
    ui::Icon(undoBonus, "undo", {0, 30}, 200, ctx.skin.hud);
    ui::Label(undoBonus, "Amount", "+" + std::to_string(DailyBonusManager::DefaultUndoBonus), 84, ctx.skin.accent,
              {0, -170}, {360, 100})
        ->shadow = Color(0, 0, 0, 0.35f);
    undoBonus->SetActive(false);
    bonus->coinBonus = coinBonus;
    bonus->undoBonus = undoBonus;

    ui::MakeButton(w, names::kCollectButton, card, {0.5f, 0.5f}, {0, -175}, {540, 140}, ctx.skin.accent, "check",
                   "Collect", InkOn(ctx.skin.accent), [b] {
                       if (b) b->OnClickCollectButton();
                   });
    // The manager keeps this button, unlike Collect, which is wired up and left alone. Its fill is
    // a tile colour, which sets it apart from the accent of Collect.
    bonus->doubleRVButton = ui::MakeButton(w, names::kDoubleButton, card, {0.5f, 0.5f}, {0, -345}, {540, 140},
                                           ctx.skin.tile[3], "video_mono", "x2", InkOn(ctx.skin.tile[3]), [b] {
                                               if (b) b->OnClickDoubleButton();
                                           });
    ui::CloseCorner(ctx, card, [b] {
        if (b) b->OnClickCloseButton();
    });
    return root;
}

eng::GameObject* BuildStarterPackPanel(PanelContext& ctx) {
    eng::World& w = ctx.world;
    GameObject* card = ui::PopupFrame(ctx, names::kStarterPackPanel, {860, 1100}, "Starter Pack");
    GameObject* root = card->parent();
    auto* pack = root->AddComponent<StarterPackManager>();
    pack->coinManager = ctx.coins;
    // The home panel has to be built before this popup, as its HomeManager is looked up here once
    // and not again later.
    if (ctx.panels && ctx.panels->homePanel) pack->homeManager = ctx.panels->homePanel->GetComponent<HomeManager>();
    eng::Ref<StarterPackManager> p = pack;

    ui::Icon(card, "gift", {0, 300}, 170, kWhite);
    // One entry supplies both the coin amount in the contents and the price on the button, so the
    // two cannot disagree.
    const IAPItem* item = Purchaser::Item(Purchaser::productIDStarterPack);
    GameObject* contents = ui::Rect(w, "Contents", card, {0.5f, 0.5f}, {0, 90}, {740, 200});
    ui::Panel(contents, ctx.skin.background, 40)->raycastTarget = false;
    ui::Icon(contents, "coin", {-275, 0}, 120, kWhite);
    ui::Label(contents, "Coins", std::to_string(item->amount), 72, ctx.skin.accent, {-110, 0}, {200, 100});
    ui::Icon(contents, "undo", {110, 0}, 110, ctx.skin.hud);
    ui::Label(contents, "Undo", "x" + std::to_string(Purchaser::StarterPackUndo), 72, ctx.skin.accent, {240, 0},
              {200, 100});

    ui::Label(card, "EndsIn", "Offer ends in", 44, ctx.skin.hud, {0, -70}, {700, 60});
    auto* timer = ui::Label(card, "Timer", "", 64, ctx.skin.accent, {0, -140}, {700, 80});
    // Has no size and no picture; it is there just to carry the Countdown, which is given the text
    // above to write to.
    GameObject* clock = ui::Rect(w, "Countdown", card, {0.5f, 0.5f}, {0, 0}, {0, 0});
    clock->AddComponent<Countdown>()->timer = timer;

    // With an empty icon MakeButton takes its label-only path and centres the price.
    ui::MakeButton(w, "PurchaseButton", card, {0.5f, 0.5f}, {0, -340}, {540, 150}, ctx.skin.accent, "",
                   Price(item->price), InkOn(ctx.skin.accent), [p] {
                       if (p) p->OnClickPurchaseButton();
                   });
    ui::CloseCorner(ctx, card, [p] {
        if (p) p->OnClickCloseButton();
    });
    return root;
}

void BuildEconomy(PanelContext& ctx) {
    eng::World& w = ctx.world;
    GameObject* canvas = ctx.canvas;
    // Lives on the canvas rather than in a popup, so it does not depend on which popup is open.
    auto* purchaser = canvas->AddComponent<Purchaser>();
    purchaser->coinManager = ctx.coins;
    canvas->AddComponent<DailyDate>();

    // May stay null when there is no home panel. The purchaser is told either way, and the home
    // hooks further down are then skipped.
    HomeManager* home =
        ctx.panels && ctx.panels->homePanel ? ctx.panels->homePanel->GetComponent<HomeManager>() : nullptr;
    purchaser->homeManager = home;
    if (GameObject* b = w.Find(names::kRemoveAdsButton)) purchaser->removeAdsButtons.push_back(b);
    // Looks at each direct child of the game-over panel and then inside it. BuildGameOver puts the
    // button in the BottomButtons row, so it is the inner search that finds it.
    if (ctx.panels && ctx.panels->gameOverPanel)
        for (auto* o : ctx.panels->gameOverPanel->children())
            if (GameObject* b = o->name() == "NoAdsButton" ? o : o->FindChild("NoAdsButton"))
                purchaser->removeAdsButtons.push_back(b);
    // The thanks for a purchase, over whatever sold it.
    GameObject* toastObj = ui::Rect(w, names::kPurchaseToast, canvas, {0.5f, 0.5f}, {0, 250}, {760, 150});
    ui::Panel(toastObj, ctx.skin.accent, 75)->raycastTarget = false;
    // The toast lies above the popup that made the sale, so it must let touches through to the
    // buttons beneath it.
    toastObj->AddComponent<eng::CanvasGroup>()->blocksRaycasts = false;
    auto* toast = toastObj->AddComponent<PurchaseToast>();
    toast->text = ui::Label(toastObj, "Text", "", 72, InkOn(ctx.skin.accent), {0, 0}, {720, 120});
    toast->text->gameObject().AddComponent<InkOnFill>();
    toast->coinManager = ctx.coins;
    toastObj->SetActive(false);
    eng::Ref<PurchaseToast> thanks = toast;
    // The link from purchase to thanks: the purchaser knows just this callback, not the toast.
    purchaser->onCoinsGranted = [thanks](int coins) {
        if (thanks) thanks->Show(coins);
    };
    eng::Ref<Purchaser> buyer = purchaser;
    if (auto* gom = ctx.panels && ctx.panels->gameOverPanel ? ctx.panels->gameOverPanel->GetComponent<GameOverManager>()
                                                            : nullptr)
        gom->onRemoveAds = [buyer] {
            if (buyer) buyer->BuyRemoveAds("GameOverScreen", "NoAdsButton");
        };
    // The purchaser, the toast and the game-over hook are in place by now; the rest needs the home
    // screen.
    if (!home) return;

    // The offer's time left, under the home screen's starter-pack button.
    Countdown* countdown = nullptr;
    if (GameObject* button = home->starterPackButton) {
        button->AddComponent<StarterPackButton>();
        // The button is 170 high, so its lower edge is at -85, and this 50-high text starts 20
        // below that, at -105.
        auto* timer = ui::Label(button, "Timer", "", 34, ctx.skin.accent, {0, -130}, {240, 50});
        timer->shadow = Color(0, 0, 0, 0.4f);
        GameObject* clock = ui::Rect(w, "Countdown", button, {0.5f, 0.5f}, {0, 0}, {0, 0});
        countdown = clock->AddComponent<Countdown>();
        countdown->timer = timer;
    }
    eng::Ref<Countdown> cd = countdown;
    // With no countdown the offer counts as over, so a missing button can never look like a
    // running offer.
    home->starterPackTimeOver = [cd] { return !cd || cd->CheckZeroTime(); };
    // Asks the launch state anew at each call instead of keeping today's answer. It holds the
    // world by reference, so the world must outlive the home manager.
    home->starterPackShowed = [&w] { return Launch(w).StarterPackShowed; };
    eng::Ref<DailyDate> dates = canvas->GetComponent<DailyDate>();
    // Without the dates no bonus is due, so the answer falls to false.
    home->dailyBonusDue = [dates] { return dates && dates->CheckRangeOfDates(); };
    home->buyRemoveAds = [buyer](const char* source, const char* sourceType) {
        if (buyer) buyer->BuyRemoveAds(source, sourceType);
    };
}

}  // namespace ambrel
