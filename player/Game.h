#pragma once
// The service locator: hands out the game's plain services (the player
// profile, the level table and the event bus), creating each through
// Singleton<T> on first use and keeping it for the rest of the process, and
// carries the readiness flags of the outside modules.
//
// It lives in player/ rather than framework/ because it hands out User and
// LevelManager, which are player data: here it sees both the framework (the
// bus, the holder) and the player types, and the dependency between the two
// libraries stays one way (kw_player -> kw_framework).
//
// Creating a service does not initialise it: whoever starts the game calls
// User().Init() and LevelManager().Init(). The bus initialises itself.
#include <memory>

#include "framework/EventManager.h"
#include "player/LevelManager.h"
#include "player/User.h"

namespace GGame {

class Game {
public:
    static ::LevelManager& LevelManager();
    static ::User& User();
    static ::EventManager& EventManager();

    static bool IsAnalysisInited() { return isAnalysisInited; }
    static void SetIsAnalysisInited(bool value) { isAnalysisInited = value; }
    static bool IsAdsInited() { return isAdsInited; }
    static void SetIsAdsInited(bool value) { isAdsInited = value; }
    static bool IsAllModuleInited() { return isAnalysisInited && isAdsInited; }

    // For tests only: forgets the services this locator handed out (and lets
    // the holders go of theirs) and clears the flags, so that each test starts
    // as a fresh process would. The game never calls it.
    static void ResetForTests();

private:
    static inline std::shared_ptr<::LevelManager> levelManager;
    static inline std::shared_ptr<::User> user;
    static inline std::shared_ptr<::EventManager> eventManager;
    static inline bool isAnalysisInited = false;
    static inline bool isAdsInited = false;
};

}  // namespace GGame
