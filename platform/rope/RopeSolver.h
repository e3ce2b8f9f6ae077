#pragma once
// The scene's rope simulation: one RopeSim::Solver stepped by the world's fixed step.
//
// Each fixed step, in this order: the rope actors (in the order they were loaded) move their
// pinned ends to their handles, the capsules on the collider layers are mirrored into the
// solver, the solver steps, and the particle contact report of that step is handed to every
// subscriber (in subscription order) together with the table from solver-wide particle index
// to the RopeActor owning it. Reports are delivered on the main loop, in the world's physics
// phase, also after a step without contacts.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/Solver.h"

namespace Engine {

class RopeActor;

// What a subscriber gets after each step. Valid only during the call.
struct RopeContactReport {
    std::span<const RopeSim::ParticleContact> Contacts;
    // Solver-wide particle index -> owning actor; an empty handle for a free slot.
    std::span<const Ref<RopeActor>> ParticleActors;
};

class RopeSolver : public Component {
public:
    using ContactHandler = std::function<void(const RopeContactReport&)>;
    using SubscriptionId = uint64_t;

    // ---- scene values (read at creation) ----
    bool UseGround = true;
    float GroundHeight = 0.0f;
    // Layers whose capsule colliders the ropes collide with. None by default: a rope's end sits
    // on its rod's axis, so a rod body would push the particles next to the pinned end outwards
    // and the rope would read stretched while it is slack (scenes may opt in with "RodBody").
    std::vector<std::string> ColliderLayers{};
    glm::vec3 Gravity{0.0f, -9.81f, 0.0f};
    float Damping = 0.5f;
    int MinSubsteps = 8;
    int MaxSubsteps = 32;
    float ContactMargin = 0.02f;
    bool Sleep = true;
    glm::vec2 GridMin{-8.0f, -8.0f};
    glm::vec2 GridMax{8.0f, 8.0f};

    // The first live solver of a world (the one actors use when not told otherwise).
    static Ref<RopeSolver> Find(World& world);

    SubscriptionId SubscribeParticleContacts(ContactHandler handler);
    void UnsubscribeParticleContacts(SubscriptionId id);
    size_t SubscriberCount() const;

    // The solver itself; null before creation has run.
    RopeSim::Solver* Sim() { return m_solver.get(); }
    const RopeSim::Solver* Sim() const { return m_solver.get(); }
    uint64_t StepCount() const { return m_stepCount; }
    // Steps once now, as the fixed step does (tools and tests that drive physics alone).
    void StepOnce();

    // ---- used by RopeActor ----
    RopeSim::Result<RopeSim::ActorId> Load(Ref<RopeActor> actor, const RopeSim::RopeBlueprint& blueprint);
    void Unload(RopeSim::ActorId id);

    void LoadFields(Fields& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Entry {
        RopeSim::ActorId Id;
        Ref<RopeActor> Actor;
    };
    struct Subscriber {
        SubscriptionId Id;
        ContactHandler Handler;
        bool Removed = false;
    };
    void FixedStep();
    void SyncColliders();
    void RebuildActorTable();

    std::unique_ptr<RopeSim::Solver> m_solver;
    World::HookId m_hook = 0;
    uint64_t m_stepCount = 0;
    int m_colliderMask = 0;
    std::vector<Entry> m_entries;  // load order
    std::vector<Ref<RopeActor>> m_actorTable;
    std::vector<RopeSim::ParticleContact> m_reportContacts;
    std::vector<Ref<RopeActor>> m_reportActors;
    std::vector<Subscriber> m_subscribers;
    SubscriptionId m_nextSubscription = 1;
    int m_publishing = 0;
    std::map<SlotId, std::pair<RopeSim::ColliderId, RopeSim::ColliderDesc>> m_colliders;  // ordered by handle
};

}  // namespace Engine
