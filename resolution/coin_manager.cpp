#include "resolution/coin_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/sound.h"
#include "engine/world.h"

namespace ambrel {

int CoinManager::Coin() {
    auto& s = world().settings();
    int v = 0;
    if (s.TryGetInt(CoinKey, &v) && v >= 0 && v <= MaxCoin) return v;
    if (!s.HasKey(CoinKey)) {
        s.SetInt(CoinKey, DefaultCoin);
        return DefaultCoin;
    }
    int fallback = DefaultCoin;
    std::string what = "is not a whole number the game can use";
    if (s.TryGetInt(CoinKey, &v)) {
        fallback = v < 0 ? 0 : MaxCoin;
        what = std::to_string(v) + (v < 0 ? " is negative" : " is above the most the game keeps");
    }
    std::fprintf(stderr, "ambrel: the stored coin balance %s; using %d\n", what.c_str(), fallback);
    s.SetInt(CoinKey, fallback);
    return fallback;
}

void CoinManager::Coin(int v) {
    world().settings().SetInt(CoinKey, std::clamp(v, 0, MaxCoin));
    RefreshText();
    if (balanceChanged) balanceChanged();
}

void CoinManager::Add(int amount, eng::Settings::Batch with) {
    with.SetInt(CoinKey, eng::AddToCounter(Coin(), amount, MaxCoin));
    world().settings().Write(with);
    RefreshText();
    if (balanceChanged) balanceChanged();
}

void CoinManager::RefreshText() {
    std::string text = std::to_string(Coin());
    for (auto* t : coinTexts)
        if (t) t->text = text;
}

void CoinManager::EarnHex(eng::Vec2 position) {
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->Play();
    eng::Vec3 screen = world().camera().WorldToScreenPoint({position.x, position.y, 0});
    if (!coinPrefab || !hexCoinImage) {
        IncreaseAndRefresh();
        return;
    }
    eng::GameObject* coin = world().Instantiate(*coinPrefab, hexCoinImage);
    coin->SetPosition({screen.x, screen.y, 0});
    ++inFlight;
    coin->GetComponent<CoinAnimControl>()->StartAnim(hexCoinImage->position(), [this] {
        --inFlight;
        IncreaseAndRefresh();
    });
}

void CoinAnimControl::StartAnim(eng::Vec3 target, std::function<void()> cb) {
    startPos = gameObject().position();
    targetPos = target;
    callBack = std::move(cb);
    startTime = static_cast<float>(world().time().time);
    isStart = true;
}

void CoinAnimControl::Update() {
    if (!isStart) return;
    float u = (static_cast<float>(world().time().time) - startTime) / duration;
    float k = eng::Smoothstep01(u);
    eng::Vec3 p = startPos + (targetPos - startPos) * k;
    gameObject().SetPosition(p);
    if (eng::Vec2::Distance(p.xy(), targetPos.xy()) < 0.1f) {
        isStart = false;
        if (callBack) callBack();
        world().Destroy(&gameObject(), 0.25);
    }
}

}  // namespace ambrel
