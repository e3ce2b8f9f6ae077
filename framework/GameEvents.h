#pragma once
// Event classes the game declares for its menus. They are declared with their
// keys (see GameEvents.cpp) but lie outside what EventManager::Init creates;
// their Run does nothing yet. The rate event has its own file (RateEvent.h).
#include "framework/AEvent.h"

class GameEvents {
public:
    // Does nothing at run time; calling it keeps the linker from dropping the
    // declarations in GameEvents.cpp when nothing else refers to that file.
    static void EnsureDeclared();
};

class StartGameSoloEvent : public AEvent<> {
protected:
    void Run() override {}
};

class StartGameVersusEvent : public AEvent<> {
protected:
    void Run() override {}
};

class GotoShopEvent : public AEvent<> {
protected:
    void Run() override {}
};

class ShowRankEvent : public AEvent<> {
protected:
    void Run() override {}
};
