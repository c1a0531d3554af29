// The coin balance, its counter, and the coins that fly to it from the board.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/counter.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/services.h"
#include "engine/ui.h"

namespace ambrel {

class CoinAnimControl : public eng::Component {
public:
    eng::Vec3 startPos, targetPos;
    bool isStart = false;
    float duration = 0.66f;
    float startTime = 0;
    std::function<void()> callBack;

    void StartAnim(eng::Vec3 target, std::function<void()> cb);
    void Update() override;
};

class CoinManager : public eng::Component {
public:
    static constexpr const char* CoinKey = "coin";
    static constexpr int DefaultCoin = 50;
    static constexpr int MaxCoin = eng::kCounterCeiling;

    std::vector<eng::Text*> coinTexts;          // set in the scene
    eng::GameObject* hexCoinImage = nullptr;    // set in the scene
    const eng::Template* coinPrefab = nullptr;  // set in the scene
    // Set in the scene: the hammer and replace buttons, which follow the balance.
    std::function<void()> balanceChanged;

    // The balance. Nothing stored yet: a new player, who starts with DefaultCoin. A stored
    // value the game cannot use is said on stderr once and replaced: a negative one by 0,
    // one above MaxCoin by MaxCoin, one that is not a whole number by DefaultCoin.
    int Coin();
    // Sets the balance, kept within [0, MaxCoin].
    void Coin(int v);
    void Add(int amount) { Coin(eng::AddToCounter(Coin(), amount, MaxCoin)); }
    // The same, in one transaction with writes that belong to it.
    void Add(int amount, eng::Settings::Batch with);
    void RefreshText();
    // The balance as the counters show it: every digit, grouped ("12,345"), up to 99,999;
    // beyond that shortened, never rounded up ("123K", "1.23M", "999M").
    static std::string BalanceText(int coins);
    // The counters' text size; a long balance shrinks to its box, down to the smallest.
    static constexpr float kTextSize = 54, kSmallestTextSize = 38;
    // The size at which `text` fits `width` canvas units in the counters' bold face.
    static float FittedTextSize(const std::string& text, float width);
    // A coin flies from the board to the counter and is credited as it lands, with the
    // writes creditWith adds (when set) in the same transaction.
    void EarnHex(eng::Vec2 position, std::function<void(eng::Settings::Batch&)> creditWith = {});
    void IncreaseAndRefresh() { Add(1); }
    // Coins launched and not yet credited.
    int CoinsInFlight() const { return inFlight; }

    // Reading the balance first stores the starting coins, so a new player sees 50, not 0.
    void Awake() override {
        Coin();
        RefreshText();
    }

private:
    int inFlight = 0;
};

}  // namespace ambrel
