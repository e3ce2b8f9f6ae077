/*
 * Start copies delay into a routine, so changing the field later does not move the destruction.
 */
#include "framework/AutoDestroy.h"

void AutoDestroy::Start() { StartRoutine(DestroyAfter(delay)); }

Engine::Routine AutoDestroy::DestroyAfter(float seconds) {
    co_await Engine::Seconds(seconds);
    GetWorld().Destroy(ObjectHandle());
}

void AutoDestroy::LoadFields(Engine::Fields& fields) { fields.Read("delay", delay); }
