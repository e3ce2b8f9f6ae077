#pragma once
// Destroys its object `delay` seconds of game time after the object's first
// frame: fire-and-forget effects.
#include "platform/Engine.h"

class AutoDestroy : public Engine::Component {
public:
    float delay = 0.3f;

    void LoadFields(Engine::Fields& fields) override;

protected:
    void Start() override;

private:
    Engine::Routine DestroyAfter(float seconds);
};
