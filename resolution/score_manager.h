// The score: the running score of the game, the last and the best scores.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/services.h"
#include "engine/ui.h"
#include "resolution/leaderboard_id.h"

namespace ambrel {

class ScoreManager : public eng::Component {
public:
    static constexpr const char* PrefsBestScore = "best_score";
    static constexpr const char* PrefsLastScore = "LastScore";
    // The score stored when the player last left a game (background, quit, home, replay,
    // a new best on the game-over screen): what analytics report as the last score.
    // "LastScore" follows every rest so that a game resumes where it stood, and a new game
    // zeroes it; this one keeps that meaning apart. Absent: "LastScore" stands in.
    static constexpr const char* PrefsLeftScore = "analytics/leftScore";
    static constexpr const char* PrefsBestScore24 = "BestScore24";
    static constexpr const char* PrefsBestScore24Date = "BestScore24Date";
    static constexpr const char* PrefsBestBeforeGame = "BestBeforeGame";
    // How dates are stored as text.
    static constexpr const char* DateFormat = "yyyy-MM-dd HH:mm:ss";
    static inline const LeaderboardId LEADERBOARD_ID = LeaderboardId::NewCommonId(GPGSIds::leaderboard_ambrel);

    eng::Text* scoreText = nullptr;  // set in the scene
    // The "+points" that rise where a merge lands; set in the scene.
    const eng::Template* pointsPrefab = nullptr;
    // Set in the scene: PublishingService::ReportScore, for a new best score.
    std::function<void(const LeaderboardId&, int)> reportScore;

    int Score() const { return score; }
    void Score(int v);
    int LastScore() const;
    void LastScore(int v);
    int GetBestScore() const;
    bool StoreBestAndLastScore();
    // The player leaves with the current score: what analytics report from now on, also
    // when a chain still runs and the store keeps the last rest.
    void StoreLeftScore();
    // The best score as the game in progress began: a game raises "best_score" as it goes,
    // so whether it beat the best is asked of this.
    int BestBeforeGame() const;
    // Raises the best score in the batch when the current score beats it (no report).
    void RaiseBest(eng::Settings::Batch& b) const;
    // Stores the current score as the best when it beats it, and reports it.
    bool StoreBestScore();
    void StoreBestScore24();
    int GetBestScore24() const;
    // Shows what a merge earned, rising from the tile it made (a world point).
    void ShowPoints(eng::Vec3 worldPosition, int points);

private:
    int score = 0;
};

// The "+points" of one merge: rises a little and fades, then goes.
class PointsFloat : public eng::Component {
public:
    static constexpr float kSeconds = 0.8f;
    void Awake() override;
    void Update() override;

private:
    eng::Text* text = nullptr;
    eng::Color startColor;
    float t = 0;
};

}  // namespace ambrel
