/*
 * Shows the amount bought in a short pop and fade, while a handful of coins fly to whichever coin
 * counter is visible. Show starts both: the coroutine drives scale and opacity and finally hides
 * the object, and the coins are its children with durations of their own.
 */
#include "economy/purchase_toast.h"

#include <algorithm>

#include "engine/motion.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"

namespace ambrel {

std::string PurchaseToast::Caption(int coins) {
    std::string digits = std::to_string(std::max(0, coins)), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // size - i digits are still to come, so a comma goes in where that is a multiple of three:
        // in 10000 at i = 2, giving 10,000.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return "+" + grouped + (coins == 1 ? " coin" : " coins");
}

void PurchaseToast::Show(int coins) {
    if (text) text->text = Caption(coins);
    gameObject().SetActive(true);
    gameObject().SetAsLastSibling();  // over the shop that sold them
    // A second purchase during the first toast starts the timeline over; the earlier run would
    // otherwise hide the object too soon.
    StopAllCoroutines();
    StartCoroutine(Run());
    LaunchCoins();
}

void PurchaseToast::LaunchCoins() {
    if (!coinManager || !coinManager->coinPrefab) return;
    // To the counter the player can see: the HUD's in a game, the home screen's else.
    eng::GameObject* target = nullptr;
    for (auto* t : coinManager->coinTexts)
        if (t && t->gameObject().activeInHierarchy()) {
            target = &t->gameObject();
            break;
        }
    if (!target) return;
    world().ui().Layout();
    eng::Vec2 from = world().ui().RectOf(gameObject()).Center();
    eng::Vec2 to = world().ui().RectOf(*target).Center();
    for (int i = 0; i < kCoins; ++i) {
        eng::GameObject* coin = world().Instantiate(*coinManager->coinPrefab, &gameObject());
        // A little spread, so they read as several coins.
        float dx = (static_cast<float>(i) - (kCoins - 1) * 0.5f) * 18 * world().ui().scaleFactor();
        coin->SetPosition({from.x + dx, from.y, 0});
        if (auto* anim = coin->GetComponent<CoinAnimControl>()) {
            // From 0.5 to 0.85 seconds, so the flights end before the toast hides at 1.6.
            anim->duration = 0.5f + 0.05f * static_cast<float>(i);
            anim->StartAnim({to.x, to.y, 0}, nullptr);
        }
    }
}

eng::Routine PurchaseToast::Run() {
    double t = 0;
    while (t < kSeconds) {
        float k = static_cast<float>(t);
        // Pops in, holds, fades out.
        float s = k < 0.2f ? 0.6f + 0.5f * (k / 0.2f) : (k < 0.3f ? 1.1f - (k - 0.2f) : 1.0f);
        // An Amount of 0 keeps the scale at 1, with no pop; 1 leaves the curve as it is.
        s = 1 + (s - 1) * eng::MotionPreference::Amount(world());
        gameObject().SetLocalScale({s, s, 1});
        float a = k < 1.2f ? 1.0f : std::max(0.0f, 1 - (k - 1.2f) / 0.4f);
        if (auto* g = gameObject().GetComponent<eng::CanvasGroup>()) g->alpha = a;
        co_await eng::NextFrame();
        t += world().time().deltaTime;
    }
    gameObject().SetActive(false);
}

}  // namespace ambrel
