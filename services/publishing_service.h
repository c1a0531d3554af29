// The game's facade over the publishing SDK, as far as scoring needs it today.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"

namespace ambrel {

class PublishingService : public eng::Component {
public:
    static inline PublishingService* Instance = nullptr;
    struct ReportedScore {
        std::string leaderboard;
        int score;
    };
    void ReportScore(const std::string& leaderboardId, int score) { reported.push_back({leaderboardId, score}); }
    std::vector<ReportedScore> reported;

    void Awake() override {
        if (Instance && Instance != this && &Instance->world() == &world()) return;
        Instance = this;
    }
    void OnDestroy() override {
        if (Instance == this) Instance = nullptr;
    }
};

}  // namespace ambrel
