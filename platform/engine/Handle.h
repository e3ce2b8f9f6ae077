#pragma once
// Handles to scene objects and components: a world serial, a slot index and
// a generation. A handle never dangles: once its target is destroyed (at the
// end of the frame it was asked for) it tests false. Keep handles, never raw
// pointers, from one frame to the next.
#include <cstdint>
#include <functional>
#include <type_traits>

namespace Engine {

class World;
class GameObject;
class Component;

struct SlotId {
    uint32_t WorldSerial = 0;  // 0 = no world: the empty handle
    uint32_t Index = 0;
    uint32_t Generation = 0;
    bool operator==(const SlotId&) const = default;
    auto operator<=>(const SlotId&) const = default;
};

// Looks a world up by its serial; null when that world is gone.
World* WorldBySerial(uint32_t serial);

class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(SlotId id) : m_id(id) {}

    GameObject* Get() const;         // null when dead
    GameObject* operator->() const;  // asserts alive
    GameObject& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Alive but asked to be destroyed at the end of this frame.
    bool IsPendingDestroy() const;
    const SlotId& Id() const { return m_id; }
    bool operator==(const ObjectRef& o) const { return m_id == o.m_id; }
    auto operator<=>(const ObjectRef& o) const { return m_id <=> o.m_id; }

private:
    SlotId m_id;
};

Component* ComponentFromSlot(const SlotId& id);

template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(SlotId id) : m_id(id) {}
    // A handle to a derived component converts to a handle to its base.
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : m_id(other.Id()) {}

    T* Get() const { return static_cast<T*>(ComponentFromSlot(m_id)); }
    T* operator->() const;
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsPendingDestroy() const;
    const SlotId& Id() const { return m_id; }
    bool operator==(const Ref& o) const { return m_id == o.m_id; }
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return m_id == o.Id();
    }

private:
    SlotId m_id;
};

[[noreturn]] void DeadHandle(const char* what);
bool ComponentPendingDestroy(const SlotId& id);

template <class T>
T* Ref<T>::operator->() const {
    T* p = Get();
    if (!p) DeadHandle("component");
    return p;
}

template <class T>
bool Ref<T>::IsPendingDestroy() const {
    return ComponentPendingDestroy(m_id);
}

}  // namespace Engine
