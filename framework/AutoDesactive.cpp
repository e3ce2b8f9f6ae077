/*
 * Destroys the owning object through one shared step, Dismiss, reached from a timer, an animation
 * event or deactivation, the last two only when their flags are set.
 */
#include "framework/AutoDesactive.h"

// Delay and IgnoreTimeScale are copied into the routine here, so changing them later does not
// alter a countdown already started.
void AutoDesactive::Init() { StartRoutine(DismissAfter(Delay, IgnoreTimeScale)); }

Engine::Routine AutoDesactive::DismissAfter(float delay, bool realTime) {
    if (realTime)
        co_await Engine::RealSeconds(delay);
    else
        co_await Engine::Seconds(delay);
    Dismiss();
}

void AutoDesactive::OnAnimationPlayFinished(int /*animId*/) {
    if (DismissByAnimEvent) Dismiss();
}

void AutoDesactive::OnAnimationPlayFinished2(const std::string& /*animId*/) {
    if (DismissByAnimEvent) Dismiss();
}

void AutoDesactive::Desactive() { Object().SetActive(false); }

void AutoDesactive::OnDisable() {
    if (DismissWhenInvisible) Dismiss();
}

void AutoDesactive::Dismiss() { GetWorld().Destroy(ObjectHandle()); }

void AutoDesactive::LoadFields(Engine::Fields& fields) {
    fields.Read("Delay", Delay);
    fields.Read("IgnoreTimeScale", IgnoreTimeScale);
    fields.Read("DismissByAnimEvent", DismissByAnimEvent);
    fields.Read("DismissWhenInvisible", DismissWhenInvisible);
}
