/*
 * Keeps the coin balance in the settings store and shows it on the counters. Reads go through
 * Coin(), which repairs an unusable value; a change writes the store, redraws the counter texts
 * and then calls balanceChanged. EarnHex sends a coin to the counter, CoinAnimControl moves it
 * frame by frame, and its arrival callback does the crediting, so a coin in flight is not yet in
 * the balance.
 */
#include "resolution/coin_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/sound.h"
#include "engine/world.h"

namespace ambrel {

int CoinManager::Coin() {
    auto& s = world().settings();
    int v = 0;
    // The usual path writes nothing; the paths below store what they return, so the next call ends
    // here.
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

std::string CoinManager::BalanceText(int coins) {
    coins = std::max(coins, 0);
    auto grouped = [](int v) {
        std::string digits = std::to_string(v), out;
        for (size_t i = 0; i < digits.size(); ++i) {
            // A comma goes in where the digits left are a multiple of three: in 12345 that is at i
            // = 2, giving "12,345".
            if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
            out += digits[i];
        }
        return out;
    };
    if (coins < 100000) return grouped(coins);
    // Three figures at most, cut rather than rounded: 999,999 is "999K", not "1.00M".
    auto shortened = [](int v, int unit, const char* suffix) {
        int whole = v / unit;
        std::string out = std::to_string(whole);
        if (whole < 100) {
            int decimals = whole < 10 ? 2 : 1;
            int frac = static_cast<int>((static_cast<long long>(v % unit) * (decimals == 2 ? 100 : 10)) / unit);
            std::string f = std::to_string(frac);
            // 1,050,000 has whole 1 and frac 5, padded to "05" to read "1.05M"; without the zero
            // it would read "1.5M".
            f.insert(0, static_cast<size_t>(decimals) - f.size(), '0');
            out += "." + f;
        }
        return out + suffix;
    };
    if (coins < 1000000) return shortened(coins, 1000, "K");
    return shortened(coins, 1000000, "M");
}

float CoinManager::FittedTextSize(const std::string& text, float width) {
    // Advances of the bold face, in ems, a little over: digits share one width.
    float ems = 0;
    // "12,345" is five digits and a comma, 5 * 0.72 + 0.4 = 4 ems, so a width of 200 gives size
    // 50.
    for (char c : text) ems += c == ',' || c == '.' ? 0.4f : c == 'K' ? 0.82f : c == 'M' ? 1.0f : 0.72f;
    if (ems <= 0) return kTextSize;
    return std::clamp(width / ems, kSmallestTextSize, kTextSize);
}

void CoinManager::Add(int amount, eng::Settings::Batch with) {
    // Coin() may store a starting or repaired balance by itself first; the new balance then goes
    // in together with the caller's writes.
    with.SetInt(CoinKey, eng::AddToCounter(Coin(), amount, MaxCoin));
    world().settings().Write(with);
    RefreshText();
    if (balanceChanged) balanceChanged();
}

void CoinManager::RefreshText() {
    std::string text = BalanceText(Coin());
    for (auto* t : coinTexts) {
        if (!t) continue;
        t->text = text;
        auto* rt = t->gameObject().GetComponent<eng::RectTransform>();
        t->fontSize = FittedTextSize(text, rt ? rt->sizeDelta.x : t->size.x);
    }
}

void CoinManager::EarnHex(eng::Vec2 position, std::function<void(eng::Settings::Batch&)> creditWith) {
    if (auto* src = gameObject().GetComponent<eng::AudioSource>()) src->Play();
    eng::Vec3 screen = world().camera().WorldToScreenPoint({position.x, position.y, 0});
    // Runs as the coin lands, not as it leaves, so creditWith sees the state of that later moment.
    auto credit = [this, creditWith = std::move(creditWith)] {
        eng::Settings::Batch with;
        if (creditWith) creditWith(with);
        Add(1, std::move(with));
    };
    if (!coinPrefab || !hexCoinImage) {
        credit();
        return;
    }
    eng::GameObject* coin = world().Instantiate(*coinPrefab, hexCoinImage);
    // StartAnim takes the coin's current position as its start, so the coin is placed first.
    coin->SetPosition({screen.x, screen.y, 0});
    ++inFlight;
    coin->GetComponent<CoinAnimControl>()->StartAnim(hexCoinImage->position(), [this, credit = std::move(credit)] {
        --inFlight;
        credit();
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
        // Cleared before the callback: the object lives another 0.25 s, and later updates must not
        // credit the coin again.
        isStart = false;
        if (callBack) callBack();
        world().Destroy(&gameObject(), 0.25);
    }
}

}  // namespace ambrel
