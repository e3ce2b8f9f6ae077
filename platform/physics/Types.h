#pragma once
// Plain value types shared by the rope solver's public headers: ids, results, collider
// descriptions, contact records and the solver's settings.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace RopeSim {

// Ids are a slot index plus a generation: an id of a removed object stays invalid even after
// its slot is reused. A default id is "none".
template <class Tag>
struct Id {
    uint32_t Index = ~0u;
    uint32_t Generation = 0;
    explicit operator bool() const { return Index != ~0u; }
    friend bool operator==(const Id&, const Id&) = default;
};
struct ActorTag;
struct ColliderTag;
struct PinTag;
using ActorId = Id<ActorTag>;        // one rope actor
using ColliderId = Id<ColliderTag>;  // one static collider
using PinId = Id<PinTag>;            // one attachment of a particle to a caller-driven target

// Outcome of an operation that can reject its input. Empty Error = success.
struct Status {
    std::string Error;
    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};

template <class T>
struct Result {
    T Value{};
    std::string Error;
    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// Phase of a particle: low 24 bits are the collision group, the high bits are flags.
// Particles of different groups always collide and are reported; particles of one group
// collide only when both carry PhaseSelfCollide (and are far enough apart along the rope).
inline constexpr int32_t PhaseGroupMask = 0x00FFFFFF;
inline constexpr int32_t PhaseSelfCollide = 1 << 24;
inline constexpr int32_t MakePhase(int32_t group, bool selfCollide = false) {
    return (group & PhaseGroupMask) | (selfCollide ? PhaseSelfCollide : 0);
}

enum class ColliderShape : uint8_t {
    Plane,    // half-space Normal . x >= Offset (the ground: Normal (0,1,0), Offset 0)
    Sphere,   // Center, Radius
    Capsule,  // segment PointA..PointB, Radius (a rod)
    Box,      // Center, HalfExtents, Rotation
};

struct ColliderDesc {
    ColliderShape Shape = ColliderShape::Plane;
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    float Offset = 0.0f;
    glm::vec3 Center{0.0f};
    glm::vec3 PointA{0.0f};
    glm::vec3 PointB{0.0f, 1.0f, 0.0f};
    float Radius = 0.5f;
    glm::vec3 HalfExtents{0.5f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float StaticFriction = 0.5f;   // tangential slip below StaticFriction * depth is removed
    float DynamicFriction = 0.5f;  // otherwise slip is reduced by DynamicFriction * depth
};

// One pair of particles of different groups whose surfaces are closer than the contact
// margin after a step. ParticleA < ParticleB, both solver-wide indices.
struct ParticleContact {
    int32_t ParticleA = 0;
    int32_t ParticleB = 0;
    float Distance = 0.0f;  // centre distance minus both radii; negative when overlapping
};

// One particle closer than the contact margin to a collider's surface after a step.
struct ColliderContact {
    int32_t Particle = 0;
    ColliderId Collider;
    float Distance = 0.0f;   // distance of the particle's surface to the collider's surface
    glm::vec3 Normal{0.0f};  // from the collider towards the particle
};

enum class RopeEnd : uint8_t { Start, End };  // particle 0 / the last particle

using ErrorCallback = std::function<void(std::string_view message)>;

struct SolverSettings {
    float TimeStep = 1.0f / 60.0f;
    int MinSubsteps = 8;  // substeps of one constraint pass each
    int MaxSubsteps = 32;
    float MaxHandleSpeed = 5.0f;  // fastest pin motion (units/s) the substep count must cover
    glm::vec3 Gravity{0.0f, -9.81f, 0.0f};
    float Damping = 0.5f;         // per second
    float ContactMargin = 0.02f;  // report band on surface distance
    float Skin = 0.1f;            // pair-list margin; covers one step of handle motion
    // Pairs the skin list may hold per live particle. Finely spaced ropes (elements far shorter
    // than Skin) list dozens of partners a particle within the skin; a build that would hold more
    // narrows its skin (halving it, down to the near list's margin: ContactMargin plus two radii
    // of the thinnest rope) and is rebuilt correspondingly sooner. No contact is lost either way.
    int PairBudget = 8;
    float RopeStaticFriction = 0.3f;
    float RopeDynamicFriction = 0.3f;
    float CompressionCompliance = 0.0f;  // > 0 lets elements give in compression (tension stays hard)
    float BendCompliance = 1e-4f;
    float BendLimitCos = 0.70710678f;  // cos(max bend / 2): hard limit against folding (90 deg)
    // A fine rope (elements shorter than its radius) that still has an element longer than its
    // target by more than NewtonTolerance (of its rest) after a substep's Newton step on its
    // chain gets another (then the contacts again), up to MaxNewtonPasses in all.
    // AdaptToPinPace extends that to ropes one of whose pins moves more than NewtonMotion of
    // their shortest element a substep, and adds substeps for a step whose pins move faster than
    // MaxHandleSpeed (up to 3x; farther is a jump). Off by default: the game's handles move at up
    // to ~25 u/s over its coarse ropes, and its stages are proven without it.
    bool AdaptToPinPace = false;
    // A step in which a pin is dragged more than PinOutrun radii of its rope a substep (faster than
    // a free particle may move: half a radius) gets substeps until it moves 0.35 radii a substep,
    // up to MaxSubsteps. The game's fastest drags (0.25 units a step over ropes of radius 0.06,
    // 0.52 radii a substep) stay below the default; thinner ropes or faster hands get them.
    float PinOutrun = 0.55f;
    float NewtonMotion = 0.25f;
    float NewtonTolerance = 0.005f;
    int MaxNewtonPasses = 4;
    float HiddenSlack = 0.02f;     // a slack rope is solved this much shorter than rest
    float HiddenSlackRate = 0.1f;  // per second: how fast that shortening may set in
    // A rope lying across something that needs more than its slack allows (lifted to its full
    // length by a rope pulled up under it) cannot be solved HiddenSlack short: the contacts
    // stretch its elements however the chain is solved. With YieldWhenPressed, a touching rope
    // that ends a step with an element longer than rest (or a substep with one far longer) lets
    // its slack go, reaching full length within about two steps, and its chain takes further
    // Newton steps (up to MaxNewtonPasses) while elements stay too long after the contacts; half
    // a second after it was last pressed the slack sets in again at HiddenSlackRate. Off by
    // default: a rope in the game lies on rods and other ropes all the time, its handles pull
    // ropes far past rest, and its stages are proven with the slack as it is.
    bool YieldWhenPressed = false;
    // A hand faster than DragSpeedFactor (3) x MaxHandleSpeed a step is taken for a jump and
    // gets no substeps for its pace, and a rope it drags no further Newton steps: the rope next to
    // the hand trails behind it, its elements pulled to several times their rest while the rope
    // as a whole is slack (the game's handles fly from rod to rod in 0.2 s, up to ~75 u/s midway).
    // With FollowFastHands, pins up to FastHandSpeedFactor (20) x MaxHandleSpeed a step are drags
    // (substeps for their pace, up to MaxSubsteps), and a rope one of whose pins moves more than
    // NewtonMotion of its shortest element a substep takes further Newton steps (up to
    // MaxNewtonPasses), however fast the pin. Off by default: the game's stages are proven
    // without it, and their proofs are not robust to a change of how ropes move.
    bool FollowFastHands = false;
    bool Sleep = true;
    int SleepSteps = 30;              // quiet steps before an island of ropes sleeps
    float SleepDrift = 0.1f;          // quiet = drift below this fraction of the radius
    glm::vec2 GridMin{-8.0f, -8.0f};  // (x, z) extent of the broad-phase grid; particles outside
    glm::vec2 GridMax{8.0f, 8.0f};    // it still collide correctly, only slower
    int MaxParticles = 2048;
    int MaxRopes = 64;
    int MaxColliders = 64;
    float MaxCoordinate = 1000.0f;  // inputs farther from the origin are rejected
    ErrorCallback OnError;          // also told every rejected input and every faulted rope
};

}  // namespace RopeSim
