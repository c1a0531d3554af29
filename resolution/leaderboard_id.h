// A game-services leaderboard id, per platform.
#pragma once

#include <string>

namespace ambrel {

struct LeaderboardId {
    std::string mIosId;
    std::string mAndroidId;

    static LeaderboardId NewCommonId(const std::string& id) { return {id, id}; }
    static LeaderboardId NewPerPlatformId(const std::string& iosId, const std::string& androidId) {
        return {iosId, androidId};
    }
    // The id of the platform the game is built for; every build but iOS uses the Android id.
    std::string GetId() const {
#if defined(__APPLE__)
        return mIosId;
#else
        return mAndroidId;
#endif
    }
};

// The game-services leaderboard of the best scores (a setting of the build).
struct GPGSIds {
    static constexpr const char* leaderboard_ambrel = "ambrel.best";
};

}  // namespace ambrel
