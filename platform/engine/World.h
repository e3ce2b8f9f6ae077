#pragma once
// The headless world: owns every scene object and component, runs their
// lifecycle, and steps one frame at a time with the time the driver hands it.
//
// Frame order (World::Step):
//   1. clock: frame count, frame time, game time (scaled), unscaled time
//   2. main-thread posts (events other threads handed over), input events
//   3. Start of components created before this frame, then Update
//   4. routines
//   5. tweens
//   6. delayed calls
//   7. fixed steps (physics) with their reports, capped per frame
//   8. end of frame: destruction of what was destroyed, then end-of-frame
//      hooks (the preferences store writes here)
// Objects and components created during a frame take part from the next
// frame on. Lists are never changed while they are walked: removals are
// swept after the walk.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace Engine {

class TweenManager;

struct TimeState {
    uint64_t FrameCount = 0;
    double DeltaTime = 0.0;          // game time of this frame
    double UnscaledDeltaTime = 0.0;  // real time of this frame
    double GameTime = 0.0;
    double UnscaledTime = 0.0;
    double TimeScale = 1.0;
    double FixedDeltaTime = 1.0 / 60.0;
    double MaximumDeltaTime = 1.0 / 3.0;  // a long hitch does not explode game time
    int MaxFixedStepsPerFrame = 8;
    double FixedAccumulator = 0.0;
    uint64_t FixedStepCount = 0;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the running game (or test) uses: the most recently created
    // one that is still alive.
    static World& Current();
    static bool HasCurrent();
    uint32_t Serial() const { return m_serial; }

    // ---- frames ----
    void Step(double realDeltaSeconds);
    bool InFrame() const { return m_inFrame; }
    const TimeState& Time() const { return m_time; }
    uint64_t FrameCount() const { return m_time.FrameCount; }
    double GameTime() const { return m_time.GameTime; }
    double UnscaledTime() const { return m_time.UnscaledTime; }
    double DeltaTime() const { return m_time.DeltaTime; }
    double TimeScale() const { return m_time.TimeScale; }
    void SetTimeScale(double scale) { m_time.TimeScale = scale < 0 ? 0 : scale; }
    void SetFixedDeltaTime(double dt) { m_time.FixedDeltaTime = dt > 0 ? dt : m_time.FixedDeltaTime; }
    void SetMaxFixedStepsPerFrame(int n) { m_time.MaxFixedStepsPerFrame = n < 1 ? 1 : n; }

    // ---- objects ----
    ObjectRef CreateObject(std::string name, ObjectRef parent = {});
    template <class T, class... Args>
    Ref<T> AddComponent(ObjectRef object, Args&&... args);
    void Destroy(ObjectRef object);
    void Destroy(SlotId component);
    template <class T>
    void Destroy(Ref<T> component) {
        Destroy(component.Id());
    }
    const std::vector<ObjectRef>& Roots() const { return m_roots; }
    // The first active object with this name, roots first, depth first.
    ObjectRef Find(std::string_view name) const;
    // "/Root/Child/Grandchild" from the roots.
    ObjectRef FindByPath(std::string_view path) const;
    template <class T>
    Ref<T> FindComponent(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> FindComponents(bool includeInactive = false) const;
    // Visits objects roots first, each subtree depth first in child order;
    // visit returns true to stop the walk.
    template <class Visit>
    void ForEachObject(bool includeInactive, Visit visit) const;
    size_t ObjectCount() const { return m_objectCount; }
    size_t ComponentCount() const { return m_componentCount; }

    // Slot lookups behind the handles.
    GameObject* ObjectAt(const SlotId& id) const;
    Component* ComponentAt(const SlotId& id) const;

    // ---- routines and delayed calls (owned by a component) ----
    // A routine on an inactive object does not start (0, and a warning in the log).
    RoutineId StartRoutine(const Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const SlotId& owner);
    size_t RoutineCount() const;
    uint64_t Invoke(const Component& owner, std::function<void()> fn, double delay, double repeat = -1.0);
    void CancelInvoke(uint64_t id);
    void CancelInvokesOf(const SlotId& owner);
    size_t InvokeCount() const { return m_invokes.size(); }

    // ---- hooks ----
    // Runs on the main thread at the start of the next frame. Safe to call
    // from any thread: this is how SDK callbacks reach the game.
    void Post(std::function<void()> fn);
    // Input events are delivered in step 2 of the next frame, in order.
    void EnqueueInput(std::function<void()> fn);
    using HookId = uint64_t;
    HookId AddFixedStepHandler(std::function<void(double)> fn);
    HookId AddEndOfFrameHandler(std::function<void()> fn);
    void RemoveHandler(HookId id);

    TweenManager& Tweens() { return *m_tweens; }

    // ---- internals used by GameObject, Component, templates ----
    void SetObjectActive(GameObject& object, bool active);
    void SetComponentEnabled(Component& c, bool enabled);
    void SetParent(GameObject& child, ObjectRef parent, bool worldPositionStays);
    // Staged creation for templates: objects and components exist but no
    // lifecycle step runs until Commit (or they vanish with Discard).
    ObjectRef CreateStagedObject(std::string name, ObjectRef parent);
    SlotId AddStagedComponent(ObjectRef object, std::unique_ptr<Component> c);
    void CommitStaged(ObjectRef root);
    void DiscardStaged(ObjectRef root);

private:
    struct ObjectSlot {
        std::unique_ptr<GameObject> Object;
        uint32_t Generation = 1;
    };
    struct ComponentSlot {
        std::unique_ptr<Component> Comp;
        uint32_t Generation = 1;
    };
    struct RoutineEntry {
        RoutineId Id;
        SlotId Owner;
        Routine::Handle Handle;
        bool Running = false;
        bool Stopped = false;
    };
    struct InvokeEntry {
        uint64_t Id;
        SlotId Owner;
        double Due;
        double Repeat;
        std::function<void()> Fn;
        bool Cancelled = false;
    };
    struct Hook {
        HookId Id;
        std::function<void(double)> Fixed;
        std::function<void()> EndOfFrame;
        bool Removed = false;
    };

    SlotId AllocObjectSlot();
    SlotId AllocComponentSlot();
    SlotId AttachComponent(GameObject& object, std::unique_ptr<Component> c);
    void RunCreationSteps(Component& c);
    void ActivateSubtree(GameObject& object);    // Awake/OnEnable where due
    void DeactivateSubtree(GameObject& object);  // OnDisable where due
    void CollectSubtree(GameObject& object, std::vector<GameObject*>& out);
    void CallStep(Component& c, void (Component::*step)(), const char* name);
    void FinishDestroyed();
    void FreeObject(GameObject& object);
    void FreeComponent(Component& c);
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunInvokes();
    void RunFixedSteps();
    void RunPosts();
    void RunEndOfFrame();
    void EndRoutine(RoutineEntry& e);
    void SweepUpdateList();

    uint32_t m_serial = 0;
    TimeState m_time;
    bool m_inFrame = false;
    std::vector<ObjectSlot> m_objects;
    std::vector<uint32_t> m_freeObjects;
    std::vector<ComponentSlot> m_components;
    std::vector<uint32_t> m_freeComponents;
    size_t m_objectCount = 0;
    size_t m_componentCount = 0;
    std::vector<ObjectRef> m_roots;
    std::vector<SlotId> m_updateList;  // in creation order
    std::vector<SlotId> m_startList;   // created, not yet started
    bool m_updateListDirty = false;
    std::vector<ObjectRef> m_destroyObjects;
    std::vector<SlotId> m_destroyComponents;
    std::deque<RoutineEntry> m_routines;
    RoutineId m_nextRoutineId = 1;
    bool m_walkingRoutines = false;
    std::vector<InvokeEntry> m_invokes;
    uint64_t m_nextInvokeId = 1;
    std::vector<Hook> m_hooks;
    HookId m_nextHookId = 1;
    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posts;
    std::vector<std::function<void()>> m_inputs;
    std::unique_ptr<TweenManager> m_tweens;
};

// ---- templates of GameObject / World ----

template <class T, class... Args>
Ref<T> World::AddComponent(ObjectRef object, Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Engine::Component");
    GameObject* go = object.Get();
    if (!go) DeadHandle("object");
    auto c = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    SlotId id = AttachComponent(*go, std::move(c));
    return Ref<T>(id);
}

template <class T, class... Args>
Ref<T> GameObject::AddComponent(Args&&... args) {
    return m_world->AddComponent<T>(m_self, std::forward<Args>(args)...);
}

template <class T>
Ref<T> GameObject::GetComponent() const {
    for (const SlotId& id : m_components) {
        Component* c = m_world->ComponentAt(id);
        if (c && dynamic_cast<T*>(c)) return Ref<T>(id);
    }
    return {};
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (const SlotId& id : m_components) {
        Component* c = m_world->ComponentAt(id);
        if (c && dynamic_cast<T*>(c)) out.push_back(Ref<T>(id));
    }
    return out;
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return {};
    if (auto r = GetComponent<T>()) return r;
    for (const ObjectRef& child : m_transform.Children()) {
        if (GameObject* c = child.Get())
            if (auto r = c->GetComponentInChildren<T>(includeInactive)) return r;
    }
    return {};
}

template <class T>
Ref<T> World::FindComponent(bool includeInactive) const {
    for (const ObjectRef& root : m_roots)
        if (GameObject* go = root.Get())
            if (auto r = go->GetComponentInChildren<T>(includeInactive)) return r;
    return {};
}

template <class Visit>
void World::ForEachObject(bool includeInactive, Visit visit) const {
    std::vector<const GameObject*> stack;
    for (auto it = m_roots.rbegin(); it != m_roots.rend(); ++it)
        if (const GameObject* go = it->Get()) stack.push_back(go);
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        // An inactive object hides its whole subtree.
        if (!includeInactive && !go->ActiveInHierarchy()) continue;
        if (visit(*go)) return;
        const auto& ch = go->GetTransform().Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            if (const GameObject* c = it->Get()) stack.push_back(c);
    }
}

template <class T>
std::vector<Ref<T>> World::FindComponents(bool includeInactive) const {
    std::vector<Ref<T>> out;
    ForEachObject(includeInactive, [&out](const GameObject& go) {
        for (auto& r : go.GetComponents<T>()) out.push_back(r);
        return false;
    });
    return out;
}

}  // namespace Engine
