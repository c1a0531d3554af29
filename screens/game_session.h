// What the screens' buttons ask of the game session: play, pause, retry, go home, the
// music around an advert. The game manager is the one session; the screens sit below it
// and reach it only through this face. A component of its own rather than a second base
// of the game manager: a single line of bases keeps every GetComponent cast on the canvas
// cheap.
#pragma once

#include <functional>

#include "engine/object.h"
#include "services/publishing_service.h"

namespace eng {
class World;
}

namespace ambrel {

class PanelManager;
class ScoreManager;

class GameSession : public eng::Component {
public:
    // The session of the world's running scene (the game manager takes the world's slot as
    // it awakes); null when there is none.
    static GameSession* CurrentIn(eng::World& w);

    virtual PanelManager* PanelMngr() const = 0;
    virtual ScoreManager* ScoreMngr() const = 0;
    virtual bool IsStart() const = 0;
    virtual bool IsPlay() const = 0;

    virtual void Play() = 0;
    virtual void Pause(bool withPopup) = 0;
    virtual void Unpause() = 0;
    virtual void Retry(bool isMissionAbandoned) = 0;
    virtual void Restart() = 0;
    virtual void MissionAbandon() = 0;
    virtual void CallBackToMainMenuLocation() = 0;
    virtual void MusicPause(bool paused) = 0;

    // Asks the SDK for an interstitial at the placement; onContinue runs once, when play
    // may go on.
    static void ShowInterstitial(eng::World& w, InterstitialLocation where, std::function<void()> onContinue);
    // Whether a rewarded video is ready now.
    static bool RewardedVideoReady();
};

}  // namespace ambrel
