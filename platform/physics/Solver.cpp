// The solver's interface: construction and settings, ropes, pins, the rope cursor, colliders,
// lengths and the state hash; every input is validated here before a step can see it.

#include "platform/physics/Solver.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/physics/SolverInternal.h"

namespace RopeSim {
using namespace detail;

// ---------------------------------------------------------------------------------------------
// Construction, ids, errors

Solver::Solver(const SolverSettings& settings) : m_settings(settings) {
    SolverSettings& s = m_settings;
    // Values no step could use are replaced by the defaults, and the caller is told which.
    const SolverSettings defaults;
    // The message is built before v is overwritten, so that it shows the rejected value next to
    // the one used instead.
    auto check = [this](float& v, float fallback, bool ok, const char* name, const char* rule) {
        if (ok) return;
        std::ostringstream m;
        m << "Solver settings: " << name << " " << v << " rejected, it must be " << rule << "; using " << fallback;
        v = fallback;
        Fail(m.str());
    };
    auto nonNegative = [](float v) { return Finite(v) && v >= 0.0f; };
    check(s.TimeStep, defaults.TimeStep, Finite(s.TimeStep) && s.TimeStep > 0.0f, "TimeStep", "a positive number");
    check(s.Damping, defaults.Damping, nonNegative(s.Damping), "Damping", "a finite number >= 0");
    if (!Finite(s.Gravity)) {
        std::ostringstream m;
        m << "Solver settings: Gravity (" << s.Gravity.x << ", " << s.Gravity.y << ", " << s.Gravity.z
          << ") rejected, it must be finite; using (0, " << defaults.Gravity.y << ", 0)";
        s.Gravity = defaults.Gravity;
        Fail(m.str());
    }
    check(s.MaxHandleSpeed, defaults.MaxHandleSpeed, nonNegative(s.MaxHandleSpeed), "MaxHandleSpeed",
          "a finite number >= 0");
    check(s.ContactMargin, defaults.ContactMargin, nonNegative(s.ContactMargin), "ContactMargin",
          "a finite number >= 0");
    check(s.Skin, defaults.Skin, nonNegative(s.Skin), "Skin", "a finite number >= 0");
    check(s.RopeStaticFriction, defaults.RopeStaticFriction, nonNegative(s.RopeStaticFriction), "RopeStaticFriction",
          "a finite number >= 0");
    check(s.RopeDynamicFriction, defaults.RopeDynamicFriction, nonNegative(s.RopeDynamicFriction),
          "RopeDynamicFriction", "a finite number >= 0");
    check(s.CompressionCompliance, defaults.CompressionCompliance, nonNegative(s.CompressionCompliance),
          "CompressionCompliance", "a finite number >= 0");
    check(s.BendCompliance, defaults.BendCompliance, nonNegative(s.BendCompliance), "BendCompliance",
          "a finite number >= 0");
    check(s.BendLimitCos, defaults.BendLimitCos, Finite(s.BendLimitCos) && std::fabs(s.BendLimitCos) <= 1.0f,
          "BendLimitCos", "within -1 .. 1");
    check(s.NewtonTolerance, defaults.NewtonTolerance, nonNegative(s.NewtonTolerance), "NewtonTolerance",
          "a finite number >= 0");
    // Counts are clamped without a message, unlike the values that go through check.
    s.MaxNewtonPasses = std::clamp(s.MaxNewtonPasses, 1, 16);
    s.PairBudget = std::max(s.PairBudget, 1);
    check(s.NewtonMotion, defaults.NewtonMotion, nonNegative(s.NewtonMotion), "NewtonMotion", "a finite number >= 0");
    check(s.PinOutrun, defaults.PinOutrun, nonNegative(s.PinOutrun), "PinOutrun", "a finite number >= 0");
    check(s.HiddenSlack, defaults.HiddenSlack, nonNegative(s.HiddenSlack) && s.HiddenSlack < 0.5f, "HiddenSlack",
          "within 0 .. 0.5");
    check(s.HiddenSlackRate, defaults.HiddenSlackRate, nonNegative(s.HiddenSlackRate), "HiddenSlackRate",
          "a finite number >= 0");
    check(s.SleepDrift, defaults.SleepDrift, nonNegative(s.SleepDrift), "SleepDrift", "a finite number >= 0");
    check(s.MaxCoordinate, defaults.MaxCoordinate, Finite(s.MaxCoordinate) && s.MaxCoordinate > 0.0f, "MaxCoordinate",
          "a positive number");
    if (!Finite(s.GridMin.x) || !Finite(s.GridMin.y) || !Finite(s.GridMax.x) || !Finite(s.GridMax.y)) {
        s.GridMin = defaults.GridMin;
        s.GridMax = defaults.GridMax;
        Fail("Solver settings: GridMin and GridMax must be finite; using the default grid");
    }
    s.MinSubsteps = std::clamp(s.MinSubsteps, 1, 256);
    // Follows the line above because MinSubsteps is the lower bound here: std::clamp needs its
    // bounds in order, and MinSubsteps is at most 256 by now.
    s.MaxSubsteps = std::clamp(s.MaxSubsteps, s.MinSubsteps, 256);
    // Both values have passed their checks by now. A skin narrower than the contact margin is
    // widened to it.
    if (!(s.Skin >= s.ContactMargin)) s.Skin = std::max(s.ContactMargin, 0.0f);
    s.MaxParticles = std::max(s.MaxParticles, 1);
    s.MaxRopes = std::max(s.MaxRopes, 1);
    s.MaxColliders = std::max(s.MaxColliders, 0);
    // A reversed or empty grid range becomes one unit wide, since ResizeGrid divides these extents
    // into cells.
    if (!(s.GridMax.x > s.GridMin.x)) s.GridMax.x = s.GridMin.x + 1.0f;
    if (!(s.GridMax.y > s.GridMin.y)) s.GridMax.y = s.GridMin.y + 1.0f;

    // The per-particle arrays are sized once for the full capacity. A rope owns a contiguous run
    // of indices that is the same in each of them, so First + k addresses its particle k
    // everywhere.
    const size_t n = size_t(s.MaxParticles);
    for (detail::Axes* a : {&m_pos, &m_prev, &m_vel, &m_start, &m_built, &m_nearAt, &m_quiet, &m_dir}) a->Assign(n);
    for (auto* v : {&m_w, &m_w0, &m_radius, &m_rest, &m_rest0, &m_arc, &m_ediag, &m_erhs, &m_ecoup, &m_factorOf})
        v->assign(n, 0.0f);
    for (auto* v : {&m_phase, &m_rope, &m_ea, &m_eb, &m_cellOf, &m_sorted, &m_scratch}) v->assign(n, 0);
    // -1 means not pinned; other values index m_pins.
    m_pinOf.assign(n, -1);
    m_flags.assign(n, 0);
    m_color.assign(n, glm::vec4(1.0f));
    m_particleActor.assign(n, ActorId{});
    m_ropes.reserve(size_t(s.MaxRopes));
    m_ropeOrder.reserve(size_t(s.MaxRopes));
    m_unionParent.assign(size_t(s.MaxRopes), 0);
    m_colliders.reserve(size_t(s.MaxColliders));
    // Room for 24 pairs per particle, so 1000 particles reserve 24000 entries up front rather than
    // growing the lists during a step.
    m_pairReserve = n * 24;
    m_pairI.reserve(m_pairReserve);
    m_pairJ.reserve(m_pairReserve);
    m_nearI.reserve(n * 24);
    m_nearJ.reserve(n * 24);
    m_nearReach.reserve(n * 24);
    m_colPairP.reserve(n * 4);
    m_colPairC.reserve(n * 4);
    m_hitPair.reserve(n * 24);
    m_hitPairPen.reserve(n * 24);
    m_hitCol.reserve(n * 4);
    m_hitColPen.reserve(n * 4);
    m_hitColNormal.reserve(n * 4);
    m_awake.reserve(size_t(s.MaxRopes));
    m_runs.reserve(size_t(s.MaxRopes));
    m_redo.reserve(size_t(s.MaxRopes));
    m_chainScratch.assign(2 * n, 0.0f);
    m_particleContacts.reserve(n * 8);
    m_colliderContacts.reserve(n * 2);
    m_substeps = s.MinSubsteps;
    m_buildSkin = s.Skin;
}

// Reports a failure and also returns it, so callers can write "return Fail(...)". The message is
// copied to the queue or the callback first and moved into the Status last.
Status Solver::Fail(std::string message) const {
    // Inside Step() the callback would run while the step walks its ropes (a callback that
    // removed a rope would erase from a list being iterated): messages wait for the step's end.
    if (m_inStep)
        m_pendingMessages.push_back(message);
    else if (m_settings.OnError)
        m_settings.OnError(message);
    return Status{std::move(message)};
}

// Resolves an id to its slot. The generation must match as well as the index: RemoveRope raises
// it, so an id kept after removal finds nothing even when a new rope has taken the slot.
Solver::RopeSlot* Solver::FindRope(ActorId id) {
    if (id.Index >= m_ropes.size()) return nullptr;
    RopeSlot& r = m_ropes[id.Index];
    return r.Alive && r.Generation == id.Generation ? &r : nullptr;
}

// The cast only shares the lookup; the other overload changes nothing.
const Solver::RopeSlot* Solver::FindRope(ActorId id) const { return const_cast<Solver*>(this)->FindRope(id); }

bool Solver::IsAlive(ActorId rope) const { return FindRope(rope) != nullptr; }
int Solver::RopeCount() const { return int(m_ropeOrder.size()); }

int Solver::FirstParticle(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r ? r->First : -1;
}

int Solver::ParticleCountOf(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r ? r->Count : 0;
}

int Solver::ActiveParticleCount(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    if (!r) return 0;
    int n = 0;
    // Only particles taken by the cursor are left out. A faulted rope still counts its particles
    // here, while IsParticleActive says no for each of them.
    for (int i = r->First; i < r->First + r->Count; ++i) n += (m_flags[i] & FlagConsumed) ? 0 : 1;
    return n;
}

bool Solver::IsParticleActive(int i) const {
    if (i < 0 || i >= m_particleEnd) return false;
    // The live test comes before m_rope is used, because a freed particle still holds the slot
    // number of the rope it belonged to.
    if ((m_flags[i] & FlagLive) == 0 || (m_flags[i] & FlagConsumed) != 0) return false;
    return !m_ropes[size_t(m_rope[i])].Faulted;
}

bool Solver::IsAsleep(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r && r->Asleep;
}
bool Solver::IsFaulted(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r && r->Faulted;
}
bool Solver::IsTouching(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r && r->Touching;
}

float Solver::ChainSum(const RopeSlot& r, bool rest) const {
    // The one summation both lengths use: elements in rope order, float accumulation. Rounding
    // is monotone, so element-wise length <= rest implies sum(length) <= sum(rest).
    float sum = 0.0f;
    // An element is indexed by its first particle, so Count particles have Count - 1 elements and
    // a single particle sums to 0.
    for (int s = r.First; s < r.First + r.Count - 1; ++s) {
        if (rest) {
            sum += m_rest[s];
        } else {
            // Goes through the linked ends instead of s and s + 1: RefreshRope gives consumed
            // elements the same particle at both ends, so they add exactly 0.
            const int a = m_ea[s], b = m_eb[s];
            const float dx = m_pos.x[b] - m_pos.x[a], dy = m_pos.y[b] - m_pos.y[a], dz = m_pos.z[b] - m_pos.z[a];
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    return sum;
}

float Solver::RopeLength(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r ? ChainSum(*r, false) : 0.0f;
}

float Solver::RestLength(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    return r ? ChainSum(*r, true) : 0.0f;
}

float Solver::MaxElementStretch(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    if (!r) return 0.0f;
    float worst = 0.0f;
    for (int s = r->First; s < r->First + r->Count - 1; ++s) {
        // A cursor's shrinking element has a rest far below its blueprint's: no measure of stretch.
        if (m_rest[s] != m_rest0[s] || m_rest[s] <= 0.0f) continue;
        const int a = m_ea[s], b = m_eb[s];
        const float dx = m_pos.x[b] - m_pos.x[a], dy = m_pos.y[b] - m_pos.y[a], dz = m_pos.z[b] - m_pos.z[a];
        // A length of 1.05 on a rest of 1 gives 0.05. Since worst starts at 0, a rope that is only
        // compressed reports 0.
        worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz) / m_rest[s] - 1.0f);
    }
    return worst;
}

float Solver::BlueprintLength(ActorId rope) const {
    const RopeSlot* r = FindRope(rope);
    // Set once by AddRope. SetRopeLength changes what RestLength returns but not this, which stays
    // the upper limit for the cursor.
    return r ? r->BlueprintLength : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Ropes

int Solver::AllocateRange(int count) {
    // First fit: counts consecutive free particles and starts over at each live one. For count =
    // 3, a run that becomes full at i = 7 returns 5. Free particles scattered in shorter runs do
    // not help, so this can fail while enough are free in total.
    int run = 0;
    for (int i = 0; i < m_settings.MaxParticles; ++i) {
        run = (m_flags[i] & FlagLive) ? 0 : run + 1;
        if (run == count) return i - count + 1;
    }
    return -1;
}

Result<ActorId> Solver::AddRope(const RopeBlueprint& b) {
    Result<ActorId> result;
    // Each check runs only while error is empty, so the first reason is the one reported. Nothing
    // in the solver is changed until all have passed, and a rejected blueprint leaves no trace.
    std::string error = ValidateBlueprint(b, m_settings.MaxCoordinate);
    const int n = b.ParticleCount();
    std::vector<float> rest;
    if (error.empty()) {
        rest = BlueprintRestLengths(b);
        float minRest = 1e30f, maxCoord = 0.0f;
        for (float l : rest) minRest = std::min(minRest, l);
        for (const glm::vec3& p : b.Positions)
            maxCoord = std::max({maxCoord, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        // With a shortest element of 0.1, coordinates up to about 60 pass. The gap between
        // neighbouring floats grows with distance from the origin, so short elements far out lose
        // digits of their length.
        if (!rest.empty() && maxCoord > 600.0f * minRest) {
            std::ostringstream s;
            s << "rope lies " << maxCoord << " from the origin, beyond 600 x its shortest element (" << minRest
              << "): lengths could not be compared exactly";
            error = s.str();
        }
    }
    if (error.empty() && int(m_ropeOrder.size()) >= m_settings.MaxRopes) error = "rope capacity full";
    int first = -1;
    if (error.empty()) {
        first = AllocateRange(n);
        if (first < 0) {
            std::ostringstream s;
            s << "particle capacity full: no free run of " << n << " particles out of " << m_settings.MaxParticles;
            error = s.str();
        }
    }
    if (!error.empty()) {
        result.Error = "AddRope rejected: " + error;
        Fail(result.Error);
        return result;
    }

    // The lowest dead slot is reused; a new one is added only when all are alive.
    uint32_t slot = 0;
    while (slot < m_ropes.size() && m_ropes[slot].Alive) ++slot;
    if (slot == m_ropes.size()) m_ropes.push_back(RopeSlot{});
    RopeSlot& r = m_ropes[slot];
    // Saved across the reset below. If the generation fell back to its initial value, an old id
    // for this slot could match again.
    const uint32_t generation = r.Generation;
    r = RopeSlot{};
    r.Generation = generation;
    r.Alive = true;
    r.First = first;
    r.Count = n;
    // Start values for the min and max in the loop, which replaces them with the first particle's
    // radius.
    r.MinRadius = 1e30f;
    r.MaxRadius = 0.0f;
    const ActorId id{slot, generation};
    for (int k = 0; k < n; ++k) {
        const int i = first + k;
        const glm::vec3 p = b.Positions[k];
        const glm::vec3 v = b.Velocities.empty() ? glm::vec3(0.0f) : b.Velocities[k];
        // Every stored copy of the position starts at the same point, so none of them still holds
        // that of a rope which used this range before.
        m_pos.x[i] = m_prev.x[i] = m_start.x[i] = m_built.x[i] = m_nearAt.x[i] = m_quiet.x[i] = p.x;
        m_pos.y[i] = m_prev.y[i] = m_start.y[i] = m_built.y[i] = m_nearAt.y[i] = m_quiet.y[i] = p.y;
        m_pos.z[i] = m_prev.z[i] = m_start.z[i] = m_built.z[i] = m_nearAt.z[i] = m_quiet.z[i] = p.z;
        m_vel.x[i] = v.x;
        m_vel.y[i] = v.y;
        m_vel.z[i] = v.z;
        m_w0[i] = b.InvMasses.empty() ? 1.0f : b.InvMasses[k];
        m_radius[i] = b.PrincipalRadii[k].x;
        r.MinRadius = std::min(r.MinRadius, m_radius[i]);
        r.MaxRadius = std::max(r.MaxRadius, m_radius[i]);
        // The last particle starts no element, so its entry is 0. m_rest0 keeps the blueprint's
        // value for SetRopeLength to restore from, while m_rest follows the cursor.
        m_rest[i] = m_rest0[i] = k + 1 < n ? rest[k] : 0.0f;
        m_phase[i] = b.Phases.empty() ? 0 : b.Phases[k];
        m_color[i] = b.Colors.empty() ? glm::vec4(1.0f) : b.Colors[k];
        m_rope[i] = int32_t(slot);
        m_flags[i] = FlagLive;
        m_pinOf[i] = -1;
        m_particleActor[i] = id;
    }
    // One past the highest live particle; loops over all particles can stop here instead of at
    // MaxParticles.
    m_particleEnd = std::max(m_particleEnd, first + n);
    // Inserts in slot order: {0, 2} with slot 1 becomes {0, 1, 2}. Ropes are thus visited by slot,
    // not by when they were added.
    m_ropeOrder.insert(std::lower_bound(m_ropeOrder.begin(), m_ropeOrder.end(), slot), slot);
    // Fills in what follows from the fields above: arc lengths, element ends, anchors and the
    // working inverse masses in m_w, which the loop did not write.
    RefreshRope(slot);
    // Uses the same ordered summation as RestLength, so the two agree to the last bit while the
    // cursor has not moved.
    r.BlueprintLength = ChainSum(r, true);
    // A rope without elements gets a huge value and so puts no limit on the motion per substep in
    // UpdateSubstepCount.
    r.MinBlueprintRest = rest.empty() ? 1e30f : *std::min_element(rest.begin(), rest.end());
    UpdateSubstepCount();
    ResizeGrid();
    m_pairsValid = false;
    result.Value = id;
    return result;
}

Status Solver::RemoveRope(ActorId id) {
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("RemoveRope: unknown or removed rope id");
    const uint32_t slot = id.Index;
    // Waking comes first, while the rope is still complete. The others of its island are woken as
    // well, since a sleeping rope may have been resting against this one.
    WakeRope(slot);
    for (uint32_t other : m_ropeOrder)
        if (other != slot && m_ropes[other].Island == r->Island) WakeRope(other);
    for (int i = r->First; i < r->First + r->Count; ++i) {
        if (m_pinOf[i] >= 0) {
            // Pins die with their rope. The raised generation makes IsPinAlive refuse their old
            // ids, also once the slot holds another pin.
            PinSlot& p = m_pins[size_t(m_pinOf[i])];
            p.Alive = false;
            ++p.Generation;
        }
        m_pinOf[i] = -1;
        // Without FlagLive the range is free for AllocateRange, even if it is a hole between other
        // ropes.
        m_flags[i] = 0;
        m_particleActor[i] = ActorId{};
        m_w[i] = 0.0f;
    }
    r->Alive = false;
    ++r->Generation;
    // This must come before UpdateSubstepCount, which goes through m_ropeOrder. The loop after it
    // lowers m_particleEnd past all freed particles at the top, not only those of this rope.
    m_ropeOrder.erase(std::find(m_ropeOrder.begin(), m_ropeOrder.end(), slot));
    while (m_particleEnd > 0 && (m_flags[m_particleEnd - 1] & FlagLive) == 0) --m_particleEnd;
    // The rope may have been the thinnest or had the shortest element, so fewer substeps may do
    // now. The grid is left alone because larger cells still work.
    UpdateSubstepCount();
    m_pairsValid = false;
    return {};
}

Status Solver::SetCollisionGroup(ActorId id, int32_t group) {
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetCollisionGroup: unknown or removed rope id");
    if (group < 0 || group > PhaseGroupMask) return Fail("SetCollisionGroup: group out of range 0..2^24-1");
    // Only the bits under the mask are replaced; the flag bits above them stay as they were.
    for (int i = r->First; i < r->First + r->Count; ++i) m_phase[i] = (m_phase[i] & ~PhaseGroupMask) | group;
    WakeRope(id.Index);
    // Pairs gathered under the old group may no longer apply, so they are marked out of date.
    m_pairsValid = false;
    return {};
}

Status Solver::SetSelfCollision(ActorId id, bool enabled) {
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetSelfCollision: unknown or removed rope id");
    for (int i = r->First; i < r->First + r->Count; ++i)
        m_phase[i] = enabled ? (m_phase[i] | PhaseSelfCollide) : (m_phase[i] & ~PhaseSelfCollide);
    WakeRope(id.Index);
    m_pairsValid = false;
    return {};
}

Status Solver::SetParticleState(ActorId id, std::span<const glm::vec3> positions,
                                std::span<const glm::vec3> velocities) {
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetParticleState: unknown or removed rope id");
    // Velocities may be left out altogether, but a partial list is refused.
    if (int(positions.size()) != r->Count || (!velocities.empty() && int(velocities.size()) != r->Count)) {
        std::ostringstream s;
        s << "SetParticleState: " << positions.size() << " positions and " << velocities.size()
          << " velocities for a rope of " << r->Count << " particles";
        return Fail(s.str());
    }
    // All values are checked before the first is written, so a bad entry in the middle cannot
    // leave the rope half moved.
    for (size_t k = 0; k < positions.size(); ++k) {
        const glm::vec3 p = positions[k];
        if (!Finite(p) || std::fabs(p.x) > m_settings.MaxCoordinate || std::fabs(p.y) > m_settings.MaxCoordinate ||
            std::fabs(p.z) > m_settings.MaxCoordinate || (!velocities.empty() && !Finite(velocities[k]))) {
            std::ostringstream s;
            s << "SetParticleState: non-finite or out-of-range value at particle " << k;
            return Fail(s.str());
        }
    }
    for (int k = 0; k < r->Count; ++k) {
        const int i = r->First + k;
        // The previous position moves along with the current one, so the jump does not look like
        // motion between the two.
        m_pos.x[i] = m_prev.x[i] = positions[k].x;
        m_pos.y[i] = m_prev.y[i] = positions[k].y;
        m_pos.z[i] = m_prev.z[i] = positions[k].z;
        const glm::vec3 v = velocities.empty() ? glm::vec3(0.0f) : velocities[k];
        m_vel.x[i] = v.x;
        m_vel.y[i] = v.y;
        m_vel.z[i] = v.z;
    }
    r->Faulted = false;
    r->HiddenFactor = -1.0f;  // a new state: take its slack afresh
    WakeRope(id.Index);
    m_pairsValid = false;
    return {};
}

// Rebuilds everything derived from the rest lengths, the cursor, the pins, the blueprint masses
// and the sleep and fault flags. Call it after changing any of these. The order inside matters:
// consumed flags come first because the anchors, the weights and the final position copy all read
// them.
void Solver::RefreshRope(uint32_t slot) {
    RopeSlot& r = m_ropes[slot];
    const int first = r.First, n = r.Count, last = first + n - 1;
    // Arc length from particle 0, ordered sums.
    float arc = 0.0f;
    for (int i = first; i <= last; ++i) {
        // Rests of 1, 1 and 0.5 give arcs 0, 1, 2 and 2.5.
        m_arc[i] = arc;
        if (i < last) arc += m_rest[i];
    }
    // Cursor: consumed particles collapse onto the cursor particle; the partial element is
    // re-linked to it.
    for (int i = first; i <= last; ++i) {
        // Undoes the previous cursor result first, so that lengthening the rope brings particles
        // back. The last particle is linked to itself, having no element after it.
        m_flags[i] &= uint8_t(~FlagConsumed);
        m_ea[i] = i;
        m_eb[i] = i < last ? i + 1 : i;
    }
    const int c = r.CursorParticle;
    if (c == last && n > 1) {
        // Five particles 0..4 with rests 1, 0.4, 0, 0 and the cursor at 4 give e0 = 2. Particles 2
        // and 3 are consumed, elements 2 and 3 collapse onto 4, and element 1 is linked from
        // particle 1 straight to 4.
        int e0 = last;  // first element of the all-zero tail
        while (e0 > first && m_rest[e0 - 1] == 0.0f) --e0;
        for (int i = e0; i < last; ++i) {
            m_flags[i] |= FlagConsumed;
            m_ea[i] = m_eb[i] = c;
        }
        // Skipped when nothing was consumed, as the link is already right, and when the whole rope
        // was, as no element remains to link.
        if (e0 > first && e0 < last) m_eb[e0 - 1] = c;
    } else if (c == first && n > 1) {
        // The mirror case. Rests 0, 0, 0.4, 1 with the cursor at 0 give e1 = 2: elements 0 and 1
        // collapse, but particles 1 and 2 are consumed, and element 2 now starts at particle 0.
        // The particle range is shifted by one against the element range because an element
        // carries the index of its first particle.
        int e1 = first;  // one past the all-zero head
        while (e1 < last && m_rest[e1] == 0.0f) ++e1;
        for (int i = first; i < e1; ++i) m_ea[i] = m_eb[i] = c;
        for (int i = first + 1; i <= e1; ++i) m_flags[i] |= FlagConsumed;
        if (e1 > first && e1 < last) m_ea[e1] = c;
    }
    // First and last anchored particle that is not consumed. Both are equal when there is one, and
    // both stay -1 when there is none.
    r.AnchorA = r.AnchorB = -1;
    for (int i = first; i <= last; ++i) {
        // Pinned and kinematic particles are treated alike: both are held in place from outside
        // the rope's own dynamics.
        const bool anchored = m_pinOf[i] >= 0 || m_w0[i] == 0.0f;
        m_flags[i] = anchored ? uint8_t(m_flags[i] | FlagAnchored) : uint8_t(m_flags[i] & ~FlagAnchored);
        if (anchored && (m_flags[i] & FlagConsumed) == 0) {
            if (r.AnchorA < 0) r.AnchorA = i;
            r.AnchorB = i;
        }
        // A zero in m_w makes the particle immovable for as long as the cause lasts. The real
        // value stays in m_w0, so a later refresh gives it back.
        const bool held = anchored || (m_flags[i] & FlagConsumed) || r.Asleep || r.Faulted;
        m_w[i] = held ? 0.0f : m_w0[i];
    }
    // Consumed elements have rest 0 and are passed over; counting them would make the minimum
    // useless as a length scale.
    r.MinRest = 1e30f;
    for (int s = first; s < last; ++s)
        if (m_rest[s] > 0.0f) r.MinRest = std::min(r.MinRest, m_rest[s]);
    r.AnchorRest = 0.0f;
    // Rest length between the outermost anchors. With one anchor or none the loop does not run and
    // the sum is 0.
    for (int s = r.AnchorA; s >= 0 && s < r.AnchorB; ++s) r.AnchorRest += m_rest[s];
    // Consumed particles are placed on the cursor particle, so they come back from there when the
    // rope is let out instead of from an outdated position.
    if (c >= 0) {
        for (int i = first; i <= last; ++i) {
            if (m_flags[i] & FlagConsumed) {
                m_pos.x[i] = m_pos.x[c];
                m_pos.y[i] = m_pos.y[c];
                m_pos.z[i] = m_pos.z[c];
            }
        }
    }
}

// Restarts the count of quiet steps and its reference positions even for a rope that is awake, so
// any outside change gives it the full waiting time before it can sleep again.
void Solver::WakeRope(uint32_t slot) {
    RopeSlot& r = m_ropes[slot];
    r.QuietSteps = 0;
    for (int i = r.First; i < r.First + r.Count; ++i) {
        m_quiet.x[i] = m_pos.x[i];
        m_quiet.y[i] = m_pos.y[i];
        m_quiet.z[i] = m_pos.z[i];
    }
    // Sleep had zeroed the weights, so only a sleeping rope needs the refresh. The flag must be
    // cleared before it, because RefreshRope reads it.
    if (!r.Asleep) return;
    r.Asleep = false;
    RefreshRope(slot);
}

void Solver::UpdateSubstepCount() {
    // The thinnest rope and the shortest blueprint element decide for the whole solver, as all
    // ropes share one substep count. Blueprint lengths are used, so moving a cursor does not
    // change the count.
    float rMin = 1e30f, lMin = 1e30f;
    for (uint32_t slot : m_ropeOrder) {
        rMin = std::min(rMin, m_ropes[slot].MinRadius);
        lMin = std::min(lMin, m_ropes[slot].MinBlueprintRest);
    }
    int n = m_settings.MinSubsteps;
    // With no ropes rMin is still 1e30 and the minimum count stands.
    if (rMin < 1e30f && m_settings.MaxHandleSpeed > 0.0f) {
        // A pin may move at most 0.35 r per substep so that nothing it drags tunnels, and at
        // most half the shortest element, so that one Newton step on a chain of fine elements
        // still converges (a substep's motion of about an element left a 512-particle rope at
        // twice its length). The game's ropes, coarser than their diameter, need only the first.
        const float perSubstep = std::min(kPinSubstepMotion * rMin, 0.5f * lMin);
        // At speed 11 and a time step of 0.02 a pin travels 0.22. If half the shortest element is
        // 0.025 and that is the smaller limit, 8.8 rounds up to 9 substeps.
        const float need = std::ceil(m_settings.MaxHandleSpeed * m_settings.TimeStep / perSubstep);
        // The cap is applied before the cast, since converting a float too large for an int is
        // undefined.
        if (need > float(n)) n = need > 256.0f ? 256 : int(need);
    }
    m_substeps = std::clamp(n, m_settings.MinSubsteps, m_settings.MaxSubsteps);
    m_minRadius = rMin;
    // The near list's margin: a refiltering whenever something moved one radius of the thinnest
    // rope, never wider than the skin list itself.
    const float margin = std::max(m_settings.ContactMargin, 0.0f);
    // With a margin of 0.01, a thinnest radius of 0.02 and a skin of 0.1 this gives 0.05.
    m_nearSkin = rMin < 1e30f ? std::min(m_settings.Skin, margin + 2.0f * rMin) : m_settings.Skin;
}

void Solver::ResizeGrid() {
    float rMax = 0.0f;
    for (uint32_t slot : m_ropeOrder) rMax = std::max(rMax, m_ropes[slot].MaxRadius);
    // One cell spans the largest diameter plus the skin, so two particles within that reach of
    // each other are at most one cell apart on each axis.
    float cell = 2.0f * rMax + m_settings.Skin;
    // Cells only grow. Keeping a coarser grid costs some extra candidates but avoids reallocating
    // when thinner ropes are added.
    if (cell <= m_cellSize && !m_cellStart.empty()) return;
    // The y members of the two-component bounds are the grid's z range. The loop below doubles the
    // cell until the estimated cell count is at most 1048576, which limits memory for a wide grid
    // with thin ropes.
    const float ex = m_settings.GridMax.x - m_settings.GridMin.x;
    const float ez = m_settings.GridMax.y - m_settings.GridMin.y;
    while ((ex / cell + 1.0f) * (ez / cell + 1.0f) > float(1 << 20)) cell *= 2.0f;
    m_cellSize = cell;
    m_gridW = std::max(1, int(std::ceil(ex / cell)));
    m_gridH = std::max(1, int(std::ceil(ez / cell)));
    m_cellStart.assign(size_t(m_gridW) * size_t(m_gridH) + 1, 0);
    m_cellFill.assign(size_t(m_gridW) * size_t(m_gridH), 0);
}

// ---------------------------------------------------------------------------------------------
// Pins, cursor, colliders

Result<PinId> Solver::Pin(ActorId id, int particle, glm::vec3 target) {
    // The checks form a chain in which later ones depend on earlier ones: the particle index is
    // used only once the rope is known to exist and the index to be in range.
    Result<PinId> result;
    RopeSlot* r = FindRope(id);
    std::string error;
    if (!r)
        error = "unknown or removed rope id";
    else if (particle < 0 || particle >= r->Count)
        error = "particle index out of range";
    else if (m_pinOf[size_t(r->First + particle)] >= 0)
        error = "particle already pinned";
    else if (m_flags[size_t(r->First + particle)] & FlagConsumed)
        error = "particle consumed by the rope cursor";
    else if (!Finite(target) || std::fabs(target.x) > m_settings.MaxCoordinate ||
             std::fabs(target.y) > m_settings.MaxCoordinate || std::fabs(target.z) > m_settings.MaxCoordinate)
        error = "target not finite or beyond the coordinate limit";
    else
        error = PinJumpError(*r, Position(r->First + particle), target);
    if (!error.empty()) {
        result.Error = "Pin rejected: " + error;
        Fail(result.Error);
        return result;
    }
    uint32_t slot = 0;
    while (slot < m_pins.size() && m_pins[slot].Alive) ++slot;
    if (slot == m_pins.size()) m_pins.push_back(PinSlot{});
    PinSlot& p = m_pins[slot];
    p.Alive = true;
    p.Rope = id.Index;
    p.Particle = r->First + particle;
    // The pin begins where the particle is now and not at the target, so the particle is dragged
    // there rather than jumping.
    p.Start = Position(p.Particle);
    p.End = target;
    // Must be set before RefreshRope, which reads m_pinOf to mark the anchor and zero its weight.
    m_pinOf[size_t(p.Particle)] = int(slot);
    WakeRope(id.Index);
    // Needed in addition to WakeRope, which refreshes only a rope that was asleep.
    RefreshRope(id.Index);
    result.Value = PinId{slot, p.Generation};
    return result;
}

std::string Solver::PinJumpError(const RopeSlot& r, glm::vec3 from, glm::vec3 to) const {
    // A pin is dragged: it moves along a line across the substeps and the rope is pulled after
    // it. A target farther away than the whole rope in one step is a jump no rope follows (the
    // rope would end many times its length); the caller teleports instead of dragging.
    const float limit = std::max(r.BlueprintLength, 4.0f * r.MaxRadius);
    const float jump = glm::length(to - from);
    if (jump <= limit) return {};
    std::ostringstream s;
    s << "target " << jump << " away from the pin in one step, farther than its rope can follow (" << limit << ")";
    return s.str();
}

bool Solver::IsPinAlive(PinId id) const {
    return id.Index < m_pins.size() && m_pins[id.Index].Alive && m_pins[id.Index].Generation == id.Generation;
}

Status Solver::SetPinTarget(PinId id, glm::vec3 target) {
    if (!IsPinAlive(id)) return Fail("SetPinTarget: unknown or removed pin id");
    if (!Finite(target) || std::fabs(target.x) > m_settings.MaxCoordinate ||
        std::fabs(target.y) > m_settings.MaxCoordinate || std::fabs(target.z) > m_settings.MaxCoordinate)
        return Fail("SetPinTarget: target not finite or beyond the coordinate limit; pin held still");
    PinSlot& p = m_pins[id.Index];
    // Measured from Start, not from the last target. Several calls before a step therefore replace
    // one another without their distances adding up.
    const std::string jump = PinJumpError(m_ropes[p.Rope], p.Start, target);
    if (!jump.empty()) return Fail("SetPinTarget: " + jump + "; pin held still");
    p.End = target;
    // Only raises a request and leaves the rope's state alone; a target equal to the start does
    // not ask for a wake.
    if (p.End != p.Start) m_ropes[p.Rope].WakeRequest = true;
    return {};
}

Status Solver::Unpin(PinId id) {
    if (!IsPinAlive(id)) return Fail("Unpin: unknown or removed pin id");
    PinSlot& p = m_pins[id.Index];
    // The slot is free for the next Pin call, and the raised generation keeps this id from
    // matching it.
    p.Alive = false;
    ++p.Generation;
    m_pinOf[size_t(p.Particle)] = -1;
    WakeRope(p.Rope);
    // With m_pinOf cleared, the refresh gives the particle its own inverse mass back, unless
    // something else still holds it, such as a blueprint mass of 0.
    RefreshRope(p.Rope);
    return {};
}

Status Solver::SetRopeLength(ActorId id, float length, RopeEnd cursorEnd) {
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetRopeLength: unknown or removed rope id");
    // The small tolerance accepts a length that came out of rounding just above the full one. It
    // cannot stretch the rope, because each element is capped at its blueprint rest below.
    if (!Finite(length) || length < 0.0f || length > r->BlueprintLength * (1.0f + 1e-6f)) {
        std::ostringstream s;
        s << "SetRopeLength: length " << length << " outside 0 .. " << r->BlueprintLength;
        return Fail(s.str());
    }
    const int first = r->First, last = r->First + r->Count - 1;
    // Keep whole elements at the far end; exactly one element shrinks, the rest near the cursor
    // are consumed.
    float remaining = length;
    if (cursorEnd == RopeEnd::End) {
        for (int s = first; s < last; ++s) {
            // Four elements of 1 and a length of 2.4 give 1, 1, 0.4, 0. With the cursor at the
            // start the other branch fills from the far end and gives 0, 0.4, 1, 1.
            m_rest[s] = std::min(m_rest0[s], remaining);
            remaining = std::max(remaining - m_rest[s], 0.0f);
        }
    } else {
        for (int s = last - 1; s >= first; --s) {
            m_rest[s] = std::min(m_rest0[s], remaining);
            remaining = std::max(remaining - m_rest[s], 0.0f);
        }
    }
    // The ordered sum must not exceed the requested length by a rounding step: trim the
    // partial element by ulps until it does not.
    for (int guard = 0; guard < 64 && ChainSum(*r, true) > length; ++guard) {
        // The positive element nearest the cursor is the one to trim. If there is none, the sum is
        // already 0 and the loop ends.
        int partial = -1;
        if (cursorEnd == RopeEnd::End) {
            for (int s = last - 1; s >= first && partial < 0; --s)
                if (m_rest[s] > 0.0f) partial = s;
        } else {
            for (int s = first; s < last && partial < 0; ++s)
                if (m_rest[s] > 0.0f) partial = s;
        }
        if (partial < 0) break;
        const float excess = ChainSum(*r, true) - length;
        const float reduced = std::max(m_rest[partial] - excess, 0.0f);
        // An excess too small to change the value when subtracted would repeat the same pass, so
        // the element then drops to the next smaller float instead.
        m_rest[partial] = reduced < m_rest[partial] ? reduced : std::nextafter(m_rest[partial], 0.0f);
    }
    // Stays set at full length as well. RefreshRope then finds no zero elements at that end and
    // consumes nothing.
    r->CursorParticle = cursorEnd == RopeEnd::End ? last : first;
    WakeRope(id.Index);
    RefreshRope(id.Index);
    // Particles may have been consumed or released, so pairs collected before no longer fit.
    m_pairsValid = false;
    return {};
}

namespace {
// Returns an empty string for a usable description. Comparisons written as !(x > 0) also turn down
// NaN, for which every ordering test is false.
std::string CheckCollider(const ColliderDesc& d) {
    auto fin3 = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!std::isfinite(d.StaticFriction) || !std::isfinite(d.DynamicFriction) || d.StaticFriction < 0.0f ||
        d.DynamicFriction < 0.0f)
        return "friction must be finite and not negative";
    switch (d.Shape) {
        case ColliderShape::Plane:
            // The limit is on the squared length, so normals shorter than about 1e-6 are refused;
            // UpdateCollider divides by that length.
            if (!fin3(d.Normal) || !std::isfinite(d.Offset) || glm::dot(d.Normal, d.Normal) < 1e-12f)
                return "plane needs a finite, non-zero normal and a finite offset";
            break;
        case ColliderShape::Sphere:
            if (!fin3(d.Center) || !std::isfinite(d.Radius) || !(d.Radius > 0.0f))
                return "sphere needs a finite centre and a positive radius";
            break;
        case ColliderShape::Capsule:
            // The end points may coincide: ShapeDistance then treats the capsule as a sphere
            // around PointA.
            if (!fin3(d.PointA) || !fin3(d.PointB) || !std::isfinite(d.Radius) || !(d.Radius > 0.0f))
                return "capsule needs finite end points and a positive radius";
            break;
        case ColliderShape::Box:
            if (!fin3(d.Center) || !fin3(d.HalfExtents) || !(d.HalfExtents.x > 0.0f) || !(d.HalfExtents.y > 0.0f) ||
                !(d.HalfExtents.z > 0.0f) || !std::isfinite(d.Rotation.w) || !std::isfinite(d.Rotation.x) ||
                !std::isfinite(d.Rotation.y) || !std::isfinite(d.Rotation.z) ||
                glm::dot(d.Rotation, d.Rotation) < 1e-12f)
                return "box needs a finite centre, positive half extents and a non-zero rotation";
            break;
        default: return "unknown collider shape";
    }
    return {};
}
}  // namespace

Result<ColliderId> Solver::AddCollider(const ColliderDesc& desc) {
    Result<ColliderId> result;
    std::string error = CheckCollider(desc);
    uint32_t slot = 0;
    while (slot < m_colliders.size() && m_colliders[slot].Alive) ++slot;
    // Capacity counts only when no dead slot is left to reuse.
    if (error.empty() && slot == m_colliders.size() && int(m_colliders.size()) >= m_settings.MaxColliders)
        error = "collider capacity full";
    if (!error.empty()) {
        result.Error = "AddCollider rejected: " + error;
        Fail(result.Error);
        return result;
    }
    if (slot == m_colliders.size()) m_colliders.push_back(ColliderSlot{});
    ColliderSlot& c = m_colliders[slot];
    // The slot must be alive and its id complete before UpdateCollider is called, which looks the
    // collider up by that id and fills in the rest.
    c.Alive = true;
    result.Value = ColliderId{slot, c.Generation};
    UpdateCollider(result.Value, desc);
    return result;
}

Status Solver::UpdateCollider(ColliderId id, const ColliderDesc& desc) {
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive ||
        m_colliders[id.Index].Generation != id.Generation)
        return Fail("UpdateCollider: unknown or removed collider id");
    const std::string error = CheckCollider(desc);
    if (!error.empty()) return Fail("UpdateCollider rejected: " + error);
    ColliderSlot& c = m_colliders[id.Index];
    // The checks are done by now, so a rejected update leaves the old shape in force.
    c.Desc = desc;
    if (desc.Shape == ColliderShape::Plane) {
        // Normal and offset are scaled together so that the plane stays the same: normal (0, 2, 0)
        // with offset 4 becomes (0, 1, 0) with offset 2.
        const float len = std::sqrt(glm::dot(desc.Normal, desc.Normal));
        c.Desc.Normal = desc.Normal / len;
        c.Desc.Offset = desc.Offset / len;
    }
    // A unit rotation gives a matrix with unit, perpendicular columns. ShapeDistance relies on
    // that when it uses dot products with the columns as the inverse rotation.
    c.Desc.Rotation = glm::normalize(desc.Rotation);
    c.Rotation = glm::mat3_cast(c.Desc.Rotation);
    switch (desc.Shape) {
        case ColliderShape::Plane:
            // A plane has no end, so its bounds must not exclude any particle.
            c.BoundsLo = glm::vec3(-1e30f);
            c.BoundsHi = glm::vec3(1e30f);
            break;
        case ColliderShape::Sphere:
            c.BoundsLo = desc.Center - glm::vec3(desc.Radius);
            c.BoundsHi = desc.Center + glm::vec3(desc.Radius);
            break;
        case ColliderShape::Capsule:
            c.BoundsLo = glm::min(desc.PointA, desc.PointB) - glm::vec3(desc.Radius);
            c.BoundsHi = glm::max(desc.PointA, desc.PointB) + glm::vec3(desc.Radius);
            break;
        case ColliderShape::Box: {
            // Adds up how far each rotated half axis reaches along the world axes. Half extents
            // (2, 1, 1) turned 90 degrees about y give (1, 1, 2).
            const glm::vec3 e = glm::abs(c.Rotation[0]) * desc.HalfExtents.x +
                                glm::abs(c.Rotation[1]) * desc.HalfExtents.y +
                                glm::abs(c.Rotation[2]) * desc.HalfExtents.z;
            c.BoundsLo = desc.Center - e;
            c.BoundsHi = desc.Center + e;
            break;
        }
    }
    // Every rope is woken, since a sleeping one may have lost its support or now overlap the new
    // shape.
    for (uint32_t slot : m_ropeOrder) WakeRope(slot);
    m_pairsValid = false;
    return {};
}

Status Solver::RemoveCollider(ColliderId id) {
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive ||
        m_colliders[id.Index].Generation != id.Generation)
        return Fail("RemoveCollider: unknown or removed collider id");
    // The slot remains in the vector, so the indices of other colliders do not shift.
    m_colliders[id.Index].Alive = false;
    ++m_colliders[id.Index].Generation;
    for (uint32_t slot : m_ropeOrder) WakeRope(slot);
    m_pairsValid = false;
    return {};
}

const ColliderDesc* Solver::FindCollider(ColliderId id) const {
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive ||
        m_colliders[id.Index].Generation != id.Generation)
        return nullptr;
    // Points to the stored copy, in which the rotation and a plane's normal are normalised and may
    // differ from what the caller passed. Later updates, or a new collider in the same slot,
    // change what it shows.
    return &m_colliders[id.Index].Desc;
}

// Signed distance from p to the surface, negative inside, with the outward direction in normal.
// Particle radii are not included.
float Solver::ShapeDistance(const ColliderSlot& c, glm::vec3 p, glm::vec3& normal) const {
    const ColliderDesc& d = c.Desc;
    switch (d.Shape) {
        case ColliderShape::Plane: break;  // ColliderDistance answers planes
        case ColliderShape::Sphere:
        case ColliderShape::Capsule: {
            glm::vec3 q = d.Center;
            if (d.Shape == ColliderShape::Capsule) {
                const glm::vec3 ab = d.PointB - d.PointA;
                const float ab2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
                const glm::vec3 ap = p - d.PointA;
                float t = ab2 > 0.0f ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / ab2 : 0.0f;
                // Clamping t keeps q on the segment, which gives the capsule its round ends.
                t = std::clamp(t, 0.0f, 1.0f);
                q = d.PointA + ab * t;
            }
            const glm::vec3 v = p - q;
            const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A point exactly on the centre or axis has no outward direction, so up is chosen and
            // the distance is -Radius.
            normal = len > 0.0f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
            return len - d.Radius;
        }
        case ColliderShape::Box: {
            const glm::vec3 rel = p - d.Center;
            // Dot products with the matrix columns turn the offset into the box's own axes, where
            // the box is aligned and can be clamped.
            const glm::vec3 local(glm::dot(c.Rotation[0], rel), glm::dot(c.Rotation[1], rel),
                                  glm::dot(c.Rotation[2], rel));
            const glm::vec3 h = d.HalfExtents;
            const glm::vec3 q = glm::clamp(local, -h, h);
            // Clamping changed nothing, so the point is inside or on the surface.
            if (q == local) {
                // Inside: leave through the face of least depth.
                const glm::vec3 depth = h - glm::abs(local);
                // For half extents of 1 and local (0.9, 0.2, -0.5) the depths are 0.1, 0.8 and
                // 0.5. Axis 0 wins, the distance is -0.1 and the normal is the box's +x axis. On a
                // tie the earlier axis is kept.
                int axis = 0;
                if (depth.y < depth[axis]) axis = 1;
                if (depth.z < depth[axis]) axis = 2;
                normal = c.Rotation[axis] * (local[axis] < 0.0f ? -1.0f : 1.0f);
                return -depth[axis];
            }
            const glm::vec3 v = local - q;
            const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            normal = c.Rotation * (v / len);
            return len;
        }
    }
    // Reached for planes. The huge distance reads as no contact.
    normal = glm::vec3(0.0f, 1.0f, 0.0f);
    return 1e30f;
}

// Folds the bits of positions and velocities into one number, byte by byte with xor and multiply
// in the manner of FNV-1a. Equal hashes are a sign that two runs agree bit for bit. Rest lengths,
// pins and colliders are not included.
uint64_t Solver::StateHash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float v) {
        // Works on the bit pattern, so even 0 and -0 count as different. Taking the bytes by
        // shifts makes their order independent of the machine's byte order.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (int i = 0; i < m_particleEnd; ++i) {
        // Freed particles keep old values, which must not influence the result.
        if ((m_flags[i] & FlagLive) == 0) continue;
        mix(m_pos.x[i]);
        mix(m_pos.y[i]);
        mix(m_pos.z[i]);
        mix(m_vel.x[i]);
        mix(m_vel.y[i]);
        mix(m_vel.z[i]);
    }
    return h;
}

// A full copy of the solver, shared and const, so one saved state can be restored any number of
// times.
Solver::SavedState Solver::SaveState() const { return std::make_shared<const Solver>(*this); }

void Solver::RestoreState(const SavedState& saved) {
    if (!saved || saved.get() == this) return;
    // The assignment below replaces the settings too. The callback in use now is set aside and put
    // back, so errors keep going to the present listener and not to the one from the time of
    // saving.
    ErrorCallback callback = std::move(m_settings.OnError);
    *this = *saved;
    m_settings.OnError = std::move(callback);
}

}  // namespace RopeSim
