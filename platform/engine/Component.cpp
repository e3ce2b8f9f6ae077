/*
 * Passes a component's enabling, routine and delayed-call requests on to its world, which carries
 * them out. Those calls go through m_world, which starts out null and must be set first.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Engine {

void Component::SetEnabled(bool enabled) { m_world->SetComponentEnabled(*this, enabled); }

bool Component::IsActiveAndEnabled() const { return m_enabled && m_enableCalled; }

bool Component::IsPendingDestroy() const {
    if (m_pendingDestroy) return true;
    // A component also counts as pending when its object is; an empty object handle does not.
    const GameObject* go = m_object.Get();
    return go && go->IsPendingDestroy();
}

RoutineId Component::StartRoutine(Routine routine) { return m_world->StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { m_world->StopRoutine(id); }
void Component::StopAllRoutines() { m_world->StopRoutinesOf(m_id); }

uint64_t Component::Invoke(std::function<void()> fn, float delaySeconds) {
    return m_world->Invoke(*this, std::move(fn), delaySeconds);
}
uint64_t Component::InvokeRepeating(std::function<void()> fn, float delaySeconds, float repeatSeconds) {
    // A zero or negative interval becomes a tiny positive one, so the call is still passed on as
    // repeating.
    return m_world->Invoke(*this, std::move(fn), delaySeconds, repeatSeconds > 0 ? repeatSeconds : 1e-6f);
}
void Component::CancelInvoke(uint64_t id) { m_world->CancelInvoke(id); }
void Component::CancelAllInvokes() { m_world->CancelInvokesOf(m_id); }

void Component::LoadFields(Fields&) {}

}  // namespace Engine
