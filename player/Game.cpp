#include "player/Game.h"

namespace GGame {
namespace {

// The locator keeps its own reference, so a later Create() or Destroy() on
// the holder does not change what it hands out.
template <class T>
T& Lookup(std::shared_ptr<T>& cached) {
    if (!cached) {
        Singleton<T>::Create();
        cached = Singleton<T>::Instance();
    }
    return *cached;
}

}  // namespace

::LevelManager& Game::LevelManager() { return Lookup(levelManager); }
::User& Game::User() { return Lookup(user); }
::EventManager& Game::EventManager() { return Lookup(eventManager); }

void Game::ResetForTests() {
    levelManager.reset();
    user.reset();
    eventManager.reset();
    Singleton<::LevelManager>::Destroy();
    Singleton<::User>::Destroy();
    Singleton<::EventManager>::Destroy();
    isAnalysisInited = false;
    isAdsInited = false;
}

}  // namespace GGame
