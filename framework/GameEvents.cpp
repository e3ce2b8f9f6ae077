/*
 * Adds each class to the global registry during static initialisation, under the Game module;
 * reordering the lines changes the order Of() returns.
 */
#include "framework/GameEvents.h"

#include "framework/EventRegistry.h"
#include "framework/RateEvent.h"

// In declaration order.
KW_DECLARE_EVENT(StartGameSoloEvent, EventModule::Game, "StartGameSolo");
KW_DECLARE_EVENT(StartGameVersusEvent, EventModule::Game, "StartGameVersus");
KW_DECLARE_EVENT(GotoShopEvent, EventModule::Game, "GotoShop");
KW_DECLARE_EVENT(RateEvent, EventModule::Game, "Rate");
KW_DECLARE_EVENT(ShowRankEvent, EventModule::Game, "ShowRank");

void GameEvents::EnsureDeclared() {}
