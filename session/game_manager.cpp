#include "session/game_manager.h"

#include "engine/world.h"

namespace ambrel {

void GameManager::Awake() {
    // A second copy in the same world goes; a copy in another world (tests run several)
    // takes over.
    if (Instance && Instance != this && &Instance->world() == &world()) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().time().timeScale = 1;
}

void GameManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void GameManager::Pause(bool) { state = States::Pause; }

void GameManager::Unpause() { state = States::Play; }

void GameManager::GameOver() {
    state = States::GameOver;
    if (gameOverPanel) gameOverPanel->SetActive(true);
}

}  // namespace ambrel
