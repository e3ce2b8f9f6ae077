#pragma once
// Base of every scene component. The engine owns the lifecycle and calls the
// steps in this order (see World.h for the frame):
//   Awake      once, when the object is first active in the hierarchy (for a
//              template: after every field of every object is loaded)
//   OnEnable   each time it becomes enabled and active
//   Start      once, before its first Update, at the start of the first frame
//              after its creation in which it is enabled and active
//   Update     every frame while enabled and active
//   OnDisable  each time it stops being enabled and active (also before
//              destruction)
//   OnDestroy  once, at the end of the frame in which it was destroyed
// Routines and delayed calls belong to their component and end with it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace Engine {

class Fields;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& Object() const { return *m_object.Get(); }
    ObjectRef ObjectHandle() const { return m_object; }
    Transform& GetTransform() const { return m_object.Get()->GetTransform(); }
    World& GetWorld() const { return *m_world; }
    SlotId Id() const { return m_id; }
    template <class T>
    Ref<T> RefTo() const {
        return Ref<T>(m_id);
    }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsPendingDestroy() const;

    template <class T>
    Ref<T> GetComponent() const {
        return Object().GetComponent<T>();
    }

    // Starts a routine owned by this component. Its first step runs now.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Delayed calls in game time, owned by this component.
    uint64_t Invoke(std::function<void()> fn, float delaySeconds);
    uint64_t InvokeRepeating(std::function<void()> fn, float delaySeconds, float repeatSeconds);
    void CancelInvoke(uint64_t id);
    void CancelAllInvokes();

    // Reads this component's fields from a template. Unknown fields are an
    // error, so a typo in a data file is reported rather than ignored.
    virtual void LoadFields(Fields& fields);

protected:
    Component() = default;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    World* m_world = nullptr;
    ObjectRef m_object;
    SlotId m_id;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool m_pendingDestroy = false;
    bool m_destroyed = false;
    bool m_inUpdateList = false;
};

}  // namespace Engine
