#pragma once
// One simulated rope in the scene: a chain of solver particles built from a blueprint, its two
// ends pinned to the world positions of two handle objects at every step.
//
// The blueprint comes from the template: either the given Path (world points between the two
// ends) or, without one, an automatic path that drops from each end to the ground and lies there
// with a sideways bow long enough for the rest length. Particle count follows Resolution
// (particles per unit of rest length), raised where needed so that neighbours are never farther
// apart than a particle diameter. The rope joins the solver when enabled and leaves it when
// disabled (its positions are kept for a later enable).
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/RopeRenderData.h"
#include "platform/rope/RopeSolver.h"

namespace Engine {

class RopeActor : public Component {
public:
    // ---- template values ----
    float Resolution = 10.0f;  // particles per unit of rest length
    float Radius = 0.06f;
    std::vector<glm::vec3> Path;  // world points between the ends; empty: automatic
    float Length = 0.0f;          // rest length; 0: the length of the path
    float Lift = 0.0f;            // automatic path: height above the ground, in rope diameters
    float Bow = 1.0f;             // automatic path: side of the bow (+1 left of start->end, -1 right)
    ObjectRef StartHandle;
    ObjectRef EndHandle;
    glm::vec4 Color{1.0f};
    bool SelfCollision = false;
    int CollisionGroup = 0;
    Ref<RopeSolver> Solver;  // empty: the world's first solver

    // ---- state ----
    bool IsLoaded() const;
    RopeSim::ActorId ActorId() const { return m_id; }
    int ParticleCount() const;
    int ActiveParticleCount() const;
    // Sum of the distances between the particles of each element; 0 when not loaded.
    float CurrentLength() const;
    // Rest length the solver keeps for the rope (after cursor changes); 0 when not loaded.
    float RestLength() const;
    // Longest element's length over its rest, less 1 (Solver::MaxElementStretch); 0 when not loaded.
    float MaxElementStretch() const;
    void SetCollisionGroup(int group);
    int32_t ParticlePhase(int particle) const;  // rope-local; 0 when not loaded
    std::vector<glm::vec3> Positions() const;   // rope-local order

    // The blueprint the rope is (or will be) built from. Setting one rebuilds a loaded rope.
    const std::shared_ptr<RopeSim::RopeBlueprint>& Blueprint() const { return m_blueprint; }
    void SetBlueprint(std::shared_ptr<RopeSim::RopeBlueprint> blueprint);

    // Rope cursor: rest length becomes `length` (0 .. the blueprint's length).
    void SetLength(float length);
    // Lets go of one end: it no longer follows its handle and moves with the rope. Until the
    // rope is loaded again (switched off and on).
    void ReleaseEnd(RopeSim::RopeEnd end);
    bool IsEndHeld(RopeSim::RopeEnd end) const;
    // Puts every particle (rope-local order, as Positions() lists them) where given, at rest;
    // the next steps go on from there. False when not loaded or the count does not fit.
    bool PlaceParticles(const std::vector<glm::vec3>& positions);

    // Renderer data: smooth centre line with tube frames over the active particles.
    void BuildRenderData(int samplesPerSegment, std::vector<RopeSim::TubeFrame>& out) const;

    // Called by the solver before each step: the pins follow the handles.
    void FollowHandles();
    // The pin that holds one end to its handle (empty when not loaded or let go).
    RopeSim::PinId EndPin(RopeSim::RopeEnd end) const { return end == RopeSim::RopeEnd::Start ? m_startPin : m_endPin; }

    void LoadFields(Fields& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void BuildBlueprint();
    std::vector<glm::vec3> AutoPath(glm::vec3 a, glm::vec3 b, float restLength) const;
    Ref<RopeSolver> SolverRef() const;
    void LoadIntoSolver(bool warnWithoutSolver);
    void UnloadFromSolver(bool keepState);

    std::shared_ptr<RopeSim::RopeBlueprint> m_blueprint;
    Ref<RopeSolver> m_loadedIn;
    RopeSim::ActorId m_id;
    RopeSim::PinId m_startPin, m_endPin;
};

// The component through which game code changes a rope's length (a matching rod shortens the
// rope to nothing). Sits on the object of the RopeActor it drives.
class RopeCursor : public Component {
public:
    RopeSim::RopeEnd CursorEnd = RopeSim::RopeEnd::End;
    void SetLength(float length);
    float Length() const;
    void LoadFields(Fields& f) override;
};

void RegisterRopePhysicsComponents();

}  // namespace Engine
