#include "resolution/score_manager.h"

#include "board/game_slot.h"
#include "engine/sound.h"
#include "engine/world.h"

namespace ambrel {

void ScoreManager::Score(int v) {
    score = v;
    if (scoreText) scoreText->text = std::to_string(v);
}

int ScoreManager::LastScore() const { return world().settings().GetInt(GameSlot::Key(PrefsLastScore), 0); }
void ScoreManager::LastScore(int v) { world().settings().SetInt(GameSlot::Key(PrefsLastScore), v); }
int ScoreManager::GetBestScore() const { return world().settings().GetInt(PrefsBestScore, 0); }

bool ScoreManager::StoreBestAndLastScore() {
    LastScore(score);
    if (GetBestScore() < score) {
        world().settings().SetInt(PrefsBestScore, score);
        if (reportScore) reportScore(LEADERBOARD_ID, score);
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

}  // namespace ambrel
