// One game session: which of the three starts a scene load makes, the four states, the
// end of a game, revive, retry and abandon, and what going to the background and quitting
// keep. Every other component finds the panel, score and coin managers here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/services.h"
#include "screens/game_session.h"
#include "services/publishing_service.h"
#include "session/surprise_box_meter.h"

namespace ambrel {

class PanelManager;
class ScoreManager;
class HexGridManager;
class CoinManager;
class Board;

class GameManager : public GameSession {
public:
    enum class States { Start = 0, Play = 1, Pause = 2, GameOver = 3 };

    static constexpr const char* PrefGameState = "GameState";
    static constexpr const char* PrefsRetry = "Retry";
    static constexpr const char* PrefsReviveRequested = "ReviveRequested";
    // Coins paid for a power-up whose result is stored only at the next rest (see
    // PayBeforeRest).
    static constexpr const char* PrefsPaidBeforeRest = "PaidBeforeRest";
    static constexpr double secondsInBgToPause = 300.0;

    // `GameStart`, the first scene start of this run still to be handled, is the launch's
    // (LaunchState).
    // The game manager of the world's running scene; null when there is none.
    static GameManager* InstanceIn(eng::World& w);
    // Its panel manager, or null.
    static PanelManager* PanelsIn(eng::World& w);

    CoinManager* coinManager = nullptr;                 // set in the scene
    SurpriseBoxMeter* surpriseBoxController = nullptr;  // set in the scene
    // What else a game starting (or revived) resets: the power-ups' one video each. Set
    // in the scene.
    std::function<void()> onPlay;
    // A revive video of this game ended without success.
    bool isReviveClosed = false;
    // What the daily and the statistics keep with a game, each in the transaction of the
    // moment: a new game's start, every rest, and the end (with the final score). Then the
    // first start of a run that the daily takes instead, and what follows an end. Set in the
    // scene.
    using BatchPart = std::function<void(eng::Settings::Batch&)>;
    std::vector<BatchPart> startParts, restParts;
    std::vector<std::function<void(eng::Settings::Batch&, int)>> endParts;
    std::function<bool()> onLaunch;
    std::vector<std::function<void(int)>> onGameEnded;

    // ---- state
    States GameState() const { return gameState; }
    // Every write is also stored under "GameState".
    void GameState(States s);
    States State() const { return gameState; }
    void State(States s) { GameState(s); }
    bool IsStart() const override { return gameState == States::Start; }
    bool IsPlay() const override { return gameState == States::Play; }
    bool IsPause() const { return gameState == States::Pause; }
    bool IsPowerUpAble() const { return isPowerUpAble; }
    void IsPowerUpAble(bool v) { isPowerUpAble = v; }
    bool IsReviveRequested() const;
    void IsReviveRequested(bool v);
    float MissionDuration() const { return missionDuration; }
    void MissionDuration(float v) { missionDuration = v; }
    const std::string& MissionStartedType() const { return missionStartedType; }

    PanelManager* PanelMngr() const override { return panelMngr.get(); }
    ScoreManager* ScoreMngr() const override { return scoreMngr.get(); }
    HexGridManager* HexGridMngr() const { return hexGridManager.get(); }

    // ---- the session
    void Play() override;
    void Pause(bool withPopup) override;
    void Unpause() override;
    // Called twice for one ending: first it raises the game-over screen, then that screen
    // calls it again to end the game.
    void GameOver();
    void Revive(int reviveSecondsLeft);
    void Retry(bool isMissionAbandoned) override;
    void Restart() override;
    void MissionAbandon() override;
    void CallBackToMainMenuLocation() override;
    void ResetTutorial();
    // Pays for a power-up (the hammer's blow, the replace) whose result comes to rest a
    // moment later: the coins and a note of them go in one transaction, and the game is not
    // stored until that rest, which clears the note. A game resumed from before it (killed
    // meanwhile) gets the coins back, so coins and board always belong to one moment.
    void PayBeforeRest(CoinManager& coins, int price);
    // Stores a moment at rest that a power-up or a revive makes at once (the board an undo
    // brings back, the board a revive sweeps), with the writes that pay for it, in one
    // transaction: a kill then keeps both or neither.
    void StoreMoment(const Board& board, const std::string& group, States state, eng::Settings::Batch with);
    // Stores a launch the moment it is let go, before its tiles have landed: the board as
    // they will land, no group on offer, the score before its chain, and `launch` (the mark
    // that its chain is still to run, the undo snapshot), in one transaction. A kill during
    // the flight or the chain resumes with that chain run, never with the move taken back.
    void StoreLaunch(const Board& landed, eng::Settings::Batch launch);
    // Plays the stored game of the current slot on: paused under welcome back as a launch
    // does, or at once.
    void ResumeStoredGame(bool underWelcomeBack);
    // ShowInterstitial and RewardedVideoReady come with GameSession.
    // Pauses or resumes the background music (the sound settings own the music).
    void MusicPause(bool paused) override;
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
    // A new game's start, in one transaction: the state with an empty board, no group yet and
    // a score of 0, so a kill before its first rest never brings back the game before it.
    void StoreNewGame();
    // The moment's keys; a moment at rest also ends a stored launch's mark.
    void WriteMoment(const Board& board, const std::string& group, States state, eng::Settings::Batch with,
                     bool atRest);
    float SurpriseBoxFill() const;
    // A resumed game goes on from its last rest: coins paid after it come back.
    void RefundPaidBeforeRest();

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
    // Play() is bringing back the stored game rather than starting one.
    bool resumingStoredGame = false;
    // Coins are paid for a result that has not come to rest yet: no store until it has.
    bool paidBeforeRest = false;
};

}  // namespace ambrel
