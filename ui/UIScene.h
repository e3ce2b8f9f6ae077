#pragma once
// Puts the game's UI into a world: the UI root (a canvas with the screens
// layer, the popup layer and the UI manager, "UI/UIRoot"), then the screens
// that live for the whole run, from bottom to top: the touch surface, the
// level HUD and the main screen, wired into the manager. A screen file that
// cannot be used is reported with its file and field and left out; the game
// goes on without it.
#include <string>

#include "platform/UI.h"

class UIManager;

class UIScene {
public:
    struct Paths {
        std::string Root = "UI/UIRoot";
        std::string TouchPad = "UI/TouchPad";
        std::string GameScreen = "UI/GameScreen";
        std::string MainScreen = "UI/MainScreen";
    };
    // The manager, or empty when the root itself could not be made.
    static Engine::Ref<UIManager> Build(Engine::World& world, const Paths& paths);
    static Engine::Ref<UIManager> Build(Engine::World& world) { return Build(world, Paths{}); }
};
