/*
 * Runs a scene of game objects and components frame by frame. Objects and components sit in slot
 * tables and are reached through handles of world serial, slot index and generation, so a handle
 * to something freed finds nothing. Step drives one frame in a fixed order: posted events, starts,
 * updates, routines, tweens, delayed calls, fixed steps, then destruction and end-of-frame
 * handlers. Destroy marks and queues, and FinishDestroyed frees later, which keeps pointers usable
 * while callbacks run. Staged objects hold back their lifecycle calls until CommitStaged, or go
 * away through DiscardStaged.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/Log.h"
#include "platform/Tweening.h"
#include "platform/engine/CallOut.h"

namespace Engine {
namespace {
// Worlds by serial. Serial 0 is never used, so an empty handle finds nothing,
// and a handle of a world that is gone finds nothing even if a new world
// lives at the same address.
std::vector<World*>& Worlds() {
    // Built on first use, so the null entry for serial 0 is in place even for a world constructed
    // during static initialisation.
    static std::vector<World*> worlds{nullptr};
    return worlds;
}
// The world that Current() returns. The constructor, the destructor and Step all set it, so with
// several worlds it follows the one created or stepped last.
World* g_current = nullptr;

std::string Describe(const std::exception_ptr& e) { return ExceptionText(e); }
}  // namespace

World* WorldBySerial(uint32_t serial) {
    auto& w = Worlds();
    return serial < w.size() ? w[serial] : nullptr;
}

// Resolves the handle afresh on each call: serial to world, then index and generation to object.
// Null means the world or the object is gone.
GameObject* ObjectRef::Get() const {
    World* w = WorldBySerial(m_id.WorldSerial);
    return w ? w->ObjectAt(m_id) : nullptr;
}

// Does not return null: DeadHandle aborts first. Code that can meet a destroyed object has to test
// Get() instead.
GameObject* ObjectRef::operator->() const {
    GameObject* p = Get();
    if (!p) DeadHandle("object");
    return p;
}

// False for an object that is already freed as well as for one that is not marked, so false alone
// does not prove the object exists.
bool ObjectRef::IsPendingDestroy() const {
    GameObject* p = Get();
    return p && p->IsPendingDestroy();
}

Component* ComponentFromSlot(const SlotId& id) {
    World* w = WorldBySerial(id.WorldSerial);
    return w ? w->ComponentAt(id) : nullptr;
}

// As with objects, a component that no longer exists gives false, not true.
bool ComponentPendingDestroy(const SlotId& id) {
    Component* c = ComponentFromSlot(id);
    return c && c->IsPendingDestroy();
}

void DeadHandle(const char* what) {
    // Dereferencing a dead handle is a programming error; fail loudly where it
    // happened rather than corrupting memory later.
    Log::Error(std::string("dereferenced a dead ") + what + " handle");
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// ---------------------------------------------------------------- world

World::World() {
    auto& w = Worlds();
    // The serial is the index the world is about to take. The first world gets 1 because entry 0
    // is the null placeholder.
    m_serial = static_cast<uint32_t>(w.size());
    w.push_back(this);
    g_current = this;
    m_tweens = std::make_unique<TweenManager>(m_serial);
}

World::~World() {
    // Every live component gets its disable and destroy steps, as at the end
    // of a frame, so components can rely on OnDestroy for their clean-up.
    g_current = this;
    for (const ObjectRef& r : std::vector<ObjectRef>(m_roots)) Destroy(r);
    // Runs the queued disable and destroy steps while routines, tweens and both slot tables still
    // exist, since those steps may use them.
    FinishDestroyed();
    // Then end what is left without lifecycle calls: routines first (their
    // frames may hold handles), then components and objects.
    for (auto& r : m_routines)
        if (r.Handle) r.Handle.destroy();
    m_routines.clear();
    m_invokes.clear();
    m_tweens.reset();
    m_components.clear();
    m_objects.clear();
    // The entry is nulled, not erased: erasing would shift later worlds away from their serials
    // and let a serial be used twice.
    Worlds()[m_serial] = nullptr;
    if (g_current == this) {
        g_current = nullptr;
        // Fall back to the surviving world with the highest serial, which is the newest one. With
        // none left, g_current stays null.
        for (auto it = Worlds().rbegin(); it != Worlds().rend(); ++it)
            if (*it) {
                g_current = *it;
                break;
            }
    }
}

// Aborts when there is no world, so callers that may run without one check HasCurrent first.
World& World::Current() {
    if (!g_current) {
        Log::Error("no world exists");
        std::abort();
    }
    return *g_current;
}

bool World::HasCurrent() { return g_current != nullptr; }

// A handle must match in serial, range and generation. For example, a handle to slot 3 at
// generation 1 fails once that slot is freed and moves to generation 2, even when a new object
// already occupies it.
GameObject* World::ObjectAt(const SlotId& id) const {
    if (id.WorldSerial != m_serial || id.Index >= m_objects.size()) return nullptr;
    const ObjectSlot& s = m_objects[id.Index];
    return s.Generation == id.Generation ? s.Object.get() : nullptr;
}

Component* World::ComponentAt(const SlotId& id) const {
    if (id.WorldSerial != m_serial || id.Index >= m_components.size()) return nullptr;
    const ComponentSlot& s = m_components[id.Index];
    return s.Generation == id.Generation ? s.Comp.get() : nullptr;
}

// Reuses the most recently freed slot before growing the table. Its generation was already raised
// when it was freed, so the id returned here differs from those of earlier occupants. The slot is
// still empty, and the caller fills it. Growth may move the slots, but the objects are held by
// pointer and stay where they are.
SlotId World::AllocObjectSlot() {
    uint32_t index;
    if (!m_freeObjects.empty()) {
        index = m_freeObjects.back();
        m_freeObjects.pop_back();
    } else {
        index = static_cast<uint32_t>(m_objects.size());
        m_objects.emplace_back();
    }
    return SlotId{m_serial, index, m_objects[index].Generation};
}

SlotId World::AllocComponentSlot() {
    uint32_t index;
    if (!m_freeComponents.empty()) {
        index = m_freeComponents.back();
        m_freeComponents.pop_back();
    } else {
        index = static_cast<uint32_t>(m_components.size());
        m_components.emplace_back();
    }
    return SlotId{m_serial, index, m_components[index].Generation};
}

// Creates the object and links it into the hierarchy at once, but marks it staged so that
// components attached to it get no creation steps yet. A parent handle that finds nothing makes
// the new object a root.
ObjectRef World::CreateStagedObject(std::string name, ObjectRef parent) {
    SlotId id = AllocObjectSlot();
    auto go = std::make_unique<GameObject>();
    go->m_world = this;
    go->m_self = ObjectRef(id);
    go->m_name = std::move(name);
    go->m_transform.m_owner = go->m_self;
    go->m_staged = true;
    GameObject* raw = go.get();
    m_objects[id.Index].Object = std::move(go);
    ++m_objectCount;
    if (GameObject* p = parent.Get()) {
        raw->m_transform.m_parent = parent;
        p->m_transform.m_children.push_back(raw->m_self);
    } else {
        m_roots.push_back(raw->m_self);
    }
    return raw->m_self;
}

// The object has no components yet, so clearing the staged flag is enough and there are no
// creation steps to catch up on.
ObjectRef World::CreateObject(std::string name, ObjectRef parent) {
    ObjectRef r = CreateStagedObject(std::move(name), parent);
    r.Get()->m_staged = false;
    return r;
}

// Takes ownership of the component and gives it its world, object and id before any callback,
// because Awake may use all three. On a staged object the creation steps are left to CommitStaged,
// which also adds the component to the start and update lists.
SlotId World::AttachComponent(GameObject& object, std::unique_ptr<Component> c) {
    SlotId id = AllocComponentSlot();
    c->m_world = this;
    c->m_object = object.m_self;
    c->m_id = id;
    Component* raw = c.get();
    m_components[id.Index].Comp = std::move(c);
    ++m_componentCount;
    object.m_components.push_back(id);
    if (!object.m_staged) RunCreationSteps(*raw);
    return id;
}

SlotId World::AddStagedComponent(ObjectRef object, std::unique_ptr<Component> c) {
    GameObject* go = object.Get();
    if (!go) DeadHandle("object");
    return AttachComponent(*go, std::move(c));
}

void World::RunCreationSteps(Component& c) {
    // A component joins the start list and update list now but takes part in
    // them only from the next frame (the walks use the sizes they began with).
    m_startList.push_back(c.m_id);
    m_updateList.push_back(c.m_id);
    c.m_inUpdateList = true;
    GameObject& go = c.Object();
    // On an inactive object nothing is called now. ActivateSubtree runs the missed steps when the
    // object becomes active.
    if (!go.ActiveInHierarchy() || go.m_pendingDestroy) return;
    if (!c.m_awoken) {
        // Set before the call, so that an Awake which toggles its own object or component does not
        // bring about a second Awake.
        c.m_awoken = true;
        CallStep(c, &Component::Awake, "Awake");
    }
    // Everything is checked again because Awake may have disabled the component, deactivated its
    // object or already caused OnEnable to run.
    if (ComponentAt(c.m_id) && c.m_enabled && !c.m_enableCalled && c.Object().ActiveInHierarchy()) {
        c.m_enableCalled = true;
        CallStep(c, &Component::OnEnable, "OnEnable");
    }
}

// Ends the staged state of a whole subtree, then runs its held-back creation steps in two passes.
// A root handle that finds nothing is ignored.
void World::CommitStaged(ObjectRef root) {
    GameObject* go = root.Get();
    if (!go) return;
    std::vector<GameObject*> all;
    CollectSubtree(*go, all);
    std::vector<SlotId> comps;
    for (GameObject* o : all) {
        // The flags are cleared across the subtree before any callback. A component that an Awake
        // adds to one of these objects then goes through AttachComponent's immediate path, as the
        // list collected here does not include it.
        o->m_staged = false;
        for (auto& id : o->m_components) comps.push_back(id);
    }
    for (auto& id : comps) {
        m_startList.push_back(id);
        m_updateList.push_back(id);
        if (Component* c = ComponentAt(id)) c->m_inUpdateList = true;
    }
    // Every creation step of the copy runs before any enable step, so a
    // component may reach its siblings in Awake and find them initialised by
    // the time OnEnable and Start run.
    for (auto& id : comps) {
        Component* c = ComponentAt(id);
        if (!c || c->m_awoken || !c->Object().ActiveInHierarchy() || c->Object().m_pendingDestroy) continue;
        c->m_awoken = true;
        CallStep(*c, &Component::Awake, "Awake");
    }
    // The second pass skips components that were not awoken, such as those on inactive objects,
    // and those whose OnEnable has already been caused by another component's callback.
    for (auto& id : comps) {
        Component* c = ComponentAt(id);
        if (!c || !c->m_awoken || !c->m_enabled || c->m_enableCalled || !c->Object().ActiveInHierarchy()) continue;
        c->m_enableCalled = true;
        CallStep(*c, &Component::OnEnable, "OnEnable");
    }
}

void World::DiscardStaged(ObjectRef root) {
    GameObject* go = root.Get();
    if (!go) return;
    std::vector<GameObject*> all;
    CollectSubtree(*go, all);
    // Detach from the parent or the roots, then free without lifecycle calls:
    // nothing of a rejected template ever ran.
    if (GameObject* p = go->m_transform.m_parent.Get()) {
        std::erase(p->m_transform.m_children, root);
    } else {
        std::erase(m_roots, root);
    }
    // CollectSubtree lists parents before their children, so walking backwards frees the children
    // first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        for (auto& id : (*it)->m_components)
            if (Component* c = ComponentAt(id)) FreeComponent(*c);
        (*it)->m_components.clear();
        FreeObject(**it);
    }
}

// Appends the object and then its descendants, depth first, skipping child handles that no longer
// resolve. The raw pointers hold only until objects are freed, which is why callers that run
// callbacks first gather component ids.
void World::CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
    out.push_back(&object);
    for (size_t i = 0; i < object.m_transform.m_children.size(); ++i)
        if (GameObject* c = object.m_transform.m_children[i].Get()) CollectSubtree(*c, out);
}

void World::CallStep(Component& c, void (Component::*step)(), const char* name) {
    // A failing step is reported and isolated: the frame goes on.
    CallOut(std::string(name) + " of a component on \"" + c.Object().Name() + "\"", [&] { (c.*step)(); });
}

// Catches up on creation steps below an object that has just become active. Descendants that are
// switched off themselves are left out. Unlike CommitStaged, it gives each component Awake and
// OnEnable together before moving on to the next.
void World::ActivateSubtree(GameObject& object) {
    if (!object.ActiveInHierarchy() || object.m_pendingDestroy) return;
    std::vector<GameObject*> all;
    CollectSubtree(object, all);
    std::vector<SlotId> comps;
    for (GameObject* o : all)
        if (o->ActiveInHierarchy() && !o->m_staged)
            for (auto& id : o->m_components) comps.push_back(id);
    for (auto& id : comps) {
        Component* c = ComponentAt(id);
        if (!c || !c->Object().ActiveInHierarchy()) continue;
        if (!c->m_awoken) {
            c->m_awoken = true;
            CallStep(*c, &Component::Awake, "Awake");
        }
        // Looked up again after Awake, which may have changed the flags tested below.
        c = ComponentAt(id);
        if (c && c->m_enabled && !c->m_enableCalled && c->Object().ActiveInHierarchy()) {
            c->m_enableCalled = true;
            CallStep(*c, &Component::OnEnable, "OnEnable");
        }
    }
}

// Calls OnDisable on the components whose OnEnable ran, tracked by m_enableCalled. Clearing that
// flag before the call keeps the two paired: one OnDisable per OnEnable, even if the callback
// deactivates the object again.
void World::DeactivateSubtree(GameObject& object) {
    std::vector<GameObject*> all;
    CollectSubtree(object, all);
    std::vector<SlotId> comps;
    for (GameObject* o : all)
        for (auto& id : o->m_components) comps.push_back(id);
    for (auto& id : comps) {
        Component* c = ComponentAt(id);
        if (!c || !c->m_enableCalled) continue;
        c->m_enableCalled = false;
        CallStep(*c, &Component::OnDisable, "OnDisable");
        // An inactive object's routines end, as they would on a device.
        StopRoutinesOf(id);
    }
}

void World::SetObjectActive(GameObject& object, bool active) {
    if (object.m_activeSelf == active) return;
    if (active) {
        object.m_activeSelf = true;
        ActivateSubtree(object);
    } else {
        // Has to be read before the flag changes. If a parent was already inactive, the components
        // here were not enabled through the hierarchy, and switching this object off calls
        // nothing.
        const bool wasActive = object.ActiveInHierarchy();
        object.m_activeSelf = false;
        if (wasActive) DeactivateSubtree(object);
    }
}

void World::SetComponentEnabled(Component& c, bool enabled) {
    if (c.m_enabled == enabled) return;
    c.m_enabled = enabled;
    // A staged component just records the setting; CommitStaged reads it when it decides whether
    // to call OnEnable.
    if (c.m_object.Get()->m_staged) return;
    if (enabled) {
        if (c.Object().ActiveInHierarchy() && !c.m_pendingDestroy) {
            if (!c.m_awoken) {
                c.m_awoken = true;
                CallStep(c, &Component::Awake, "Awake");
            }
            // m_enabled is tested again because Awake may have switched the component back off.
            if (!c.m_enableCalled && c.m_enabled) {
                c.m_enableCalled = true;
                CallStep(c, &Component::OnEnable, "OnEnable");
            }
        }
    } else if (c.m_enableCalled) {
        // Switching off a single component does not end its routines, unlike deactivating its
        // object, which stops them in DeactivateSubtree.
        c.m_enableCalled = false;
        CallStep(c, &Component::OnDisable, "OnDisable");
    }
}

// Moves a child under a new parent, or to the roots when the parent handle finds nothing. The
// child goes to the end of its new list, even when the parent stays the same. Active state can
// change through the move, so the matching enable or disable steps follow once the links are
// settled.
void World::SetParent(GameObject& child, ObjectRef parent, bool worldPositionStays) {
    GameObject* np = parent.Get();
    if (np == &child) return;
    // Refuse cycles: a node cannot move under its own descendant.
    for (GameObject* a = np; a; a = a->m_transform.m_parent.Get())
        if (a == &child) {
            Log::Error("cannot parent \"" + child.m_name + "\" under its own descendant \"" + np->m_name + "\"");
            return;
        }
    const bool wasActive = child.ActiveInHierarchy();
    glm::vec3 wp{}, ws{};
    glm::quat wr{};
    // The world pose is read before relinking, because the same local values under another parent
    // would describe a different pose.
    if (worldPositionStays) {
        wp = child.m_transform.Position();
        wr = child.m_transform.Rotation();
        ws = child.m_transform.LossyScale();
    }
    if (GameObject* op = child.m_transform.m_parent.Get())
        std::erase(op->m_transform.m_children, child.m_self);
    else
        std::erase(m_roots, child.m_self);
    child.m_transform.m_parent = np ? parent : ObjectRef{};
    if (np)
        np->m_transform.m_children.push_back(child.m_self);
    else
        m_roots.push_back(child.m_self);
    if (worldPositionStays) {
        child.m_transform.SetRotation(wr);
        child.m_transform.SetPosition(wp);
        glm::vec3 ps = np ? np->m_transform.LossyScale() : glm::vec3(1.0f);
        // Divides the old world scale by the new parent's, axis by axis: world scale 2 under a
        // parent of scale 4 gives local scale 0.5. On an axis where the parent's scale is 0 the
        // world value is kept, which avoids a division by zero.
        auto safe = [](float a, float b) { return b != 0.0f ? a / b : a; };
        child.m_transform.m_localScale = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    }
    const bool isActive = child.ActiveInHierarchy();
    if (!child.m_staged) {
        if (wasActive && !isActive) DeactivateSubtree(child);
        if (!wasActive && isActive) ActivateSubtree(child);
    }
}

// ---------------------------------------------------------------- destruction

void World::Destroy(ObjectRef object) {
    GameObject* go = object.Get();
    if (!go || go->m_pendingDestroy) return;
    go->m_pendingDestroy = true;
    m_destroyObjects.push_back(object);
}

void World::Destroy(SlotId component) {
    Component* c = ComponentAt(component);
    if (!c || c->m_pendingDestroy) return;
    c->m_pendingDestroy = true;
    m_destroyComponents.push_back(component);
}

void World::FinishDestroyed() {
    // Destroy steps may destroy more; keep going until nothing is left, with a
    // bound so a component that re-creates and destroys forever cannot hang.
    constexpr int MaxRounds = 64;
    for (int round = 0; !m_destroyObjects.empty() || !m_destroyComponents.empty(); ++round) {
        if (round == MaxRounds) {
            Log::Warning("destroy steps kept destroying more for " + std::to_string(MaxRounds) + " rounds; " +
                         std::to_string(m_destroyObjects.size()) + " objects and " +
                         std::to_string(m_destroyComponents.size()) + " components wait for the next frame");
            break;
        }
        // The queue is taken over whole, so destroy requests made by the callbacks below land in a
        // fresh list and are handled in the next round.
        auto comps = std::move(m_destroyComponents);
        m_destroyComponents.clear();
        for (auto& id : comps) {
            Component* c = ComponentAt(id);
            if (!c) continue;
            if (c->m_enableCalled) {
                c->m_enableCalled = false;
                CallStep(*c, &Component::OnDisable, "OnDisable");
            }
            // A component that was never awoken gets no OnDestroy, so OnDestroy can count on Awake
            // having been called.
            if (c->m_awoken) CallStep(*c, &Component::OnDestroy, "OnDestroy");
            if ((c = ComponentAt(id))) {
                GameObject& go = c->Object();
                // The id is removed from the object's list before the component is freed, since
                // the object itself lives on.
                std::erase(go.m_components, id);
                FreeComponent(*c);
            }
        }
        auto objs = std::move(m_destroyObjects);
        m_destroyObjects.clear();
        std::vector<ObjectRef> touchedParents;
        bool rootsTouched = false;
        for (auto& ref : objs) {
            GameObject* go = ref.Get();
            // Already freed with an earlier entry of this batch. If a parent and its child are
            // both queued, parent first, the child goes with the parent's subtree and its own
            // entry ends here.
            if (!go) continue;
            std::vector<GameObject*> all;
            CollectSubtree(*go, all);
            // Marks the descendants too, so a later Destroy on one of them does nothing and a
            // component added to one during these callbacks is not awoken.
            for (GameObject* o : all) o->m_pendingDestroy = true;
            std::vector<SlotId> ids;
            for (GameObject* o : all)
                for (auto& id : o->m_components) ids.push_back(id);
            // The whole subtree is disabled before the first OnDestroy, so no component here is
            // destroyed while a sibling is still enabled.
            for (auto& id : ids) {
                Component* c = ComponentAt(id);
                if (c && c->m_enableCalled) {
                    c->m_enableCalled = false;
                    CallStep(*c, &Component::OnDisable, "OnDisable");
                }
            }
            for (auto& id : ids) {
                Component* c = ComponentAt(id);
                if (c && c->m_awoken && !c->m_destroyed) {
                    c->m_destroyed = true;
                    CallStep(*c, &Component::OnDestroy, "OnDestroy");
                }
            }
            // Re-collect: destroy steps may have added children. The parent's
            // child list (or the root list) is swept once after the batch,
            // so destroying many siblings stays linear.
            all.clear();
            if ((go = ref.Get())) {
                CollectSubtree(*go, all);
                if (GameObject* p = go->m_transform.m_parent.Get())
                    touchedParents.push_back(p->m_self);
                else
                    rootsTouched = true;
            }
            // Backwards, so children are freed before their parents.
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                GameObject* o = *it;
                for (auto& id : o->m_components)
                    if (Component* c = ComponentAt(id)) FreeComponent(*c);
                o->m_components.clear();
                FreeObject(*o);
            }
        }
        auto dead = [](const ObjectRef& r) { return !r.Get(); };
        // Sorting brings equal handles together for unique, so a parent that lost many children
        // has its list swept once.
        std::sort(touchedParents.begin(), touchedParents.end());
        touchedParents.erase(std::unique(touchedParents.begin(), touchedParents.end()), touchedParents.end());
        for (auto& p : touchedParents)
            if (GameObject* po = p.Get()) std::erase_if(po->m_transform.m_children, dead);
        if (rootsTouched) std::erase_if(m_roots, dead);
    }
}

// Ends everything that hangs on the component, then retires its slot. Taking the component off its
// object's list is left to the caller.
void World::FreeComponent(Component& c) {
    const SlotId id = c.m_id;
    StopRoutinesOf(id);
    CancelInvokesOf(id);
    ComponentSlot& s = m_components[id.Index];
    // Raising the generation is what makes existing handles stop resolving. When the counter wraps
    // it goes to 1, skipping 0.
    ++s.Generation;
    if (s.Generation == 0) s.Generation = 1;
    // The start and update lists still hold the id. The flag has SweepUpdateList drop it later in
    // one pass, which saves a search of both lists per component.
    m_updateListDirty = true;
    auto doomed = std::move(s.Comp);  // slot is dead before the destructor runs
    m_freeComponents.push_back(id.Index);
    --m_componentCount;
    doomed.reset();
}

void World::FreeObject(GameObject& object) {
    const SlotId id = object.m_self.Id();
    // Tweens on the object are killed while its handle still resolves, before the generation
    // changes. During the world's final teardown the manager may already be gone.
    if (m_tweens) m_tweens->KillTarget(object.m_self, false);
    ObjectSlot& s = m_objects[id.Index];
    ++s.Generation;
    if (s.Generation == 0) s.Generation = 1;
    // Moved out so the slot is empty, and listed as free, before the destructor runs. The slot
    // reference is not used after that, because a destructor that creates objects could move the
    // table.
    auto doomed = std::move(s.Object);
    m_freeObjects.push_back(id.Index);
    --m_objectCount;
    doomed.reset();
}

// ---------------------------------------------------------------- find

ObjectRef World::Find(std::string_view name) const {
    ObjectRef found;
    ForEachObject(false, [&](const GameObject& go) {
        if (go.Name() != name) return false;
        found = go.Self();
        return true;
    });
    return found;
}

// Leading slashes are ignored. "/Stage/Door/Handle" looks for roots named "Stage" and asks each
// for "Door/Handle", so when several roots share a name a later one can still match. A path
// without a slash returns the first root of that name.
ObjectRef World::FindByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const ObjectRef& r : m_roots) {
        const GameObject* go = r.Get();
        if (!go || go->Name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (ObjectRef found = go->GetTransform().Find(path.substr(slash + 1))) return found;
    }
    return {};
}

// ---------------------------------------------------------------- routines

RoutineId World::StartRoutine(const Component& owner, Routine routine) {
    if (!routine.Valid() || !ComponentAt(owner.Id())) return 0;
    // An inactive object's routines end when it is deactivated; one started afterwards (by a
    // callback that reaches a switched-off object, such as a tween finishing on a stage being
    // replaced) would run unseen for the rest of its object's life. It never starts.
    if (!owner.Object().ActiveInHierarchy()) {
        Log::Warning("routine of \"" + std::string(owner.Object().Name()) + "\" not started: the object is inactive");
        return 0;
    }
    Routine::Handle h = routine.Release();
    const RoutineId id = m_nextRoutineId++;
    m_routines.push_back(RoutineEntry{id, owner.Id(), h});
    // The first step runs at once, up to the first wait.
    RoutineEntry* e = &m_routines.back();
    // While Running is set, a stop request only marks the entry. Destroying a coroutine that is
    // not suspended is undefined behaviour, so the frame has to outlive this step, and h stays
    // usable below.
    e->Running = true;
    h.resume();
    // The deque may have grown during the step; find the entry again.
    for (auto& r : m_routines)
        if (r.Id == id) {
            e = &r;
            break;
        }
    e->Running = false;
    if (h.promise().Failure) {
        Log::Error("routine of \"" + std::string(owner.Object().Name()) +
                   "\" failed: " + Describe(h.promise().Failure));
        e->Stopped = true;
    }
    if (h.done()) e->Stopped = true;
    // During RunRoutines nothing may be erased, as that walk goes by index. It ends and removes
    // stopped entries itself when it finishes.
    if (e->Stopped && !m_walkingRoutines) {
        EndRoutine(*e);
        std::erase_if(m_routines, [](const RoutineEntry& r) { return !r.Handle; });
    }
    // The id is returned even if the first step already finished or failed the routine; stopping
    // it later then has no effect.
    return id;
}

// Destroys the coroutine frame, which must be suspended. The null handle left behind is what the
// callers' erase_if looks for.
void World::EndRoutine(RoutineEntry& e) {
    if (e.Handle) e.Handle.destroy();
    e.Handle = {};
    e.Stopped = true;
}

void World::StopRoutine(RoutineId id) {
    for (auto& e : m_routines) {
        if (e.Id != id || e.Stopped) continue;
        e.Stopped = true;
        // A routine that stops itself is ended once it has suspended.
        if (!e.Running && !m_walkingRoutines) EndRoutine(e);
    }
    if (!m_walkingRoutines) std::erase_if(m_routines, [](const RoutineEntry& r) { return !r.Handle; });
}

// Stops each routine of one component by the same rules as StopRoutine: entries that are running,
// or met during the walk, are marked now and ended later.
void World::StopRoutinesOf(const SlotId& owner) {
    for (auto& e : m_routines) {
        if (e.Owner != owner || e.Stopped) continue;
        e.Stopped = true;
        if (!e.Running && !m_walkingRoutines) EndRoutine(e);
    }
    if (!m_walkingRoutines) std::erase_if(m_routines, [](const RoutineEntry& r) { return !r.Handle; });
}

size_t World::RoutineCount() const {
    size_t n = 0;
    // Stopped entries may linger until the walk ends, so they are not counted.
    for (auto& e : m_routines)
        if (!e.Stopped) ++n;
    return n;
}

void World::RunRoutines() {
    m_walkingRoutines = true;
    // Routines started during the walk already took their first step in StartRoutine. The fixed
    // count leaves their next step to the next frame.
    const size_t count = m_routines.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = m_routines[i];
        if (e.Stopped || !e.Handle) continue;
        Component* owner = ComponentAt(e.Owner);
        if (!owner) {
            e.Stopped = true;
            continue;
        }
        e.Running = true;
        bool done = false;
        try {
            done = StepRoutine(e.Handle, m_time.GameTime, m_time.UnscaledTime, m_time.FrameCount);
        } catch (...) {
            Component* o = ComponentAt(m_routines[i].Owner);
            Log::Error("routine of \"" + (o ? o->Object().Name() : std::string("?")) +
                       "\" failed: " + Describe(std::current_exception()));
            done = true;
        }
        RoutineEntry& again = m_routines[i];  // deque push_back keeps references
        again.Running = false;
        if (done) again.Stopped = true;
    }
    // Cleared before the clean-up below, which may now destroy frames and erase entries because no
    // routine is being stepped.
    m_walkingRoutines = false;
    for (auto& e : m_routines)
        if (e.Stopped) EndRoutine(e);
    std::erase_if(m_routines, [](const RoutineEntry& r) { return !r.Handle; });
}

// ---------------------------------------------------------------- delayed calls

uint64_t World::Invoke(const Component& owner, std::function<void()> fn, double delay, double repeat) {
    const uint64_t id = m_nextInvokeId++;
    m_invokes.push_back(InvokeEntry{id, owner.Id(), m_time.GameTime + std::max(0.0, delay), repeat, std::move(fn)});
    return id;
}

// Marks the entry and leaves removal to the end of RunInvokes, so cancelling from inside a delayed
// call does not disturb that loop. An unknown id does nothing.
void World::CancelInvoke(uint64_t id) {
    for (auto& e : m_invokes)
        if (e.Id == id) e.Cancelled = true;
}

void World::CancelInvokesOf(const SlotId& owner) {
    for (auto& e : m_invokes)
        if (e.Owner == owner) e.Cancelled = true;
}

void World::RunInvokes() {
    // Due calls fire in order of due time, then of creation, so the order
    // never depends on anything but the calls themselves.
    std::vector<std::pair<double, uint64_t>> due;
    for (auto& e : m_invokes)
        if (!e.Cancelled && e.Due <= m_time.GameTime) due.emplace_back(e.Due, e.Id);
    std::sort(due.begin(), due.end());
    // Walks a snapshot of ids and looks each one up again, since an earlier call may have
    // cancelled it or moved the vector. Calls added meanwhile wait for the next frame, even with a
    // delay of 0.
    for (auto& [when, id] : due) {
        (void)when;
        auto it =
            std::find_if(m_invokes.begin(), m_invokes.end(), [id = id](const InvokeEntry& e) { return e.Id == id; });
        if (it == m_invokes.end() || it->Cancelled) continue;
        // Only the owner's existence matters here: a delayed call on an inactive object still
        // fires.
        if (!ComponentAt(it->Owner)) {
            it->Cancelled = true;
            continue;
        }
        auto fn = it->Fn;  // the call may add invokes and move the vector
        if (it->Repeat > 0) {
            it->Due += it->Repeat;
            // A repeating call fires at most once a frame, and missed turns are dropped. With Due
            // 1.0 and Repeat 0.5, a game time of 1.2 gives the next Due as 1.5. At 3.0 that 1.5 is
            // already past, so Due becomes 3.5.
            if (it->Due <= m_time.GameTime) it->Due = m_time.GameTime + it->Repeat;
        } else {
            it->Cancelled = true;
        }
        CallOut("delayed call", fn);
    }
    std::erase_if(m_invokes, [](const InvokeEntry& e) { return e.Cancelled; });
}

// ---------------------------------------------------------------- hooks

void World::Post(std::function<void()> fn) {
    std::lock_guard lock(m_postMutex);
    m_posts.push_back(std::move(fn));
}

// Takes no lock, so unlike Post it belongs on the thread that steps the world.
void World::EnqueueInput(std::function<void()> fn) { m_inputs.push_back(std::move(fn)); }

World::HookId World::AddFixedStepHandler(std::function<void(double)> fn) {
    const HookId id = m_nextHookId++;
    // A hook fills one of its two functions and leaves the other null; the null one tells each
    // walk which hooks to skip.
    m_hooks.push_back(Hook{id, std::move(fn), nullptr});
    return id;
}

World::HookId World::AddEndOfFrameHandler(std::function<void()> fn) {
    const HookId id = m_nextHookId++;
    m_hooks.push_back(Hook{id, nullptr, std::move(fn)});
    return id;
}

// Marks only, so a handler may remove itself or others while the hooks are being walked.
// RunEndOfFrame erases the marked ones.
void World::RemoveHandler(HookId id) {
    for (auto& h : m_hooks)
        if (h.Id == id) h.Removed = true;
}

void World::RunPosts() {
    std::vector<std::function<void()>> posts;
    {
        std::lock_guard lock(m_postMutex);
        // Swapped out under the lock and run without it, so a handler can call Post itself. What
        // it posts waits for the next frame.
        posts.swap(m_posts);
    }
    auto inputs = std::move(m_inputs);
    m_inputs.clear();
    // Posted work runs before input, each in the order it was queued.
    for (auto* list : {&posts, &inputs})
        for (auto& fn : *list) {
            CallOut("event handler", fn);
        }
}

// Turns variable frame time into whole steps of FixedDeltaTime and carries the rest over. With a
// step of 0.02 and a frame of 0.05, two steps run and 0.01 stays for the next frame.
void World::RunFixedSteps() {
    m_time.FixedAccumulator += m_time.DeltaTime;
    int steps = 0;
    const size_t count = m_hooks.size();
    // The small tolerance lets a step run when rounding leaves the accumulator a hair short of a
    // full step. The subtraction can then dip just below zero, which the clamp after the loop
    // corrects.
    while (m_time.FixedAccumulator >= m_time.FixedDeltaTime - 1e-9) {
        if (steps >= m_time.MaxFixedStepsPerFrame) {
            // Behind by more than the cap: drop the backlog rather than spiral.
            m_time.FixedAccumulator = 0.0;
            break;
        }
        m_time.FixedAccumulator -= m_time.FixedDeltaTime;
        ++steps;
        ++m_time.FixedStepCount;
        for (size_t i = 0; i < count && i < m_hooks.size(); ++i) {
            if (m_hooks[i].Removed || !m_hooks[i].Fixed) continue;
            // Copied because the handler may add hooks, and a growing vector would move the
            // function while it runs.
            auto fn = m_hooks[i].Fixed;
            CallOut("fixed step", [&] { fn(m_time.FixedDeltaTime); });
        }
    }
    if (m_time.FixedAccumulator < 0) m_time.FixedAccumulator = 0;
}

void World::RunEndOfFrame() {
    // Handlers added during the walk lie beyond this count and first run next frame.
    const size_t count = m_hooks.size();
    for (size_t i = 0; i < count && i < m_hooks.size(); ++i) {
        if (m_hooks[i].Removed || !m_hooks[i].EndOfFrame) continue;
        auto fn = m_hooks[i].EndOfFrame;
        CallOut("end-of-frame step", fn);
    }
    std::erase_if(m_hooks, [](const Hook& h) { return h.Removed; });
}

// ---------------------------------------------------------------- frame

void World::SweepUpdateList() {
    if (!m_updateListDirty) return;
    std::erase_if(m_updateList, [this](const SlotId& id) { return ComponentAt(id) == nullptr; });
    std::erase_if(m_startList, [this](const SlotId& id) { return ComponentAt(id) == nullptr; });
    m_updateListDirty = false;
}

void World::RunStarts() {
    // Components that are not yet enabled and active stay on the list and
    // start on the first frame they are.
    const size_t count = m_startList.size();
    std::vector<SlotId> later;
    for (size_t i = 0; i < count; ++i) {
        const SlotId id = m_startList[i];
        Component* c = ComponentAt(id);
        // Freed or already started components are left out of the new list, which is how entries
        // leave it.
        if (!c || c->m_started) continue;
        if (!c->m_awoken || !c->m_enabled || !c->Object().ActiveInHierarchy() || c->Object().m_staged) {
            later.push_back(id);
            continue;
        }
        // Set before the call, so Start is not repeated even if it fails. RunUpdates tests the
        // flag, so the first Update comes later in this same frame.
        c->m_started = true;
        CallStep(*c, &Component::Start, "Start");
    }
    // Keep the entries added during the walk (they start next frame).
    for (size_t i = count; i < m_startList.size(); ++i) later.push_back(m_startList[i]);
    m_startList.swap(later);
}

void World::RunUpdates() {
    const size_t count = m_updateList.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = ComponentAt(m_updateList[i]);
        // m_enableCalled also covers the hierarchy: it is cleared when the object or one of its
        // parents is deactivated, so no walk up the parents is needed here.
        if (!c || !c->m_started || !c->m_enabled || !c->m_enableCalled) continue;
        CallStep(*c, &Component::Update, "Update");
    }
}

void World::Step(double realDeltaSeconds) {
    g_current = this;
    m_inFrame = true;
    // Every call-out is guarded; this holds even if something slips past.
    struct FrameEnd {
        bool& InFrame;
        ~FrameEnd() { InFrame = false; }
    } frameEnd{m_inFrame};
    if (!(realDeltaSeconds >= 0.0)) realDeltaSeconds = 0.0;  // NaN or negative
    ++m_time.FrameCount;
    m_time.UnscaledDeltaTime = realDeltaSeconds;
    m_time.UnscaledTime += realDeltaSeconds;
    // The cap applies before the time scale. With a maximum of 0.1 and a scale of 2, a frame of
    // 0.5 seconds advances game time by 0.2, while unscaled time advances by the full 0.5.
    m_time.DeltaTime = std::min(realDeltaSeconds, m_time.MaximumDeltaTime) * m_time.TimeScale;
    m_time.GameTime += m_time.DeltaTime;

    RunPosts();
    RunStarts();
    RunUpdates();
    RunRoutines();
    m_tweens->Update(m_time.DeltaTime, m_time.UnscaledDeltaTime);
    RunInvokes();
    RunFixedSteps();
    // Comes after the gameplay phases, so objects destroyed in any of them resolve until here. The
    // list sweep follows because it needs the slots already freed, and end-of-frame handlers then
    // see the cleaned-up scene. What those handlers destroy waits for the next frame.
    FinishDestroyed();
    SweepUpdateList();
    RunEndOfFrame();
}

}  // namespace Engine
