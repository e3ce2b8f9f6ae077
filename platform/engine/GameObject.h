#pragma once
// A scene object: a name, an active flag, a layer, a transform and the
// components it owns. The world owns the object; refer to it by ObjectRef.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/Transform.h"

namespace Engine {

class GameObject {
public:
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }

    bool ActiveSelf() const { return m_activeSelf; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    // Enabling runs the creation step of components that never had it and
    // the enable step; disabling runs the disable step, on the whole subtree.
    void SetActive(bool active);

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    ObjectRef Self() const { return m_self; }
    World& GetWorld() const { return *m_world; }

    template <class T, class... Args>
    Ref<T> AddComponent(Args&&... args);
    // The first component of type T (or derived from it), in order added.
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    // Searches this object, then its descendants depth first in child order.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    const std::vector<SlotId>& ComponentIds() const { return m_components; }

    bool IsPendingDestroy() const { return m_pendingDestroy; }

private:
    friend class World;
    friend class Transform;
    World* m_world = nullptr;
    ObjectRef m_self;
    std::string m_name;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_pendingDestroy = false;
    bool m_staged = false;  // being built from a template: no lifecycle yet
    Transform m_transform;
    std::vector<SlotId> m_components;
};

}  // namespace Engine
