/*
 * Builds the RopeSim::Solver from the scene values, drives it from a fixed-step hook and publishes
 * each step's contacts. Load and Unload change the solver's ropes and m_entries together, then
 * rebuild the table that maps particle indices to actors. Handlers run inside FixedStep and may
 * change the subscriber list from there, so removals are only marked until the pass is over. The
 * solver exists from Awake on; until then Load returns an error, and Unload and FixedStep do
 * nothing.
 */
#include "platform/rope/RopeSolver.h"

#include <algorithm>

#include "platform/rope/RopeActor.h"

namespace Engine {

// A solver whose Awake has not run still has a null Sim() and is passed over, so a caller gets an
// empty handle rather than a solver that would refuse its rope.
Ref<RopeSolver> RopeSolver::Find(World& world) {
    for (auto& s : world.FindComponents<RopeSolver>(true))
        if (s && !s.IsPendingDestroy() && s->Sim()) return s;
    return {};
}

void RopeSolver::LoadFields(Fields& f) {
    f.Read("UseGround", UseGround);
    f.Read("GroundHeight", GroundHeight);
    if (const auto* j = f.Raw("ColliderLayers")) {
        std::vector<std::string> layers;
        // Names are gathered aside and moved in only if every entry is a string. A list such as
        // ["RodBody", 3] is reported and leaves ColliderLayers as it was, not half replaced.
        bool ok = j->is_array();
        if (ok)
            for (auto& e : *j) {
                if (!e.is_string()) {
                    ok = false;
                    break;
                }
                layers.push_back(e.get<std::string>());
            }
        if (ok)
            ColliderLayers = std::move(layers);
        else
            f.Error("ColliderLayers", "expected a list of layer names");
    }
    f.Read("Gravity", Gravity);
    f.Read("Damping", Damping);
    f.Read("MinSubsteps", MinSubsteps);
    f.Read("MaxSubsteps", MaxSubsteps);
    f.Read("ContactMargin", ContactMargin);
    f.Read("Sleep", Sleep);
    f.Read("GridMin", GridMin);
    f.Read("GridMax", GridMax);
    // Compared only after both are read, since each limits the other: 40 with a MaxSubsteps of 32
    // is reported.
    if (MinSubsteps < 1 || MaxSubsteps < MinSubsteps) f.Error("MinSubsteps", "need 1 <= MinSubsteps <= MaxSubsteps");
    if (Damping < 0.0f) f.Error("Damping", "must not be negative");
    if (ContactMargin < 0.0f) f.Error("ContactMargin", "must not be negative");
}

void RopeSolver::Awake() {
    RopeSim::SolverSettings s;
    // The step length is taken once, here, so the solver keeps this value for as long as nothing
    // sets it anew.
    s.TimeStep = static_cast<float>(GetWorld().Time().FixedDeltaTime);
    s.Gravity = Gravity;
    s.Damping = Damping;
    s.MinSubsteps = MinSubsteps;
    s.MaxSubsteps = MaxSubsteps;
    s.ContactMargin = ContactMargin;
    s.Sleep = Sleep;
    s.GridMin = GridMin;
    s.GridMax = GridMax;
    // Captured by value below, because the callback outlives this function and a reference to the
    // local name would dangle.
    const std::string name = Object().Name();
    s.OnError = [name](std::string_view message) { Log::Warning("RopeSolver " + name + ": " + std::string(message)); };
    m_solver = std::make_unique<RopeSim::Solver>(s);
    if (UseGround) {
        RopeSim::ColliderDesc ground;
        ground.Shape = RopeSim::ColliderShape::Plane;
        ground.Normal = {0.0f, 1.0f, 0.0f};
        ground.Offset = GroundHeight;
        m_solver->AddCollider(ground);
    }
    // One bit per layer: layers 3 and 5 give 8 + 32 = 40. An unknown name is logged and skipped
    // while the others still count; a mask of 0 makes SyncColliders skip the capsule search.
    m_colliderMask = 0;
    for (const auto& l : ColliderLayers) {
        const int layer = Layers::NameToLayer(l);
        if (layer >= 0)
            m_colliderMask |= 1 << layer;
        else
            Log::Warning("RopeSolver " + name + ": unknown collider layer \"" + l + "\"");
    }
    // The hook holds a handle instead of `this`, so a call that comes after the component is gone
    // finds null and does nothing.
    const Ref<RopeSolver> self = RefTo<RopeSolver>();
    m_hook = GetWorld().AddFixedStepHandler([self](double) {
        if (RopeSolver* s = self.Get()) s->FixedStep();
    });
}

void RopeSolver::OnDestroy() {
    if (m_hook) GetWorld().RemoveHandler(m_hook);
    m_hook = 0;
}

RopeSolver::SubscriptionId RopeSolver::SubscribeParticleContacts(ContactHandler handler) {
    const SubscriptionId id = m_nextSubscription++;
    m_subscribers.push_back({id, std::move(handler), false});
    return id;
}

void RopeSolver::UnsubscribeParticleContacts(SubscriptionId id) {
    // During a report the entry is only marked: erasing it would shift later subscribers under
    // FixedStep's index, and one could miss its turn.
    for (auto& s : m_subscribers)
        if (s.Id == id) s.Removed = true;
    if (m_publishing == 0) std::erase_if(m_subscribers, [](const Subscriber& s) { return s.Removed; });
}

size_t RopeSolver::SubscriberCount() const {
    return static_cast<size_t>(
        std::count_if(m_subscribers.begin(), m_subscribers.end(), [](const Subscriber& s) { return !s.Removed; }));
}

RopeSim::Result<RopeSim::ActorId> RopeSolver::Load(Ref<RopeActor> actor, const RopeSim::RopeBlueprint& blueprint) {
    if (!m_solver) return {{}, "the solver has not been created yet"};
    auto r = m_solver->AddRope(blueprint);
    // Only a rope the solver accepted gets an entry; on failure the table stays as it was and the
    // caller receives the error.
    if (r) {
        m_entries.push_back({r.Value, actor});
        RebuildActorTable();
    }
    return r;
}

void RopeSolver::Unload(RopeSim::ActorId id) {
    if (!m_solver) return;
    m_solver->RemoveRope(id);
    std::erase_if(m_entries, [id](const Entry& e) { return e.Id == id; });
    RebuildActorTable();
}

// Gives every solver particle one slot, found by matching its actor id against m_entries. Slots
// owned by A, A, nobody, B become A, A, an empty handle, B. Must run after m_entries has changed,
// or a new rope's particles would find no owner.
void RopeSolver::RebuildActorTable() {
    m_actorTable.assign(static_cast<size_t>(m_solver->ParticleCount()), Ref<RopeActor>{});
    const auto actors = m_solver->ParticleActors();
    for (size_t i = 0; i < actors.size(); ++i) {
        if (!actors[i]) continue;
        for (const Entry& e : m_entries)
            if (e.Id == actors[i]) {
                m_actorTable[i] = e.Actor;
                break;
            }
    }
}

// Mirrors capsules by comparing them with the copy kept from the last sync: a new one is added,
// one that moved or changed radius is updated, an unchanged one costs no solver call. Whatever was
// not seen this time is removed, which covers capsules that were destroyed, disabled or put on
// another layer.
void RopeSolver::SyncColliders() {
    std::map<SlotId, bool> seen;
    if (m_colliderMask != 0) {
        for (auto& c : GetWorld().FindComponents<CapsuleCollider>()) {
            if (!c->Enabled() || ((1 << c->Object().Layer()) & m_colliderMask) == 0) continue;
            RopeSim::ColliderDesc d;
            d.Shape = RopeSim::ColliderShape::Capsule;
            c->WorldSegment(d.PointA, d.PointB, d.Radius);
            seen[c.Id()] = true;
            auto it = m_colliders.find(c.Id());
            if (it == m_colliders.end()) {
                auto added = m_solver->AddCollider(d);
                // If the solver refuses the capsule nothing is remembered, so the next step tries
                // again.
                if (added) m_colliders[c.Id()] = {added.Value, d};
            } else if (it->second.second.PointA != d.PointA || it->second.second.PointB != d.PointB ||
                       it->second.second.Radius != d.Radius) {
                m_solver->UpdateCollider(it->second.first, d);
                it->second.second = d;
            }
        }
    }
    for (auto it = m_colliders.begin(); it != m_colliders.end();) {
        if (!seen.count(it->first)) {
            m_solver->RemoveCollider(it->second.first);
            // erase returns the following element, which is why only the other branch advances.
            it = m_colliders.erase(it);
        } else {
            ++it;
        }
    }
}

void RopeSolver::StepOnce() { FixedStep(); }

void RopeSolver::FixedStep() {
    if (!m_solver) return;
    // Actors destroyed without leaving (should not happen: disabling unloads) are dropped here.
    std::vector<RopeSim::ActorId> stale;
    // Ids are collected first because Unload erases from m_entries, which would invalidate this
    // loop.
    for (const Entry& e : m_entries)
        if (!e.Actor) stale.push_back(e.Id);
    for (auto id : stale) Unload(id);
    for (const Entry& e : m_entries)
        if (RopeActor* a = e.Actor.Get()) a->FollowHandles();
    SyncColliders();
    m_solver->Step();
    ++m_stepCount;
    if (m_actorTable.size() != static_cast<size_t>(m_solver->ParticleCount())) RebuildActorTable();

    // The report is a copy: a handler that unloads a rope must not pull the ground from under
    // the handlers after it.
    const auto contacts = m_solver->ParticleContacts();
    m_reportContacts.assign(contacts.begin(), contacts.end());
    m_reportActors = m_actorTable;
    RopeContactReport report{m_reportContacts, m_reportActors};
    ++m_publishing;
    // The size is read anew each turn, so a subscriber added by a handler already gets this
    // report. An index survives the reallocation that push_back may cause; an iterator would not.
    for (size_t i = 0; i < m_subscribers.size(); ++i) {
        if (m_subscribers[i].Removed) continue;
        ContactHandler h = m_subscribers[i].Handler;  // a handler may subscribe others meanwhile
        h(report);
    }
    --m_publishing;
    if (m_publishing == 0) std::erase_if(m_subscribers, [](const Subscriber& s) { return s.Removed; });
}

}  // namespace Engine
