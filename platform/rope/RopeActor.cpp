/*
 * Turns a rope component's authored fields and handle objects into a particle blueprint, loads
 * that into a rope solver and pins the rope's ends to the handles. The blueprint outlives the
 * loaded rope: switching off writes the particle positions back into it, and switching on loads it
 * again. While loaded, the solver owns the live state, reached through the remembered solver and
 * rope id, so the queries and edits check IsLoaded first. FollowHandles passes handle positions on
 * as pin targets, and the cursor component changes the rest length through the actor on the same
 * object.
 */
#include "platform/rope/RopeActor.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
// Gives 0 for an empty list or a single point, since the loop starts at the second one.
float PolylineLength(const std::vector<glm::vec3>& p) {
    float len = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) len += glm::length(p[i] - p[i - 1]);
    return len;
}
}  // namespace

void RopeActor::LoadFields(Fields& f) {
    f.Read("Resolution", Resolution);
    f.Read("Radius", Radius);
    f.Read("Path", Path);
    f.Read("Length", Length);
    f.Read("Lift", Lift);
    f.Read("Bow", Bow);
    f.ReadRef("StartHandle", StartHandle);
    f.ReadRef("EndHandle", EndHandle);
    f.Read("Color", Color);
    f.Read("SelfCollision", SelfCollision);
    f.Read("CollisionGroup", CollisionGroup);
    f.ReadRef("Solver", Solver);
    // Written as a negated comparison so that NaN is reported too; BuildBlueprint divides by
    // Radius.
    if (!(Resolution > 0.0f)) f.Error("Resolution", "must be above 0");
    if (!(Radius > 0.0f)) f.Error("Radius", "must be above 0");
    // Zero is allowed and means that the rope takes the length of its path.
    if (Length < 0.0f) f.Error("Length", "must not be negative");
    if (CollisionGroup < 0 || CollisionGroup > RopeSim::PhaseGroupMask) f.Error("CollisionGroup", "out of range");
}

Ref<RopeSolver> RopeActor::SolverRef() const {
    if (Solver) return Solver;
    return RopeSolver::Find(GetWorld());
}

// Drops from each handle to resting height just inside the span and runs along the ground between
// them. If that is shorter than restLength, the middle part is bowed sideways until the length
// fits; if it is already as long or longer, it is returned straight, as it is for a restLength of
// 0.
std::vector<glm::vec3> RopeActor::AutoPath(glm::vec3 a, glm::vec3 b, float restLength) const {
    float ground = Radius;
    if (Ref<RopeSolver> s = SolverRef()) ground += s->GroundHeight;
    // Lift counts in rope diameters: with Radius 0.05, a Lift of 2 raises the path by 0.2.
    ground += Lift * 2.0f * Radius;
    glm::vec2 d{b.x - a.x, b.z - a.z};
    const float span = glm::length(d);
    // Handles straight above one another have no horizontal direction, so x is used instead of
    // dividing by zero.
    d = span > 1e-6f ? d / span : glm::vec2{1.0f, 0.0f};
    // Perpendicular to the span in the ground plane. Only the sign of Bow matters here: for a span
    // along +x, zero or more bows towards +z and a negative value towards -z.
    const glm::vec2 side{-d.y * (Bow < 0.0f ? -1.0f : 1.0f), d.x * (Bow < 0.0f ? -1.0f : 1.0f)};
    // At most a quarter of the span, so the two drop points cannot pass each other: a span of 0.4
    // gives 0.1, a span of 2 gives 0.25.
    const float inset = std::min(0.25f, span * 0.25f);
    // The min keeps a handle that is already below resting height from having its rope raised.
    const glm::vec3 a1{a.x + d.x * inset, std::min(a.y, ground), a.z + d.y * inset};
    const glm::vec3 b1{b.x - d.x * inset, std::min(b.y, ground), b.z - d.y * inset};
    constexpr int kBowPoints = 12;
    auto make = [&](float h) {
        std::vector<glm::vec3> p{a, a1};
        // The sine is zero at both ends of the bow, so only the inner points are made here and a1
        // and b1 are added unshifted.
        for (int k = 1; k < kBowPoints; ++k) {
            const float t = static_cast<float>(k) / kBowPoints;
            const float w = h * std::sin(3.14159265f * t);
            glm::vec3 q = a1 + (b1 - a1) * t;
            q.x += side.x * w;
            q.z += side.y * w;
            p.push_back(q);
        }
        p.push_back(b1);
        p.push_back(b);
        return p;
    };
    std::vector<glm::vec3> path = make(0.0f);
    if (restLength <= PolylineLength(path)) return path;
    // The extra length lies in a sideways bow on the ground; bisect its height.
    float lo = 0.0f, hi = std::max(restLength, 0.1f);
    // The middle bow point lies a full height to the side, so the path goes out and back and is at
    // least twice that height long. The starting hi is therefore always enough, and length grows
    // with height, which bisection needs.
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (PolylineLength(make(mid)) < restLength)
            lo = mid;
        else
            hi = mid;
    }
    return make(hi);
}

void RopeActor::BuildBlueprint() {
    GameObject* sa = StartHandle.Get();
    GameObject* ea = EndHandle.Get();
    // Without a handle, the start falls back to this object's position and the end to one unit
    // along +x from it.
    const glm::vec3 a = sa ? sa->GetTransform().Position() : GetTransform().Position();
    const glm::vec3 b = ea ? ea->GetTransform().Position() : GetTransform().Position() + glm::vec3(1, 0, 0);
    std::vector<glm::vec3> path;
    if (!Path.empty()) {
        path.push_back(a);
        path.insert(path.end(), Path.begin(), Path.end());
        path.push_back(b);
    } else {
        path = AutoPath(a, b, Length);
    }
    const float pathLength = PolylineLength(path);
    const float rest = Length > 0.0f ? Length : pathLength;
    // Neighbours never farther apart than a diameter, on the path or at rest.
    const float longest = std::max(rest, pathLength);
    // One particle more than there are elements. With rest 2, Resolution 10 and Radius 0.05 on a
    // path no longer than 2, this gives 21, but the spacing rule below needs ceil(2 / 0.095) + 1 =
    // 23, so 23 is used.
    int count = static_cast<int>(std::ceil(rest * Resolution)) + 1;
    count = std::max(count, static_cast<int>(std::ceil(longest / (1.9f * Radius))) + 1);
    count = std::max(count, 2);
    auto bp = std::make_shared<RopeSim::RopeBlueprint>(
        RopeSim::MakePolylineRope(path, count, Radius, rest, RopeSim::MakePhase(CollisionGroup, SelfCollision), Color));
    m_blueprint = std::move(bp);
}

// A blueprint handed in earlier through SetBlueprint is kept.
void RopeActor::Awake() {
    if (!m_blueprint) BuildBlueprint();
}

// A solver created after the rope (a scene assembled in pieces) is looked for again at Start.
void RopeActor::OnEnable() { LoadIntoSolver(false); }
void RopeActor::Start() { LoadIntoSolver(true); }
void RopeActor::OnDisable() { UnloadFromSolver(true); }
void RopeActor::OnDestroy() { UnloadFromSolver(false); }

// Does nothing when already loaded, so OnEnable and Start can both call it. Only a call with
// warnWithoutSolver reports a missing solver, which lets OnEnable fail quietly and Start try
// again.
void RopeActor::LoadIntoSolver(bool warnWithoutSolver) {
    if (IsLoaded() || !m_blueprint) return;
    Ref<RopeSolver> s = SolverRef();
    if (!s) {
        if (warnWithoutSolver)
            Log::Warning("RopeActor " + Object().Name() + ": no rope solver in the scene; the rope is not simulated");
        return;
    }
    auto r = s->Load(RefTo<RopeActor>(), *m_blueprint);
    if (!r) {
        Log::Error("RopeActor " + Object().Name() + ": " + r.Error);
        return;
    }
    // The solver is remembered because SolverRef could give a different one later, while m_id
    // means something only in the one that issued it.
    m_loadedIn = s;
    m_id = r.Value;
    RopeSim::Solver& sim = *s->Sim();
    const int last = sim.ParticleCountOf(m_id) - 1;
    // A missing handle or a refused pin leaves the pin id at none, and that end hangs free.
    if (GameObject* h = StartHandle.Get()) {
        auto p = sim.Pin(m_id, 0, h->GetTransform().Position());
        if (p) m_startPin = p.Value;
    }
    if (GameObject* h = EndHandle.Get()) {
        auto p = sim.Pin(m_id, last, h->GetTransform().Position());
        if (p) m_endPin = p.Value;
    }
}

void RopeActor::UnloadFromSolver(bool keepState) {
    if (!IsLoaded()) {
        m_id = {};
        return;
    }
    RopeSolver* s = m_loadedIn.Get();
    if (keepState && m_blueprint) {
        // A rope switched off and on again comes back where it was, at its current length.
        auto pos = Positions();
        // Positions needs a live rope, so this must come before Unload. A differing count is not
        // copied, as the blueprint's other per-particle data, such as Phases, would no longer
        // match it.
        if (pos.size() == m_blueprint->Positions.size()) m_blueprint->Positions = std::move(pos);
        m_blueprint->Velocities.clear();
    }
    s->Unload(m_id);
    m_id = {};
    m_startPin = {};
    m_endPin = {};
    m_loadedIn = {};
}

// False as well when the solver is gone or has dropped the rope by itself. The id's generation
// keeps a reused slot from passing for this rope.
bool RopeActor::IsLoaded() const {
    const RopeSolver* s = m_loadedIn.Get();
    return s && s->Sim() && s->Sim()->IsAlive(m_id);
}

int RopeActor::ParticleCount() const {
    return IsLoaded() ? m_loadedIn->Sim()->ParticleCountOf(m_id) : (m_blueprint ? m_blueprint->ParticleCount() : 0);
}

int RopeActor::ActiveParticleCount() const { return IsLoaded() ? m_loadedIn->Sim()->ActiveParticleCount(m_id) : 0; }

float RopeActor::CurrentLength() const { return IsLoaded() ? m_loadedIn->Sim()->RopeLength(m_id) : 0.0f; }

float RopeActor::RestLength() const { return IsLoaded() ? m_loadedIn->Sim()->RestLength(m_id) : 0.0f; }

float RopeActor::MaxElementStretch() const { return IsLoaded() ? m_loadedIn->Sim()->MaxElementStretch(m_id) : 0.0f; }

// Changes the blueprint as well as the live rope, so the group survives a reload. Flag bits stay:
// phase 0x01000003 with group 5 becomes 0x01000005.
void RopeActor::SetCollisionGroup(int group) {
    CollisionGroup = group;
    if (m_blueprint)
        for (auto& ph : m_blueprint->Phases) ph = (ph & ~RopeSim::PhaseGroupMask) | (group & RopeSim::PhaseGroupMask);
    if (IsLoaded()) m_loadedIn->Sim()->SetCollisionGroup(m_id, group);
}

// The 0 returned for an unloaded rope or a bad index is also the valid phase of group 0 without
// flags, so callers can't tell them apart.
int32_t RopeActor::ParticlePhase(int particle) const {
    if (!IsLoaded()) return 0;
    const RopeSim::Solver& sim = *m_loadedIn->Sim();
    if (particle < 0 || particle >= sim.ParticleCountOf(m_id)) return 0;
    return sim.Phase(sim.FirstParticle(m_id) + particle);
}

std::vector<glm::vec3> RopeActor::Positions() const {
    std::vector<glm::vec3> out;
    if (!IsLoaded()) return out;
    const RopeSim::Solver& sim = *m_loadedIn->Sim();
    const int first = sim.FirstParticle(m_id), n = sim.ParticleCountOf(m_id);
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(sim.Position(first + i));
    return out;
}

// Null is ignored. The old rope is unloaded without saving its state, since its blueprint is being
// replaced; on an inactive object the new one just waits for OnEnable.
void RopeActor::SetBlueprint(std::shared_ptr<RopeSim::RopeBlueprint> blueprint) {
    if (!blueprint) return;
    const bool wasLoaded = IsLoaded();
    if (wasLoaded) UnloadFromSolver(false);
    m_blueprint = std::move(blueprint);
    if (wasLoaded || IsActiveAndEnabled()) LoadIntoSolver(true);
}

// The length can't exceed the blueprint's: asking for 3 on a rope of 2 gives 2. A RopeCursor on
// the same object picks the end that changes, otherwise it is the last particle's.
void RopeActor::SetLength(float length) {
    if (!IsLoaded()) return;
    RopeSim::RopeEnd end = RopeSim::RopeEnd::End;
    if (auto c = GetComponent<RopeCursor>()) end = c->CursorEnd;
    RopeSim::Solver& sim = *m_loadedIn->Sim();
    sim.SetRopeLength(m_id, std::clamp(length, 0.0f, sim.BlueprintLength(m_id)), end);
}

// Clearing the member through the reference makes FollowHandles skip this end although its handle
// is still set. A later reload pins it again.
void RopeActor::ReleaseEnd(RopeSim::RopeEnd end) {
    RopeSim::PinId& pin = end == RopeSim::RopeEnd::Start ? m_startPin : m_endPin;
    if (!IsLoaded() || !pin) return;
    m_loadedIn->Sim()->Unpin(pin);
    pin = {};
}

bool RopeActor::PlaceParticles(const std::vector<glm::vec3>& positions) {
    if (!IsLoaded()) return false;
    return bool(m_loadedIn->Sim()->SetParticleState(m_id, positions));
}

bool RopeActor::IsEndHeld(RopeSim::RopeEnd end) const {
    return IsLoaded() && bool(end == RopeSim::RopeEnd::Start ? m_startPin : m_endPin);
}

void RopeActor::BuildRenderData(int samplesPerSegment, std::vector<RopeSim::TubeFrame>& out) const {
    out.clear();
    if (!IsLoaded()) return;
    RopeSim::BuildRopeCenterLine(*m_loadedIn->Sim(), m_id, samplesPerSegment, out);
}

void RopeActor::FollowHandles() {
    if (!IsLoaded()) return;
    RopeSim::Solver& sim = *m_loadedIn->Sim();
    const int first = sim.FirstParticle(m_id);
    if (first < 0) return;
    // The solver refuses a pin target farther than the rope's length in one step. A long frame
    // (a stalled window) can finish a handle's whole flight before the rope is stepped; the end
    // then goes after the handle in steps of most of the rope's length, and catches up within
    // the frame's steps instead of being held where the handle took off.
    const float reach = 0.9f * sim.BlueprintLength(m_id);
    // Measured from where the particle is now, so repeated calls close the gap. With a rope of
    // length 2, reach is 1.8; a handle 4.5 away gives a factor of 0.4 and a target 1.8 along the
    // way.
    auto follow = [&](RopeSim::PinId pin, int particle, glm::vec3 to) {
        const glm::vec3 from = sim.Position(first + particle);
        const float d = glm::distance(from, to);
        sim.SetPinTarget(pin, reach > 0.0f && d > reach ? from + (to - from) * (reach / d) : to);
    };
    // A handle that is gone leaves its pin where it was: the solver holds the particle still.
    if (GameObject* h = StartHandle.Get(); h && m_startPin) follow(m_startPin, 0, h->GetTransform().Position());
    if (GameObject* h = EndHandle.Get(); h && m_endPin)
        follow(m_endPin, sim.ParticleCountOf(m_id) - 1, h->GetTransform().Position());
}

// ---------------------------------------------------------------- cursor

void RopeCursor::SetLength(float length) {
    if (auto a = GetComponent<RopeActor>()) a->SetLength(length);
}

// This is the rest length, not the stretched one, and 0 while the rope is not loaded.
float RopeCursor::Length() const {
    auto a = GetComponent<RopeActor>();
    return a ? a->RestLength() : 0.0f;
}

void RopeCursor::LoadFields(Fields& f) {
    // Seeded with the current end, so a Read that leaves the string alone changes nothing. An
    // unknown word is reported and CursorEnd keeps its value.
    std::string end = CursorEnd == RopeSim::RopeEnd::End ? "End" : "Start";
    f.Read("CursorEnd", end);
    if (end == "End")
        CursorEnd = RopeSim::RopeEnd::End;
    else if (end == "Start")
        CursorEnd = RopeSim::RopeEnd::Start;
    else
        f.Error("CursorEnd", "expected \"Start\" or \"End\"");
}

void RegisterRopePhysicsComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<RopeSolver>("RopeSolver");
    r.Register<RopeActor>("RopeActor");
    r.Register<RopeCursor>("RopeCursor");
}

}  // namespace Engine
