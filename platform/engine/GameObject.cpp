/*
 * Activity is worked out afresh by walking up the parent chain, while changes to it go through the
 * world.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/World.h"

namespace Engine {

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_transform.m_parent.Get())
        if (!o->m_activeSelf) return false;
    return true;
}

void GameObject::SetActive(bool active) { m_world->SetObjectActive(*this, active); }

}  // namespace Engine
