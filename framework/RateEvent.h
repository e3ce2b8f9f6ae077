#pragma once
// Sent when the player asks to rate the game: opens this app's page in the
// platform's app store through the installed store launcher.
#include "framework/AEvent.h"

class RateEvent : public AEvent<> {
protected:
    void Run() override;
};
