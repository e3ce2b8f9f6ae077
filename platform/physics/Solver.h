#pragma once
// RopeSim::Solver — Knotwork's particle rope physics. glm and the standard library only.
//
// What it is: substepped position-based dynamics (N substeps of one constraint pass per fixed
// step) for chains of spherical particles. Each substep solves all elements of a rope at once: the
// chain's distance constraints form a tridiagonal system, solved exactly (one Newton step, Thomas
// algorithm) in linear time, so a rope keeps its length however long it is and however few
// substeps there are; a Gauss-Seidel sweep would carry a correction one element per pass.
// Elements keep their length both ways (slack shows as bending, never as bunched particles); a
// soft i..i+2 term resists bending and a hard limit stops folding; long-range tethers from the
// pins guard a rope pulled taut. Ropes of different collision groups collide particle against
// particle (a pair list built on a dense (x, z) grid with a skin margin, refreshed only when
// something moved farther than half the skin less the contact margin, and reused by the
// report); colliders are a ground plane, spheres, capsules (rods) and boxes, all with static and
// dynamic friction.
//
// Typical use (the game's glue does this once per fixed physics step):
//
//   RopeSim::Solver solver(settings);                   // capacities are fixed here
//   auto rope = solver.AddRope(blueprint);              // Result<ActorId>; rope.Error says why not
//   auto pin = solver.Pin(rope.Value, 0, handleWorldPosition);
//   ...each step:
//   solver.SetPinTarget(pin.Value, handleWorldPosition); // where the handle is at the step's end
//   solver.Step();                                       // one fixed step (Settings().TimeStep)
//   for (const RopeSim::ParticleContact& c : solver.ParticleContacts()) ...  // report of this step
//   solver.ParticleActors()[c.ParticleA]                // particle-to-actor table
//
// Contracts (each has a test in tests/platform/physics):
// * Pins are exact: a pinned particle moves on the straight line from the previous target to the
//   new one across the substeps and sits exactly on the new target after Step(). If the caller
//   stops calling SetPinTarget (its transform is gone) the particle is held still; Unpin frees it.
// * Length: RopeLength() is the ordered sum of element lengths, RestLength() the ordered sum of
//   element rest lengths (same summation). While a rope's pinned ends are closer than its rest
//   length and it touches nothing but planes, RopeLength() <= RestLength() after every step, also
//   while an end moves at the drag speed (the rope is solved slightly shorter than rest while slack,
//   HiddenSlack, eased in at HiddenSlackRate, and an end-of-step pass, positions only, restores the
//   bound exactly). Pins pulled farther apart than the rest length read RopeLength() >
//   RestLength() in the same step. Within ~1e-6 relative of pin distance == rest length the
//   comparison is decided by float rounding. With YieldWhenPressed, a rope that touches something
//   and is held longer than rest gives up its slack until it has not been pressed for half a
//   second; elements then stay within 1 % of rest where the pose can be reached.
//   The bound is on the rope's sum, not on each element: a hand faster than a drag (more than
//   3 x MaxHandleSpeed a step) is solved as a jump, and the elements next to it can trail at
//   several times their rest while the rope as a whole is slack; with FollowFastHands such a
//   hand (up to 20 x) is a drag, and a rope touching nothing follows it within 1 %.
//   MaxElementStretch() tells a rope's longest element, what the player sees.
// * Report: after every Step() (also a step without contacts) ParticleContacts() lists every pair
//   of live particles of different groups with Distance = |xa - xb| - ra - rb < ContactMargin, in
//   (ParticleA, ParticleB) order, ParticleA < ParticleB; ColliderContacts() lists particles within
//   the margin of a collider, in (particle, collider slot) order. Ropes of one group never appear.
// * Deterministic: same calls in the same order give bit-identical state (StateHash()). The
//   library must be compiled with -ffp-contract=off; the step uses only + - * / sqrt min max,
//   whose vector forms round like the scalar ones, so builds that vectorise and builds that do
//   not agree bit for bit.
// * Sleep: an island of ropes linked by contacts that stayed within SleepDrift * radius for
//   SleepSteps steps is frozen bit for bit; a moved pin, an edit or a new contact wakes it.
// * Bad input is rejected with a message (returned, and passed to Settings().OnError): empty
//   blueprints, mismatched array lengths, non-finite values, radius or rest length <= 0, spacing
//   above the particle diameter, stale ids, out-of-range indices, full capacities, a pin target
//   farther than its rope's length from where the pin is (a jump, not a drag). Settings no step
//   can use (NaN or negative damping, non-finite gravity, ...) are replaced by the defaults with
//   a message. A rope that
//   still turns non-finite is marked faulted, restored to its last finite state and frozen; it
//   never touches another rope. Nothing allocates inside Step() unless the pair list outgrows its
//   reserve (24 pairs a particle of MaxParticles; told once). The skin list holds at most
//   PairBudget pairs a live particle: finely spaced ropes get a narrower skin instead, down to the
//   near list's margin, which loses no contact.
// * Rope cursor: SetRopeLength() shortens (or restores, up to the blueprint length) a rope from
//   one end; consumed particles collapse onto that end particle and leave collisions and reports.
//
// Particle indices are solver-wide and stable for a rope's lifetime; a removed rope's slots are
// reused by later ropes. Not thread-safe; one thread per solver.

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "platform/physics/RopeBlueprint.h"
#include "platform/physics/Types.h"

namespace RopeSim {

namespace detail {
// One float array per axis, the solver's particle and element pools (structure of arrays, so
// that the step's loops vectorise). Ptr() hands a kernel the three arrays at once.
struct AxisPtrs {
    float* x;
    float* y;
    float* z;
};
struct ConstAxisPtrs {
    const float* x;
    const float* y;
    const float* z;
};
struct Axes {
    std::vector<float> x, y, z;
    void Assign(size_t n) {
        x.assign(n, 0.0f);
        y.assign(n, 0.0f);
        z.assign(n, 0.0f);
    }
    glm::vec3 At(int i) const { return {x[size_t(i)], y[size_t(i)], z[size_t(i)]}; }
    AxisPtrs Ptr() { return {x.data(), y.data(), z.data()}; }
    ConstAxisPtrs Ptr() const { return {x.data(), y.data(), z.data()}; }
};
}  // namespace detail

class Solver {
public:
    explicit Solver(const SolverSettings& settings = {});

    const SolverSettings& Settings() const { return m_settings; }
    void SetErrorCallback(ErrorCallback callback) { m_settings.OnError = std::move(callback); }

    // --- ropes -------------------------------------------------------------------------------
    Result<ActorId> AddRope(const RopeBlueprint& blueprint);
    Status RemoveRope(ActorId rope);
    bool IsAlive(ActorId rope) const;
    int RopeCount() const;
    // Sets the collision group of every particle of the rope, keeping the other phase flags.
    Status SetCollisionGroup(ActorId rope, int32_t group);
    Status SetSelfCollision(ActorId rope, bool enabled);
    // Overwrites positions (and velocities, if given) of all particles of the rope (a saved state).
    Status SetParticleState(ActorId rope, std::span<const glm::vec3> positions,
                            std::span<const glm::vec3> velocities = {});

    // --- attachments ---------------------------------------------------------------------------
    // Pins rope-local particle `particle` to `target` (world position, updated by the caller).
    Result<PinId> Pin(ActorId rope, int particle, glm::vec3 target);
    // The pin's position at the end of the next Step(); it moves there linearly across substeps.
    Status SetPinTarget(PinId pin, glm::vec3 target);
    Status Unpin(PinId pin);
    bool IsPinAlive(PinId pin) const;

    // --- rope cursor and lengths ----------------------------------------------------------------
    // Rest length becomes `length` (0 .. the blueprint's length), consumed from `cursorEnd`.
    Status SetRopeLength(ActorId rope, float length, RopeEnd cursorEnd = RopeEnd::End);
    float RopeLength(ActorId rope) const;       // current: ordered sum of element lengths; 0 if none
    float RestLength(ActorId rope) const;       // ordered sum of element rest lengths; 0 if none
    float BlueprintLength(ActorId rope) const;  // rest length before any cursor change
    bool IsAsleep(ActorId rope) const;
    bool IsFaulted(ActorId rope) const;
    bool IsTouching(ActorId rope) const;  // in the last report: another rope, or a non-plane collider
    // How much longer than rest the longest element is now (length / rest - 1; 0 when none is
    // longer), over the rope's elements the cursor has not shortened. What the player sees.
    float MaxElementStretch(ActorId rope) const;

    // --- colliders --------------------------------------------------------------------------
    Result<ColliderId> AddCollider(const ColliderDesc& desc);
    Status UpdateCollider(ColliderId collider, const ColliderDesc& desc);
    Status RemoveCollider(ColliderId collider);
    const ColliderDesc* FindCollider(ColliderId collider) const;  // nullptr if the id is stale

    // --- stepping and reports -----------------------------------------------------------------
    // One fixed step. Messages raised during it (a faulted rope) reach OnError after the step
    // has finished, so the callback may call anything, RemoveRope included.
    void Step();
    // Substeps of the last Step(): the count that covers MaxHandleSpeed, more if a pin moved
    // faster (before the first step, the former).
    int Substeps() const { return m_stepSubsteps > 0 ? m_stepSubsteps : m_substeps; }
    uint64_t PairBuildCount() const { return m_pairBuilds; }        // broad-phase builds so far
    uint64_t ExtraNewtonPasses() const { return m_newtonPasses; }   // ropes given a further Newton step, so far
    size_t PairCount() const { return m_pairI.size(); }             // particle pairs in the list
    size_t NearPairCount() const { return m_nearI.size(); }         // of those, the ones the substeps solve
    float PairSkin() const { return m_buildSkin; }                  // skin of the last build (PairBudget)
    uint64_t NearBuildCount() const { return m_nearBuilds; }        // near-list filterings so far
    size_t ColliderPairCount() const { return m_colPairP.size(); }  // particle-collider pairs
    std::span<const ParticleContact> ParticleContacts() const { return m_particleContacts; }
    std::span<const ColliderContact> ColliderContacts() const { return m_colliderContacts; }

    // --- particles (solver-wide index 0 .. ParticleCount()-1) ----------------------------------
    int ParticleCount() const { return m_particleEnd; }  // slots in use, including free gaps
    std::span<const ActorId> ParticleActors() const { return {m_particleActor.data(), size_t(m_particleEnd)}; }
    int FirstParticle(ActorId rope) const;        // -1 if the id is stale
    int ParticleCountOf(ActorId rope) const;      // all particles of the rope's blueprint
    int ActiveParticleCount(ActorId rope) const;  // not consumed by the rope cursor
    glm::vec3 Position(int particle) const { return m_pos.At(particle); }
    glm::vec3 Velocity(int particle) const { return m_vel.At(particle); }
    float Radius(int particle) const { return m_radius[particle]; }
    int32_t Phase(int particle) const { return m_phase[particle]; }
    glm::vec4 Color(int particle) const { return m_color[particle]; }
    bool IsParticleActive(int particle) const;  // alive, not consumed, rope not faulted

    // FNV-1a over the bits of every live particle's position and velocity, in index order.
    uint64_t StateHash() const;

    // --- saved state ---------------------------------------------------------------------------
    // Everything later steps depend on (particles, ropes, pins, colliders, sleep, pair list, the
    // substep count), kept by value. RestoreState(SaveState()) gives the same StateHash() and
    // the same steps after it as the solver had when it was saved; the error callback stays the
    // current one. Only a state saved from this solver (same settings) may be restored.
    using SavedState = std::shared_ptr<const Solver>;
    SavedState SaveState() const;
    void RestoreState(const SavedState& saved);

    // Surface distance used by the solver, the report and the tests.
    static float SurfaceDistance(glm::vec3 a, float ra, glm::vec3 b, float rb) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz) - ra - rb;
    }

private:
    struct RopeSlot {
        uint32_t Generation = 1;
        bool Alive = false;
        bool Faulted = false;
        bool Asleep = false;
        bool Touching = false;
        bool WakeRequest = false;
        int First = 0;
        int Count = 0;
        int QuietSteps = 0;
        int Island = 0;
        float HiddenFactor = -1.0f;  // f_r, carried between substeps; < 0: take it from the state
        bool Taut = false;           // pins at least (1 - HiddenSlack) of the rest apart: tethers on
        float BlueprintLength = 0.0f;
        int CursorParticle = -1;  // rope end the cursor consumes from, -1 = none
        float MinRadius = 0.0f;
        float MaxRadius = 0.0f;
        int AnchorA = -1;  // first and last held particle (pin or zero inverse mass)
        int AnchorB = -1;
        float AnchorRest = 0.0f;         // ordered rest sum between them
        float MinRest = 0.0f;            // shortest element that is not consumed
        float MinBlueprintRest = 1e30f;  // shortest element of the blueprint
        bool Fast = false;               // this step moves it far for its elements: Newton steps may repeat
        int PressedHold = 0;             // YieldWhenPressed: steps its raised slack still holds
        float Span = 0.0f;               // the factor its pins force (their distance over the rest between them)
    };
    struct PinSlot {
        uint32_t Generation = 1;
        bool Alive = false;
        uint32_t Rope = 0;
        int Particle = 0;
        glm::vec3 Start{0.0f};
        glm::vec3 End{0.0f};
    };
    struct ColliderSlot {
        uint32_t Generation = 1;
        bool Alive = false;
        ColliderDesc Desc;
        glm::mat3 Rotation{1.0f};                     // box frame columns
        glm::vec3 BoundsLo{-1e30f}, BoundsHi{1e30f};  // world box around the shape
    };

    Status Fail(std::string message) const;  // tells OnError (after the step, inside Step())
    void StepOnce();
    std::string PinJumpError(const RopeSlot& r, glm::vec3 from, glm::vec3 to) const;  // empty: fine
    RopeSlot* FindRope(ActorId id);
    const RopeSlot* FindRope(ActorId id) const;
    int AllocateRange(int count);
    void RefreshRope(uint32_t rope);  // arc lengths, inverse masses, element links after an edit
    void UpdateSubstepCount();
    void ResizeGrid();
    void WakeRope(uint32_t rope);

    void Quarantine();
    bool RopeIsFinite(const RopeSlot& r) const;  // every position and velocity of the rope
    void Predict(float h);
    void PlacePins(float a, bool last);
    void ComputeHiddenSlack(float h);
    void SolveBend(float h);
    void SolveStretch(float h);
    struct AwakeRun {  // awake ropes whose particles follow each other: [Begin, End)
        int Begin = 0;
        int End = 0;
        bool Cut = false;  // one of them is shortened by the cursor (its elements need the table)
    };
    void ChainSystem(const AwakeRun& run, float alpha);          // rows of a run of ropes' chains
    void SolveChainSystems(const std::vector<uint32_t>& ropes);  // eliminate, substitute, move
    void SolveTethers();
    void SolveParticleContacts(bool again);
    void SolveColliderContacts(bool again);
    void MarkFastRopes(int substeps);
    void MeasurePressed(
        float tolerance);  // YieldWhenPressed: after a substep's contacts, which touching ropes are held too long
    bool ExtraNewtonPass(float h);  // false: no rope needed one
    void UpdateVelocities(float h);
    void ApplyFriction(float h);
    void CopyConsumed();
    void LengthPass();
    void LengthPassRope(uint32_t rope);
    void BuildPairs();
    void CollectPairs(float skin);  // the skin list and collider pairs from the sorted grid
    void BuildNear();
    void RefreshPairs();  // whichever of the two lists the motion since its build calls for
    void BuildReport();
    void SleepBookkeeping();
    // Distance of p from the collider's surface and the outward normal there. The plane (most
    // pairs: rope on the ground) is answered inline, the other shapes out of line.
    float ColliderDistance(const ColliderSlot& c, glm::vec3 p, glm::vec3& normal) const {
        const ColliderDesc& d = c.Desc;
        if (d.Shape != ColliderShape::Plane) return ShapeDistance(c, p, normal);
        normal = d.Normal;
        return d.Normal.x * p.x + d.Normal.y * p.y + d.Normal.z * p.z - d.Offset;
    }
    float ShapeDistance(const ColliderSlot& c, glm::vec3 p, glm::vec3& normal) const;  // not planes
    float ChainSum(const RopeSlot& r, bool rest) const;

    SolverSettings m_settings;
    bool m_inStep = false;
    mutable std::vector<std::string> m_pendingMessages;  // raised inside Step(), told after it
    int m_substeps = 8;                                  // for pins at up to MaxHandleSpeed
    int m_stepSubsteps = 0;                              // used by the last step
    float m_minRadius = 1e30f;                           // thinnest rope's radius
    uint64_t m_stepCount = 0;

    // Particle pools (structure of arrays), capacity Settings().MaxParticles.
    detail::Axes m_pos;    // positions
    detail::Axes m_prev;   // positions at the substep's start
    detail::Axes m_vel;    // velocities
    detail::Axes m_start;  // positions at the step's start (rollback of a faulted rope)
    detail::Axes m_built;  // positions at the last pair build
    detail::Axes m_nearAt;  // positions at the last near-list filtering
    detail::Axes m_quiet;  // positions at the sleep window's start
    std::vector<float> m_w, m_w0, m_radius, m_rest, m_rest0, m_arc;
    std::vector<int32_t> m_phase, m_rope;
    std::vector<int32_t> m_ea, m_eb;  // element stored at slot i joins particles m_ea[i], m_eb[i]
    // Per-element scratch of the chain solve (directions, diagonal, right-hand side, coupling);
    // bending borrows m_dir for its corrections.
    detail::Axes m_dir;
    std::vector<float> m_ediag, m_erhs, m_ecoup;
    std::vector<uint8_t> m_flags;
    std::vector<glm::vec4> m_color;
    std::vector<ActorId> m_particleActor;
    int m_particleEnd = 0;

    std::vector<RopeSlot> m_ropes;
    std::vector<uint32_t> m_ropeOrder;  // alive ropes by slot index
    std::vector<PinSlot> m_pins;
    std::vector<int> m_pinOf;  // per particle: pin slot or -1
    std::vector<ColliderSlot> m_colliders;

    // Broad phase.
    float m_cellSize = 0.0f;
    int m_gridW = 0, m_gridH = 0;
    std::vector<int32_t> m_cellStart, m_cellFill, m_cellOf, m_sorted, m_scratch;
    std::vector<int32_t> m_pairI, m_pairJ;  // every pair within both radii + Skin at the build
    // The pairs within both radii + m_nearSkin: what contacts, friction and the report walk. For
    // fine ropes the skin list holds many times more pairs than can touch before the next build;
    // this subset, refiltered from it whenever a particle moved half its margin, keeps the
    // per-substep contact pass proportional to what is close (and equal to the skin list for
    // ropes whose radius covers the skin).
    std::vector<int32_t> m_nearI, m_nearJ;
    std::vector<float> m_nearReach;  // per near pair: the two radii's sum
    float m_nearSkin = 0.0f;
    float m_buildSkin = 0.0f;        // the skin the skin list was built with (narrower than Skin over PairBudget)
    float m_nextSkin = 1e30f;        // where the next build's skin starts (clamped to Skin)
    size_t m_pairReserve = 0;        // pairs reserved at construction
    bool m_toldPairReserve = false;  // the pair list outgrew them once (and was told)
    uint64_t m_nearBuilds = 0;
    std::vector<int32_t> m_colPairP, m_colPairC;
    std::vector<int32_t> m_hitPair, m_hitCol;      // pairs in contact in this substep
    size_t m_hitPairs = 0, m_hitCols = 0;          // how many of m_hitPair, m_hitCol (kept at their largest size)
    std::vector<float> m_hitPairPen, m_hitColPen;  // and the depth each resolved
    std::vector<glm::vec3> m_hitColNormal;         // and the collider's normal there
    std::vector<uint32_t> m_awake;                 // ropes simulated in this step, by slot
    std::vector<AwakeRun> m_runs;                  // their particles as contiguous ranges
    std::vector<float> m_factorOf;                 // per particle of an awake rope: its HiddenFactor
    std::vector<uint32_t> m_redo;                  // ropes that take another Newton step
    std::vector<float> m_chainScratch;             // eliminated rows of ropes solved in vector lanes
    uint64_t m_newtonPasses = 0;                   // extra Newton steps so far (rope count)
    bool m_pairsValid = false;
    uint64_t m_pairBuilds = 0;

    // Reports.
    std::vector<ParticleContact> m_particleContacts;
    std::vector<ColliderContact> m_colliderContacts;
    std::vector<int32_t> m_unionParent;
};

}  // namespace RopeSim
