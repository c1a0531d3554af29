/*
 * Keeps the running score in memory and its stored values in the world's settings, and draws the
 * points a merge earned. Best scores rise only when the running score is strictly higher, and a
 * new overall best is also reported through a callback if one is set. The best of the last day
 * carries its own date, which decides whether it still counts.
 */
#include "resolution/score_manager.h"

#include <algorithm>

#include "board/game_slot.h"
#include "engine/counter.h"
#include "engine/motion.h"
#include "engine/sound.h"
#include "engine/world.h"

namespace ambrel {

void ScoreManager::Score(int v) {
    score = v;
    if (scoreText) scoreText->text = std::to_string(v);
}

void ScoreManager::ShowPoints(eng::Vec3 worldPosition, int points) {
    if (!pointsPrefab || points <= 0) return;
    eng::GameObject* o = world().Instantiate(*pointsPrefab, &gameObject());
    o->SetLocalScale({1, 1, 1});
    if (auto* t = o->GetComponent<eng::Text>()) t->text = "+" + std::to_string(points);
    // The merge is given as a world point, so the camera turns it into the screen point where the
    // label is placed.
    o->SetPosition(world().camera().WorldToScreenPoint(worldPosition));
}

void PointsFloat::Awake() {
    text = gameObject().GetComponent<eng::Text>();
    if (text) startColor = text->color;
    world().Destroy(&gameObject(), kSeconds);
}

void PointsFloat::Update() {
    t += world().time().deltaTime;
    // Capped at 1, since a late frame can pass kSeconds before the object is gone, and the alpha
    // below would turn negative.
    float k = std::min(t / kSeconds, 1.0f);
    // Reduced motion: it fades where it appeared.
    if (!eng::MotionPreference::Reduced(world())) {
        eng::Vec3 p = gameObject().position();
        p.y += 1.2f * world().ui().scaleFactor();
        gameObject().SetPosition(p);
    }
    // Full strength for the first half, then a straight fade: at 0.6 s k is 0.75, which leaves
    // half of the starting alpha.
    if (text) text->color = startColor.WithAlpha(startColor.a * (k < 0.5f ? 1 : 1 - (k - 0.5f) / 0.5f));
}

// A resumed game goes on from it, so it must leave room to count on.
int ScoreManager::LastScore() const {
    return world().settings().GetIntWithin(GameSlot::Key(world(), PrefsLastScore), 0, 0, eng::kCounterCeiling);
}
void ScoreManager::LastScore(int v) { world().settings().SetInt(GameSlot::Key(world(), PrefsLastScore), v); }
int ScoreManager::GetBestScore() const { return world().settings().GetInt(PrefsBestScore, 0); }

bool ScoreManager::StoreBestAndLastScore() {
    // Asked before the write: afterwards the stored best equals the score, and the comparison
    // would be false.
    const bool rises = GetBestScore() < score;
    eng::Settings::Batch b;
    b.SetInt(PrefsLastScore, score).SetInt(PrefsLeftScore, score);
    RaiseBest(b);
    world().settings().Write(b);
    if (rises && reportScore) reportScore(LEADERBOARD_ID, score);
    return rises;
}

int ScoreManager::BestBeforeGame() const { return world().settings().GetInt(PrefsBestBeforeGame, GetBestScore()); }

void ScoreManager::RaiseBest(eng::Settings::Batch& b) const {
    if (GetBestScore() < score) b.SetInt(PrefsBestScore, score);
}

bool ScoreManager::StoreBestScore() {
    if (GetBestScore() < score) {
        world().settings().SetInt(PrefsBestScore, score);
        if (reportScore) reportScore(LEADERBOARD_ID, score);
        return true;
    }
    return false;
}

void ScoreManager::StoreLeftScore() { world().settings().SetInt(PrefsLeftScore, score); }

int ScoreManager::GetBestScore24() const { return world().settings().GetInt(PrefsBestScore24, GetBestScore()); }

void ScoreManager::StoreBestScore24() {
    auto& s = world().settings();
    eng::DateTime now = world().dates().NowLocal();
    int64_t limit = eng::Dates::ToSeconds(now) - 24 * 3600;
    // A missing date reads as two days old, so it falls outside the 24-hour limit and the score to
    // beat is 0.
    std::string fallback = eng::Dates::Format(eng::Dates::AddSeconds(now, -48 * 3600), DateFormat);
    auto stored = eng::Dates::Parse(s.GetString(PrefsBestScore24Date, fallback), DateFormat);
    // Text that is not a date (another format, damage) counts as older than a day.
    int best24 = stored && eng::Dates::ToSeconds(*stored) >= limit ? s.GetInt(PrefsBestScore24, 0) : 0;
    if (best24 < score) {
        s.SetInt(PrefsBestScore24, score);
        s.SetString(PrefsBestScore24Date, eng::Dates::Format(now, DateFormat));
    }
}

}  // namespace ambrel
