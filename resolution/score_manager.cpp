#include "resolution/score_manager.h"

#include "engine/sound.h"
#include "engine/world.h"
#include "powerups/powerups.h"
#include "services/publishing_service.h"

namespace ambrel {

void ScoreManager::Score(int v) {
    score = v;
    if (scoreText) scoreText->text = std::to_string(v);
}

int ScoreManager::LastScore() const { return world().settings().GetInt(PrefsLastScore, 0); }
void ScoreManager::LastScore(int v) { world().settings().SetInt(PrefsLastScore, v); }
int ScoreManager::GetBestScore() const { return world().settings().GetInt(PrefsBestScore, 0); }

bool ScoreManager::StoreBestAndLastScore() {
    LastScore(score);
    if (GetBestScore() < score) {
        world().settings().SetInt(PrefsBestScore, score);
        if (PublishingService::Instance) PublishingService::Instance->ReportScore(LEADERBOARD_ID, score);
        return true;
    }
    return false;
}

int ScoreManager::GetBestScore24() const { return world().settings().GetInt(PrefsBestScore24, GetBestScore()); }

void ScoreManager::StoreBestScore24() {
    auto& s = world().settings();
    eng::DateTime now = world().dates().NowLocal();
    int64_t limit = eng::Dates::ToSeconds(now) - 24 * 3600;
    std::string fallback = eng::Dates::Format(eng::Dates::AddSeconds(now, -48 * 3600), DateFormat);
    auto stored = eng::Dates::Parse(s.GetString(PrefsBestScore24Date, fallback), DateFormat);
    // Text that is not a date (another format, damage) counts as older than a day.
    int best24 = stored && eng::Dates::ToSeconds(*stored) >= limit ? s.GetInt(PrefsBestScore24, 0) : 0;
    if (best24 < score) {
        s.SetInt(PrefsBestScore24, score);
        s.SetString(PrefsBestScore24Date, eng::Dates::Format(now, DateFormat));
    }
}

// ------------------------------------------------------------------ combo

bool ComboMananger::MakeCombo(eng::Vec3 position) {
    ++mergeCount;
    if (mergeCount < ComboMergeCount) return false;
    ++comboNumber;
    if (comboPrefab) {
        eng::GameObject* banner = world().Instantiate(*comboPrefab, &gameObject());
        banner->SetLocalScale({1, 1, 1});
        if (auto* cc = banner->GetComponent<ComboControl>()) cc->SetComboNumber(comboNumber);
        banner->SetPosition(world().camera().WorldToScreenPoint(position));
    }
    return true;
}

void ComboControl::Awake() {
    comboText = gameObject().GetComponentInChildren<eng::Text>(true);
    world().Destroy(&gameObject(), 1.0);
}

void ComboControl::Start() {
    startPosition = gameObject().position();
    startColor = comboText ? comboText->color : eng::Color{};
    transparentColor = startColor.WithAlpha(0);
}

void ComboControl::SetComboNumber(int n) {
    if (comboText) comboText->text = n < 2 ? "COMBO!" : "COMBO X" + std::to_string(n);
}

void ComboControl::Update() {
    float unit = world().ui().scaleFactor();
    eng::Vec3 p = gameObject().position();
    p.y += 2 * unit;
    gameObject().SetPosition(p);
    if (eng::Vec3::Distance(p, startPosition) > 6 * unit) {
        t += world().time().deltaTime * 0.7f;
        if (comboText) comboText->color = eng::Color::Lerp(startColor, transparentColor, eng::Smoothstep01(eng::Smoothstep01(t)));
    }
}

// ------------------------------------------------------------------ coins

int CoinManager::Coin() {
    auto& s = world().settings();
    if (s.GetInt(CoinKey, -1) == -1) s.SetInt(CoinKey, DefaultCoin);
    return s.GetInt(CoinKey, 0);
}

void CoinManager::Coin(int v) {
    world().settings().SetInt(CoinKey, v);
    RefreshText();
    if (hammerController) hammerController->Refresh();
    if (trashController) trashController->Refresh();
}

void CoinManager::RefreshText() {
    std::string text = std::to_string(world().settings().GetInt(CoinKey, 0));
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
