#pragma once
// Removes an effect object by itself: after Delay seconds once Init() is
// called, when its animation says it is done, or when it is switched off.
#include "platform/Engine.h"

class AutoDesactive : public Engine::Component {
public:
    float Delay = 1.0f;
    // Count Delay in real time, so the effect also goes while the game is paused.
    bool IgnoreTimeScale = false;
    bool DismissByAnimEvent = false;
    bool DismissWhenInvisible = false;

    // Destroys the object after Delay seconds (game or real time).
    void Init();
    // Animation-event entry points: destroy the object at once when
    // DismissByAnimEvent is set.
    void OnAnimationPlayFinished(int animId);
    void OnAnimationPlayFinished2(const std::string& animId);
    // Deactivates the object (which destroys it when DismissWhenInvisible).
    void Desactive();

    void LoadFields(Engine::Fields& fields) override;

protected:
    void OnDisable() override;

private:
    Engine::Routine DismissAfter(float delay, bool realTime);
    void Dismiss();
};
