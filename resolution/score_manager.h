// The game's counters and their on-screen effects: score and best scores, combos and
// their banner, the coin balance and the coins that fly to it.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "services/leaderboard_id.h"

namespace ambrel {

class TrashController;
class HammerController;

class ScoreManager : public eng::Component {
public:
    static constexpr const char* PrefsBestScore = "best_score";
    static constexpr const char* PrefsLastScore = "LastScore";
    static constexpr const char* PrefsBestScore24 = "BestScore24";
    static constexpr const char* PrefsBestScore24Date = "BestScore24Date";
    // How dates are stored as text.
    static constexpr const char* DateFormat = "yyyy-MM-dd HH:mm:ss";
    static inline const LeaderboardId LEADERBOARD_ID = LeaderboardId::NewCommonId(GPGSIds::leaderboard_ambrel);

    eng::Text* scoreText = nullptr;  // set in the scene

    int Score() const { return score; }
    void Score(int v);
    int LastScore() const;
    void LastScore(int v);
    int GetBestScore() const;
    bool StoreBestAndLastScore();
    void StoreBestScore24();
    int GetBestScore24() const;

private:
    int score = 0;
};

class ComboControl : public eng::Component {
public:
    void SetComboNumber(int n);
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    eng::Text* comboText = nullptr;
    eng::Vec3 startPosition;
    eng::Color startColor;
    eng::Color transparentColor;
    float t = 0;
};

class ComboMananger : public eng::Component {
public:
    static constexpr int ComboScore = 10;
    static constexpr int ComboMergeCount = 3;
    const eng::Template* comboPrefab = nullptr;  // set in the scene: the banner

    bool MakeCombo(eng::Vec3 position);
    void Reset() {
        mergeCount = 0;
        comboNumber = 0;
    }
    int ComboNumber() const { return comboNumber; }
    void ComboNumber(int v) { comboNumber = v; }

private:
    int mergeCount = 0;
    int comboNumber = 0;
};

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

    std::vector<eng::Text*> coinTexts;            // set in the scene
    eng::GameObject* hexCoinImage = nullptr;      // set in the scene
    const eng::Template* coinPrefab = nullptr;    // set in the scene
    TrashController* trashController = nullptr;   // set in the scene
    HammerController* hammerController = nullptr; // set in the scene

    int Coin();
    void Coin(int v);
    void RefreshText();
    void EarnHex(eng::Vec2 position);
    void IncreaseAndRefresh() { Coin(Coin() + 1); }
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
