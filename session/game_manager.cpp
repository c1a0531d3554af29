#include "session/game_manager.h"

#include "board/board.h"
#include "board/game_slot.h"
#include "board/hex_grid_manager.h"
#include "board/launch_state.h"
#include "board/scene_names.h"
#include "engine/counter.h"
#include "engine/services.h"
#include "engine/world.h"
#include "resolution/coin_manager.h"
#include "resolution/merge_resolution.h"
#include "resolution/score_manager.h"
#include "screens/dont_destroy_onload_object.h"
#include "screens/panel_manager.h"
#include "services/analytics_events.h"
#include "session/tip_controller.h"

namespace ambrel {

GameManager* GameManager::InstanceIn(eng::World& w) { return w.Slot<GameManager>().get(); }

PanelManager* GameManager::PanelsIn(eng::World& w) {
    GameManager* gm = InstanceIn(w);
    return gm ? gm->PanelMngr() : nullptr;
}

void GameManager::Awake() {
    // A second copy in the same world goes.
    auto& slot = world().Slot<GameManager>();
    if (slot && slot.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    slot = this;
    world().Slot<GameSession>() = this;
    world().time().timeScale = 1;
    isReviveClosed = false;
    isPowerUpAble = true;
    panelMngr = gameObject().GetComponent<PanelManager>();
    scoreMngr = gameObject().GetComponent<ScoreManager>();
    if (auto* g = world().Find(names::kHexGridManager)) hexGridManager = g->GetComponent<HexGridManager>();
    if (PublishingService* ps = PublishingService::Instance) {
        ps->AddOnSessionStartShown(IPublishingService::Action::Of(this, &GameManager::OnSessionStartShown));
        ps->AddOnSessionStartHidden(IPublishingService::Action::Of(this, &GameManager::OnSessionStartHidden));
    }
}

void GameManager::OnDestroy() {
    if (PublishingService* ps = PublishingService::Instance) {
        ps->RemoveOnSessionStartShown(IPublishingService::Action::Of(this, &GameManager::OnSessionStartShown));
        ps->RemoveOnSessionStartHidden(IPublishingService::Action::Of(this, &GameManager::OnSessionStartHidden));
    }
    if (auto& slot = world().Slot<GameManager>(); slot.get() == this) slot.reset();
    if (auto& session = world().Slot<GameSession>(); session.get() == this) session.reset();
}

void GameManager::Start() {
    missionStartedType = "new";
    if (hexGridManager) {
        eng::Ref<GameManager> self = this;
        hexGridManager->onSettled = [self] {
            if (!self) return;
            self->storePending = true;
            self->paidBeforeRest = false;
        };
    }
    auto& s = world().settings();
    if (Launch(world()).GameStart) {
        Launch(world()).GameStart = false;
        GameSlot::Daily(world(), false);
        int stored = s.GetInt(PrefGameState, 0);
        if (stored == static_cast<int>(States::Play) || stored == static_cast<int>(States::Pause)) {
            // A game was on the board when the app last left: resume it, paused.
            ResumeStoredGame(true);
        } else if (!onLaunch || !onLaunch()) {
            GameState(States::Start);
            IsReviveRequested(false);
        }
        return;
    }
    // Leaving a game beside the normal one marks it left, then the normal one is current.
    GameState(States::Start);
    GameSlot::Daily(world(), false);
    int retry = s.GetInt(PrefsRetry, 0);
    if (retry >= 1) {
        if (retry == 2) missionStartedType = "restarted";
        s.SetInt(PrefsRetry, 0);
        IsReviveRequested(false);
        Play();
    }
}

void GameManager::ResumeStoredGame(bool underWelcomeBack) {
    GameState(States::Start);
    resumingStoredGame = true;
    Play();
    resumingStoredGame = false;
    if (underWelcomeBack) GameState(States::Pause);
    RefundPaidBeforeRest();
    // A game stored before the best was kept with it began at the best stored now.
    auto& s = world().settings();
    if (scoreMngr && !s.HasKey(ScoreManager::PrefsBestBeforeGame))
        s.SetInt(ScoreManager::PrefsBestBeforeGame, scoreMngr->GetBestScore());
    if (scoreMngr) scoreMngr->Score(scoreMngr->LastScore());
    if (hexGridManager) hexGridManager->RestoreHexGrid();
    if (underWelcomeBack && panelMngr) panelMngr->ShowWelcomeBack();
}

void GameManager::GameState(States st) {
    gameState = st;
    world().settings().SetInt(GameSlot::Key(world(), PrefGameState), static_cast<int>(st));
}

bool GameManager::IsReviveRequested() const { return world().settings().GetInt(PrefsReviveRequested, 0) == 1; }
void GameManager::IsReviveRequested(bool v) { world().settings().SetInt(PrefsReviveRequested, v ? 1 : 0); }

float GameManager::SurpriseBoxFill() const {
    return surpriseBoxController && scoreMngr ? surpriseBoxController->GetFillPercent(scoreMngr->Score()) : 0.0f;
}

void GameManager::MusicPause(bool paused) {
    if (onMusicPause) onMusicPause(paused);
}

void GameManager::Play() {
    if (onPlay) onPlay();
    if (resumingStoredGame || missionStartedType == "revived")
        GameState(States::Play);
    else
        StoreNewGame();
    if (panelMngr) panelMngr->ShowHUDPanel();
    missionDuration = static_cast<float>(world().time().realtime);
    DontDestroyOnloadObject::GameCount(world(), eng::AddToCounter(DontDestroyOnloadObject::GameCount(world()), 1));
    analytics::MissionStarted(Launch(world()).isMissionTutorial, missionStartedType);
    if (missionStartedType != "revived" && scoreMngr) scoreMngr->Score(0);
}

// A popup that pauses can also open where no game is on the board (the shop on the home
// screen, a warning on the game-over screen). It leaves the state it found there, so that
// Play always means a playable game and a stored 1 or 2 always means a game to resume.
void GameManager::Pause(bool withPopup) {
    if (gameState == States::Play || gameState == States::Pause) GameState(States::Pause);
    if (withPopup && panelMngr) panelMngr->ShowPausePanel();
}

void GameManager::Unpause() {
    if (gameState == States::Pause) GameState(States::Play);
    if (panelMngr) panelMngr->ClosePausePanel();
    // A game stored on its game-over screen goes back to that screen as play resumes.
    if (gameState == States::Play && hexGridManager) hexGridManager->SpawnOwedGroup();
}

void GameManager::GameOver() {
    if (panelMngr && panelMngr->gameOverPanel && !panelMngr->gameOverPanel->activeInHierarchy()) {
        panelMngr->ShowGameOverPanel();
        return;
    }
    missionDuration = static_cast<float>(world().time().realtime) - missionDuration;
    analytics::GameOver(scoreMngr ? scoreMngr->Score() : 0);
    // The end and everything kept about it, in one transaction.
    const int score = scoreMngr ? scoreMngr->Score() : 0;
    gameState = States::GameOver;
    eng::Settings::Batch end;
    end.SetInt(GameSlot::Key(world(), PrefGameState), static_cast<int>(gameState));
    for (const auto& part : endParts) part(end, score);
    world().settings().Write(end);
    for (const auto& after : onGameEnded) after(score);
    MusicPause(true);
    ShowInterstitial(world(), InterstitialLocation::FAIL, [w = &world()] {
        if (GameManager* gm = InstanceIn(*w)) gm->MusicPause(false);
    });
}

void GameManager::Revive(int reviveSecondsLeft) {
    IsReviveRequested(true);
    if (!RewardedVideoReady()) {
        GameOver();
        return;
    }
    analytics::RvWatched(DDNAConstants::ScreenGameOver, DDNAConstants::RvTypeRevive, reviveSecondsLeft);
    eng::Ref<GameManager> self = this;
    PublishingService::Instance->ShowRewardedVideo([self](bool success) {
        GameManager* gm = self.get();
        if (!gm) return;
        if (success) {
            // The revive is the game's from now: the swept board is stored before the sweep
            // is seen, with the state, so a kill in the sweep's frames resumes it revived.
            if (gm->hexGridManager)
                gm->StoreMoment(MergeResolution::AfterReviveSweep(gm->hexGridManager->Snapshot()), "", States::Play,
                                eng::Settings::Batch().SetInt(PrefsReviveRequested, 1));
            gm->missionStartedType = "revived";
            gm->Play();
            if (gm->hexGridManager) gm->hexGridManager->Revive();
        } else {
            gm->isReviveClosed = true;
            gm->GameOver();
        }
    });
}

void GameManager::Retry(bool isMissionAbandoned) {
    MusicPause(true);
    eng::World* w = &world();
    ShowInterstitial(world(), InterstitialLocation::RETRY, [w, isMissionAbandoned] {
        if (GameManager* gm = InstanceIn(*w)) gm->MusicPause(false);
        auto& s = w->settings();
        // Until the starter-pack offer has been bought or closed once, a retry goes home,
        // where that offer is shown.
        if (s.GetInt("purchasedStarterPack", 0) == 1 || s.GetInt("starterPackCloseCounter", 0) != 0)
            s.SetInt(PrefsRetry, isMissionAbandoned ? 2 : 1);
        w->ReloadScene();
    });
}

void GameManager::Restart() { world().ReloadScene(); }

void GameManager::MissionAbandon() {
    missionDuration = static_cast<float>(world().time().realtime) - missionDuration;
    analytics::MissionAbandoned(Launch(world()).isMissionTutorial, missionDuration, missionStartedType,
                                SurpriseBoxFill());
}

void GameManager::CallBackToMainMenuLocation() {
    MusicPause(true);
    ShowInterstitial(world(), InterstitialLocation::BACK_TO_MAIN_MENU, [w = &world()] {
        GameManager* gm = InstanceIn(*w);
        if (!gm) return;
        gm->MusicPause(false);
        gm->Restart();
    });
}

void GameManager::ResetTutorial() {
    if (gameState == States::Pause) MissionAbandon();
    // Nothing is written before the advert, so a quit or kill during it resumes the game
    // as it was. After it, the reset, the end of the game left behind and the request for
    // the tutorial's game go in one transaction; the tutorial's game starts at the reload,
    // whatever the starter-pack offer's state.
    MusicPause(true);
    eng::World* w = &world();
    int score = scoreMngr ? scoreMngr->Score() : 0;
    ShowInterstitial(world(), InterstitialLocation::RETRY, [w, score] {
        if (GameManager* gm = InstanceIn(*w)) gm->MusicPause(false);
        eng::Settings& s = w->settings();
        eng::Settings::Batch b;
        TipController::ResetTip(b);
        b.SetString(HexGridManager::PrefsHexGridString, Board().Text())
            .SetString(HexGridManager::PrefsHexGroupString, "")
            .SetInt(ScoreManager::PrefsLastScore, 0)
            .SetInt(PrefGameState, static_cast<int>(States::Start))
            .DeleteKey(HexGridManager::PrefsChainPending)
            .DeleteKey(HexGridManager::PrefsChainCoins)
            .SetInt(PrefsRetry, 1);
        // The game given up keeps a best it reached.
        if (score > s.GetInt(ScoreManager::PrefsBestScore, 0)) b.SetInt(ScoreManager::PrefsBestScore, score);
        s.Write(b);
        w->ReloadScene();
    });
}

void GameManager::Update() {
    // The flag is cleared only after a successful store; until then the attempt is repeated each
    // frame.
    if (storePending && (gameState == States::Play || gameState == States::Pause) && StoreStableGame())
        storePending = false;
}

bool GameManager::StoreStableGame() {
    HexGridManager* grid = hexGridManager.get();
    if (!grid || !grid->IsStable() || !isPowerUpAble || paidBeforeRest) return false;
    StoreMoment(grid->Snapshot(), grid->GroupText(), gameState, {});
    return true;
}

void GameManager::StoreMoment(const Board& board, const std::string& group, States state, eng::Settings::Batch with) {
    WriteMoment(board, group, state, std::move(with), true);
}

void GameManager::StoreLaunch(const Board& landed, eng::Settings::Batch launch) {
    WriteMoment(landed, "", gameState, std::move(launch), false);
}

void GameManager::WriteMoment(const Board& board, const std::string& group, States state, eng::Settings::Batch with,
                              bool atRest) {
    if (atRest) HexGridManager::ClearChainPending(world(), with);
    with.SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGridString), board.Text())
        .SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGroupString), group)
        .SetInt(GameSlot::Key(world(), ScoreManager::PrefsLastScore), scoreMngr ? scoreMngr->Score() : 0)
        .SetInt(GameSlot::Key(world(), PrefGameState), static_cast<int>(state))
        .DeleteKey(PrefsPaidBeforeRest);
    for (const auto& part : restParts) part(with);
    // The best rises with the game, not only when it ends: a kill keeps it too.
    if (scoreMngr) scoreMngr->RaiseBest(with);
    world().settings().Write(with);
    paidBeforeRest = false;  // whatever was paid for belongs to this moment now
}

void GameManager::PayBeforeRest(CoinManager& coins, int price) {
    const int owed = world().settings().GetIntWithin(PrefsPaidBeforeRest, 0, 0, eng::kCounterCeiling);
    coins.Add(-price, eng::Settings::Batch().SetInt(PrefsPaidBeforeRest, eng::AddToCounter(owed, price)));
    paidBeforeRest = true;
}

void GameManager::RefundPaidBeforeRest() {
    auto& s = world().settings();
    if (!s.HasKey(PrefsPaidBeforeRest)) return;
    const int owed = s.GetIntWithin(PrefsPaidBeforeRest, 0, 0, eng::kCounterCeiling);
    eng::Settings::Batch b;
    b.DeleteKey(PrefsPaidBeforeRest);
    if (coinManager) {
        coinManager->Add(owed, b);
    } else {
        b.SetInt(CoinManager::CoinKey, eng::AddToCounter(s.GetIntWithin(CoinManager::CoinKey, CoinManager::DefaultCoin,
                                                                        0, CoinManager::MaxCoin),
                                                         owed, CoinManager::MaxCoin));
        s.Write(b);
    }
}

void GameManager::StoreNewGame() {
    gameState = States::Play;
    paidBeforeRest = false;
    eng::Settings::Batch b;
    b.SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGridString), Board().Text())
        .SetString(GameSlot::Key(world(), HexGridManager::PrefsHexGroupString), "")
        .SetInt(GameSlot::Key(world(), ScoreManager::PrefsLastScore), 0)
        .SetInt(GameSlot::Key(world(), PrefGameState), static_cast<int>(gameState))
        .DeleteKey(PrefsPaidBeforeRest);
    HexGridManager::ClearChainPending(world(), b);
    if (scoreMngr) b.SetInt(ScoreManager::PrefsBestBeforeGame, scoreMngr->GetBestScore());
    for (const auto& part : startParts) part(b);
    world().settings().Write(b);
}

void GameManager::StoreGame() {
    if (gameState == States::Play || gameState == States::Pause) {
        // Mid-chain the board is between two moves: the last stable store stands, so the
        // board, group and score that resume always belong to one moment. The best score
        // is the player's whatever the board: it is stored in either case.
        if (!StoreStableGame()) {
            if (scoreMngr) scoreMngr->StoreBestScore();
            return;
        }
        if (scoreMngr) scoreMngr->StoreBestAndLastScore();
        return;
    }
    if (scoreMngr) scoreMngr->StoreBestAndLastScore();
    if (hexGridManager) hexGridManager->StoreHexGrid();
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused) {
        pausedRealtime = world().time().realtime;
        if (scoreMngr) scoreMngr->StoreLeftScore();
        StoreGame();
        return;
    }
    if (world().time().realtime - pausedRealtime >= secondsInBgToPause && gameState == States::Play) {
        GameState(States::Pause);
        if (panelMngr) panelMngr->ShowWelcomeBack();
    }
}

void GameManager::OnApplicationQuit() {
    if (gameState != States::Play && gameState != States::Pause) return;
    if (scoreMngr) scoreMngr->StoreLeftScore();
    StoreGame();
    MissionAbandon();
}

}  // namespace ambrel
