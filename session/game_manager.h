// One game session: which of the three starts a scene load makes, the four states, the
// end of a game, revive, retry and abandon, and what going to the background and quitting
// keep. Every other component finds the panel, score and coin managers here.
#pragma once

#include <functional>
#include <string>

#include "engine/object.h"
#include "services/publishing_service.h"

namespace ambrel {

class PanelManager;
class ScoreManager;
class HexGridManager;
class CoinManager;
class SurpriseBoxController;

class GameManager : public eng::Component {
public:
    enum class States { Start = 0, Play = 1, Pause = 2, GameOver = 3 };

    static constexpr const char* PrefGameState = "GameState";
    static constexpr const char* PrefsRetry = "Retry";
    static constexpr const char* PrefsReviveRequested = "ReviveRequested";
    static constexpr double secondsInBgToPause = 300.0;

    // The first scene start of this process run is still to be handled.
    static inline bool GameStart = true;
    static inline GameManager* Instance = nullptr;

    CoinManager* coinManager = nullptr;                      // set in the scene
    SurpriseBoxController* surpriseBoxController = nullptr;  // set in the scene
    // A revive video of this game ended without success.
    bool isReviveClosed = false;

    // ---- state
    States GameState() const { return gameState; }
    // Every write is also stored under "GameState".
    void GameState(States s);
    States State() const { return gameState; }
    void State(States s) { GameState(s); }
    bool IsStart() const { return gameState == States::Start; }
    bool IsPlay() const { return gameState == States::Play; }
    bool IsPause() const { return gameState == States::Pause; }
    bool IsPowerUpAble() const { return isPowerUpAble; }
    void IsPowerUpAble(bool v) { isPowerUpAble = v; }
    bool IsReviveRequested() const;
    void IsReviveRequested(bool v);
    float MissionDuration() const { return missionDuration; }
    void MissionDuration(float v) { missionDuration = v; }
    const std::string& MissionStartedType() const { return missionStartedType; }

    PanelManager* PanelMngr() const { return panelMngr.get(); }
    ScoreManager* ScoreMngr() const { return scoreMngr.get(); }
    HexGridManager* HexGridMngr() const { return hexGridManager.get(); }

    // ---- the session
    void Play();
    void Pause(bool withPopup);
    void Unpause();
    // Called twice for one ending: first it raises the game-over screen, then that screen
    // calls it again to end the game.
    void GameOver();
    void Revive(int reviveSecondsLeft);
    void Retry(bool isMissionAbandoned);
    void Restart();
    void MissionAbandon();
    void CallBackToMainMenuLocation();
    void ResetTutorial();
    // Asks the SDK for an interstitial at the placement; onContinue runs once, when play
    // may go on.
    static void ShowInterstitial(eng::World& w, InterstitialLocation where, std::function<void()> onContinue);
    // Whether a rewarded video is ready now.
    static bool RewardedVideoReady();
    // Pauses or resumes the background music (the sound settings own the music).
    void MusicPause(bool paused);
    // What the sound manager does with MusicPause; set by the sound settings' scene part.
    std::function<void(bool)> onMusicPause;

    // The quit path: saves a game in play or paused. The app calls it for every way out
    // (window close, Ctrl+Q, signals) through the world's quit event.
    void OnApplicationQuit() override;
    void OnApplicationPause(bool paused) override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnSessionStartShown() { MusicPause(true); }
    void OnSessionStartHidden() { MusicPause(false); }
    // Best and last score, board and group, as going to the background or quitting keeps
    // them. During a game only a stable board is stored (see StoreStableGame).
    void StoreGame();
    // The game in progress at a moment it can resume exactly, all in one transaction: the
    // board, the next group, the last score and the state. False when not at rest.
    bool StoreStableGame();
    float SurpriseBoxFill() const;

    States gameState = States::Start;
    eng::Ref<PanelManager> panelMngr;
    eng::Ref<ScoreManager> scoreMngr;
    eng::Ref<HexGridManager> hexGridManager;
    std::string missionStartedType = "new";
    float missionDuration = 0;
    bool isPowerUpAble = true;
    double pausedRealtime = 0;
    // The board has come to rest since the last store; stored once the group is ready.
    bool storePending = false;
};

}  // namespace ambrel
