#include "platform/physics/Solver.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define ROPESIM_HAVE_MXCSR 1
#endif

namespace RopeSim {
namespace {

constexpr uint8_t FlagLive = 1;       // slot belongs to a rope
constexpr uint8_t FlagConsumed = 2;   // eaten by the rope cursor: kinematic, no collisions
constexpr uint8_t FlagAnchored = 4;   // pinned or zero inverse mass

// Safety margin of the length targets: an element projected to exactly l can re-measure longer
// than l by a few ulps of its coordinates; 2^-12 covers that while |x| <= ~600 l.
constexpr float LengthMargin = 1.0f / 4096.0f;
constexpr int kLengthSweeps = 4;
// Relative pivot below which a chain row counts as dependent (a few ulps of its diagonal).
constexpr float kDependentPivot = 1.0f / 4194304.0f;  // 2^-22

bool Finite(float v) { return std::isfinite(v); }
bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Denormal and rounding behaviour is part of the result: force IEEE defaults for the step.
struct FpEnvGuard {
#ifdef ROPESIM_HAVE_MXCSR
    unsigned saved;
    FpEnvGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved & ~(0x8000u | 0x0040u | 0x6000u)); }
    ~FpEnvGuard() { _mm_setcsr(saved); }
#endif
};

// Unit direction and violation (target - length) of elements first..end-1 of one rope; with
// no element table (an uncut rope) element s joins s and s + 1 and the loop vectorises.
[[gnu::noinline]] void ChainDirections(int first, int end, float f, const int32_t* __restrict ea, const int32_t* __restrict eb,
                     const float* __restrict x, const float* __restrict y, const float* __restrict z,
                     const float* __restrict rest, float* __restrict nx, float* __restrict ny,
                     float* __restrict nz, float* __restrict rhs)
{
    auto one = [&](int s, int i, int j) {
        const float dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float inv = 1.0f / std::max(d, 1e-30f);
        nx[s] = dx * inv;
        ny[s] = dy * inv;
        nz[s] = dz * inv;
        rhs[s] = rest[s] * f - d;
    };
    if (!ea) {
        for (int s = first; s < end; ++s) one(s, s, s + 1);
    } else {
        for (int s = first; s < end; ++s) one(s, ea[s], eb[s]);
    }
}

// Bend correction per inverse mass, k1 (x_k - x_i), of triples i = first .. first+count-1
// (particles i and k = i + 2), written at index i; zero where the triple is straight enough or
// touches a consumed particle.
[[gnu::noinline]] void BendCorrections(int first, int count, float f, float alpha, float limitCos,
                                       const uint8_t* __restrict flags, const float* __restrict w,
                                       const float* __restrict x, const float* __restrict y,
                                       const float* __restrict z, const float* __restrict rest,
                                       float* __restrict cx, float* __restrict cy, float* __restrict cz)
{
    for (int i = first; i < first + count; ++i) {
        const int k = i + 2;
        const float wsum = w[i] + w[k];
        const float dx = x[k] - x[i], dy = y[k] - y[i], dz = z[k] - z[i];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float target = (rest[i] + rest[i + 1]) * f;
        const float d = std::sqrt(d2);
        const float limit = target * limitCos;
        const bool fold = d < limit;
        const float num = fold ? 0.5f * (d - limit) : d - target;
        const float den = (fold ? wsum : wsum + alpha) * d;
        // Branch-free on purpose (& not &&), so that the loop vectorises.
        const bool on = (d2 < target * target) & (d2 > 0.0f) & (wsum > 0.0f) &
                        (((flags[i] | flags[i + 1] | flags[k]) & FlagConsumed) == 0);
        const float k1 = on ? num / std::max(den, 1e-30f) : 0.0f;
        cx[i] = k1 * dx;
        cy[i] = k1 * dy;
        cz[i] = k1 * dz;
    }
}

// Adds triple i's correction to particle i and subtracts it from particle i + 2.
[[gnu::noinline]] void ApplyBend(int first, int count, const float* __restrict w, const float* __restrict cx,
                                 const float* __restrict cy, const float* __restrict cz, float* __restrict x,
                                 float* __restrict y, float* __restrict z)
{
    for (int p = first; p < first + count; ++p) {
        x[p] += w[p] * cx[p];
        y[p] += w[p] * cy[p];
        z[p] += w[p] * cz[p];
    }
    for (int p = first + 2; p < first + count + 2; ++p) {
        x[p] -= w[p] * cx[p - 2];
        y[p] -= w[p] * cy[p - 2];
        z[p] -= w[p] * cz[p - 2];
    }
}

// Gravity, the speed limit and the predicted position of particles [begin, end); held
// particles (w = 0) stay where they are. Branch-free so that it vectorises.
[[gnu::noinline]] void PredictRange(int begin, int end, float h, glm::vec3 g, const float* __restrict w,
                                    const float* __restrict radius, float* __restrict x, float* __restrict y,
                                    float* __restrict z, float* __restrict px, float* __restrict py,
                                    float* __restrict pz, float* __restrict vx, float* __restrict vy,
                                    float* __restrict vz)
{
    const float invH = 1.0f / h;
    const size_t bytes = size_t(end - begin) * sizeof(float);
    std::memcpy(px + begin, x + begin, bytes);
    std::memcpy(py + begin, y + begin, bytes);
    std::memcpy(pz + begin, z + begin, bytes);
    for (int i = begin; i < end; ++i) {
        // A held particle gets zero velocity here; UpdateVelocities gives a pinned one its
        // velocity from the pin's motion before anything reads it.
        const float m = w[i] != 0.0f ? 1.0f : 0.0f;
        float ux = (vx[i] + g.x) * m, uy = (vy[i] + g.y) * m, uz = (vz[i] + g.z) * m;
        // At most half a radius per substep: nothing moves past another particle unseen.
        const float vmax = 0.5f * radius[i] * invH;
        const float v2 = ux * ux + uy * uy + uz * uz;
        const float k = std::min(1.0f, vmax / std::sqrt(std::max(v2, 1e-30f)));
        ux *= k;
        uy *= k;
        uz *= k;
        vx[i] = ux;
        vy[i] = uy;
        vz[i] = uz;
        x[i] += ux * h;
        y[i] += uy * h;
        z[i] += uz * h;
    }
}

// Velocities from the substep's displacement; damped unless the particle is held.
[[gnu::noinline]] void VelocityRange(int begin, int end, float held, float damped, const float* __restrict w,
                                     const float* __restrict x, const float* __restrict y,
                                     const float* __restrict z, const float* __restrict px,
                                     const float* __restrict py, const float* __restrict pz,
                                     float* __restrict vx, float* __restrict vy, float* __restrict vz)
{
    for (int i = begin; i < end; ++i) {
        const float k = w[i] == 0.0f ? held : damped;
        vx[i] = (x[i] - px[i]) * k;
        vy[i] = (y[i] - py[i]) * k;
        vz[i] = (z[i] - pz[i]) * k;
    }
}

// Rows of the chain system of elements first..end-1 of one rope: diagonal, neutral rows for
// consumed, held or zero-length elements, and the coupling of each element with the one before
// when they share a particle. With no element table (an uncut rope: element s joins s and s + 1)
// both passes vectorise; they are branch-free either way.
[[gnu::noinline]] void ChainRows(int first, int end, float alpha, const int32_t* __restrict ea,
                                 const int32_t* __restrict eb, const float* __restrict w,
                                 float* __restrict nx, float* __restrict ny, float* __restrict nz,
                                 float* __restrict rhs, float* __restrict diag, float* __restrict coup)
{
    auto row = [&](int s, int i, int j) {
        const float wsum = w[i] + w[j];
        const float c = rhs[s], ux = nx[s], uy = ny[s], uz = nz[s];
        const float keep =
            (i != j) & (wsum != 0.0f) & ((ux != 0.0f) | (uy != 0.0f) | (uz != 0.0f)) ? 1.0f : 0.0f;
        const float tension = c < 0.0f ? wsum : wsum + alpha;
        diag[s] = keep * tension + (1.0f - keep);
        rhs[s] = c * keep;
        nx[s] = ux * keep;
        ny[s] = uy * keep;
        nz[s] = uz * keep;
    };
    auto dot = [&](int s) { return nx[s - 1] * nx[s] + ny[s - 1] * ny[s] + nz[s - 1] * nz[s]; };
    coup[first] = 0.0f;
    if (!ea) {
        for (int s = first; s < end; ++s) row(s, s, s + 1);
        for (int s = first + 1; s < end; ++s) coup[s] = -w[s] * dot(s);
    } else {
        for (int s = first; s < end; ++s) row(s, ea[s], eb[s]);
        for (int s = first + 1; s < end; ++s) coup[s] = ea[s] == eb[s - 1] ? -w[ea[s]] * dot(s) : 0.0f;
    }
}

// Whether any particle of [begin, end) is farther than sqrt(limit2) from where it was at the
// last pair build. No early exit, so that the loop vectorises.
[[gnu::noinline]] bool MovedFarther(int begin, int end, float limit2, const float* __restrict x,
                                    const float* __restrict y, const float* __restrict z,
                                    const float* __restrict bx, const float* __restrict by,
                                    const float* __restrict bz)
{
    int any = 0;
    for (int i = begin; i < end; ++i) {
        const float dx = x[i] - bx[i], dy = y[i] - by[i], dz = z[i] - bz[i];
        any |= int(dx * dx + dy * dy + dz * dz > limit2);
    }
    return any != 0;
}

std::string RopeName(uint32_t slot)
{
    std::ostringstream s;
    s << "rope " << slot;
    return s.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, ids, errors

Solver::Solver(const SolverSettings& settings) : m_settings(settings)
{
    SolverSettings& s = m_settings;
    // Values no step could use are replaced by the defaults, and the caller is told which.
    const SolverSettings defaults;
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
    check(s.ContactMargin, defaults.ContactMargin, nonNegative(s.ContactMargin), "ContactMargin", "a finite number >= 0");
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
    check(s.HiddenSlack, defaults.HiddenSlack, nonNegative(s.HiddenSlack) && s.HiddenSlack < 0.5f, "HiddenSlack",
          "within 0 .. 0.5");
    check(s.HiddenSlackRate, defaults.HiddenSlackRate, nonNegative(s.HiddenSlackRate), "HiddenSlackRate",
          "a finite number >= 0");
    check(s.SleepDrift, defaults.SleepDrift, nonNegative(s.SleepDrift), "SleepDrift", "a finite number >= 0");
    check(s.MaxCoordinate, defaults.MaxCoordinate, Finite(s.MaxCoordinate) && s.MaxCoordinate > 0.0f,
          "MaxCoordinate", "a positive number");
    if (!Finite(s.GridMin.x) || !Finite(s.GridMin.y) || !Finite(s.GridMax.x) || !Finite(s.GridMax.y)) {
        s.GridMin = defaults.GridMin;
        s.GridMax = defaults.GridMax;
        Fail("Solver settings: GridMin and GridMax must be finite; using the default grid");
    }
    s.MinSubsteps = std::clamp(s.MinSubsteps, 1, 256);
    s.MaxSubsteps = std::clamp(s.MaxSubsteps, s.MinSubsteps, 256);
    if (!(s.Skin >= s.ContactMargin)) s.Skin = std::max(s.ContactMargin, 0.0f);
    s.MaxParticles = std::max(s.MaxParticles, 1);
    s.MaxRopes = std::max(s.MaxRopes, 1);
    s.MaxColliders = std::max(s.MaxColliders, 0);
    if (!(s.GridMax.x > s.GridMin.x)) s.GridMax.x = s.GridMin.x + 1.0f;
    if (!(s.GridMax.y > s.GridMin.y)) s.GridMax.y = s.GridMin.y + 1.0f;

    const size_t n = size_t(s.MaxParticles);
    for (auto* v : {&m_x, &m_y, &m_z, &m_px, &m_py, &m_pz, &m_vx, &m_vy, &m_vz, &m_sx, &m_sy, &m_sz,
                    &m_bx, &m_by, &m_bz, &m_qx, &m_qy, &m_qz, &m_w, &m_w0, &m_radius, &m_rest,
                    &m_rest0, &m_arc, &m_enx, &m_eny, &m_enz, &m_ediag, &m_erhs, &m_ecoup})
        v->assign(n, 0.0f);
    for (auto* v : {&m_phase, &m_rope, &m_ea, &m_eb, &m_cellOf, &m_sorted, &m_scratch}) v->assign(n, 0);
    m_pinOf.assign(n, -1);
    m_flags.assign(n, 0);
    m_color.assign(n, glm::vec4(1.0f));
    m_particleActor.assign(n, ActorId{});
    m_ropes.reserve(size_t(s.MaxRopes));
    m_ropeOrder.reserve(size_t(s.MaxRopes));
    m_unionParent.assign(size_t(s.MaxRopes), 0);
    m_colliders.reserve(size_t(s.MaxColliders));
    m_pairI.reserve(n * 24);
    m_pairJ.reserve(n * 24);
    m_colPairP.reserve(n * 4);
    m_colPairC.reserve(n * 4);
    m_hitPair.reserve(n * 24);
    m_hitPairPen.reserve(n * 24);
    m_hitCol.reserve(n * 4);
    m_hitColPen.reserve(n * 4);
    m_hitColNormal.reserve(n * 4);
    m_awake.reserve(size_t(s.MaxRopes));
    m_particleContacts.reserve(n * 8);
    m_colliderContacts.reserve(n * 2);
    m_substeps = s.MinSubsteps;
}

Status Solver::Fail(std::string message) const
{
    // Inside Step() the callback would run while the step walks its ropes (a callback that
    // removed a rope would erase from a list being iterated): messages wait for the step's end.
    if (m_inStep)
        m_pendingMessages.push_back(message);
    else if (m_settings.OnError)
        m_settings.OnError(message);
    return Status{std::move(message)};
}

void Solver::Step()
{
    m_inStep = true;
    StepOnce();
    m_inStep = false;
    if (m_pendingMessages.empty()) return;
    // The callback may call anything, even Step() again: hand over a copy of the queue.
    std::vector<std::string> messages;
    messages.swap(m_pendingMessages);
    if (m_settings.OnError)
        for (const std::string& m : messages) m_settings.OnError(m);
}

Solver::RopeSlot* Solver::FindRope(ActorId id)
{
    if (id.Index >= m_ropes.size()) return nullptr;
    RopeSlot& r = m_ropes[id.Index];
    return r.Alive && r.Generation == id.Generation ? &r : nullptr;
}

const Solver::RopeSlot* Solver::FindRope(ActorId id) const
{
    return const_cast<Solver*>(this)->FindRope(id);
}

bool Solver::IsAlive(ActorId rope) const { return FindRope(rope) != nullptr; }
int Solver::RopeCount() const { return int(m_ropeOrder.size()); }

int Solver::FirstParticle(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r ? r->First : -1;
}

int Solver::ParticleCountOf(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r ? r->Count : 0;
}

int Solver::ActiveParticleCount(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    if (!r) return 0;
    int n = 0;
    for (int i = r->First; i < r->First + r->Count; ++i) n += (m_flags[i] & FlagConsumed) ? 0 : 1;
    return n;
}

bool Solver::IsParticleActive(int i) const
{
    if (i < 0 || i >= m_particleEnd) return false;
    if ((m_flags[i] & FlagLive) == 0 || (m_flags[i] & FlagConsumed) != 0) return false;
    return !m_ropes[size_t(m_rope[i])].Faulted;
}

bool Solver::IsAsleep(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r && r->Asleep;
}
bool Solver::IsFaulted(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r && r->Faulted;
}
bool Solver::IsTouching(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r && r->Touching;
}

float Solver::ChainSum(const RopeSlot& r, bool rest) const
{
    // The one summation both lengths use: elements in rope order, float accumulation. Rounding
    // is monotone, so element-wise length <= rest implies sum(length) <= sum(rest).
    float sum = 0.0f;
    for (int s = r.First; s < r.First + r.Count - 1; ++s) {
        if (rest) {
            sum += m_rest[s];
        } else {
            const int a = m_ea[s], b = m_eb[s];
            const float dx = m_x[b] - m_x[a], dy = m_y[b] - m_y[a], dz = m_z[b] - m_z[a];
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    }
    return sum;
}

float Solver::RopeLength(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r ? ChainSum(*r, false) : 0.0f;
}

float Solver::RestLength(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r ? ChainSum(*r, true) : 0.0f;
}

float Solver::BlueprintLength(ActorId rope) const
{
    const RopeSlot* r = FindRope(rope);
    return r ? r->BlueprintLength : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Ropes

int Solver::AllocateRange(int count)
{
    int run = 0;
    for (int i = 0; i < m_settings.MaxParticles; ++i) {
        run = (m_flags[i] & FlagLive) ? 0 : run + 1;
        if (run == count) return i - count + 1;
    }
    return -1;
}

Result<ActorId> Solver::AddRope(const RopeBlueprint& b)
{
    Result<ActorId> result;
    std::string error = ValidateBlueprint(b, m_settings.MaxCoordinate);
    const int n = b.ParticleCount();
    std::vector<float> rest;
    if (error.empty()) {
        rest = BlueprintRestLengths(b);
        float minRest = 1e30f, maxCoord = 0.0f;
        for (float l : rest) minRest = std::min(minRest, l);
        for (const glm::vec3& p : b.Positions)
            maxCoord = std::max({maxCoord, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        if (!rest.empty() && maxCoord > 600.0f * minRest) {
            std::ostringstream s;
            s << "rope lies " << maxCoord << " from the origin, beyond 600 x its shortest element ("
              << minRest << "): lengths could not be compared exactly";
            error = s.str();
        }
    }
    if (error.empty() && int(m_ropeOrder.size()) >= m_settings.MaxRopes) error = "rope capacity full";
    int first = -1;
    if (error.empty()) {
        first = AllocateRange(n);
        if (first < 0) {
            std::ostringstream s;
            s << "particle capacity full: no free run of " << n << " particles out of "
              << m_settings.MaxParticles;
            error = s.str();
        }
    }
    if (!error.empty()) {
        result.Error = "AddRope rejected: " + error;
        Fail(result.Error);
        return result;
    }

    uint32_t slot = 0;
    while (slot < m_ropes.size() && m_ropes[slot].Alive) ++slot;
    if (slot == m_ropes.size()) m_ropes.push_back(RopeSlot{});
    RopeSlot& r = m_ropes[slot];
    const uint32_t generation = r.Generation;
    r = RopeSlot{};
    r.Generation = generation;
    r.Alive = true;
    r.First = first;
    r.Count = n;
    r.MinRadius = 1e30f;
    r.MaxRadius = 0.0f;
    const ActorId id{slot, generation};
    for (int k = 0; k < n; ++k) {
        const int i = first + k;
        const glm::vec3 p = b.Positions[k];
        const glm::vec3 v = b.Velocities.empty() ? glm::vec3(0.0f) : b.Velocities[k];
        m_x[i] = m_px[i] = m_sx[i] = m_bx[i] = m_qx[i] = p.x;
        m_y[i] = m_py[i] = m_sy[i] = m_by[i] = m_qy[i] = p.y;
        m_z[i] = m_pz[i] = m_sz[i] = m_bz[i] = m_qz[i] = p.z;
        m_vx[i] = v.x;
        m_vy[i] = v.y;
        m_vz[i] = v.z;
        m_w0[i] = b.InvMasses.empty() ? 1.0f : b.InvMasses[k];
        m_radius[i] = b.PrincipalRadii[k].x;
        r.MinRadius = std::min(r.MinRadius, m_radius[i]);
        r.MaxRadius = std::max(r.MaxRadius, m_radius[i]);
        m_rest[i] = m_rest0[i] = k + 1 < n ? rest[k] : 0.0f;
        m_phase[i] = b.Phases.empty() ? 0 : b.Phases[k];
        m_color[i] = b.Colors.empty() ? glm::vec4(1.0f) : b.Colors[k];
        m_rope[i] = int32_t(slot);
        m_flags[i] = FlagLive;
        m_pinOf[i] = -1;
        m_particleActor[i] = id;
    }
    m_particleEnd = std::max(m_particleEnd, first + n);
    m_ropeOrder.insert(std::lower_bound(m_ropeOrder.begin(), m_ropeOrder.end(), slot), slot);
    RefreshRope(slot);
    r.BlueprintLength = ChainSum(r, true);
    UpdateSubstepCount();
    ResizeGrid();
    m_pairsValid = false;
    result.Value = id;
    return result;
}

Status Solver::RemoveRope(ActorId id)
{
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("RemoveRope: unknown or removed rope id");
    const uint32_t slot = id.Index;
    WakeRope(slot);
    for (uint32_t other : m_ropeOrder)
        if (other != slot && m_ropes[other].Island == r->Island) WakeRope(other);
    for (int i = r->First; i < r->First + r->Count; ++i) {
        if (m_pinOf[i] >= 0) {
            PinSlot& p = m_pins[size_t(m_pinOf[i])];
            p.Alive = false;
            ++p.Generation;
        }
        m_pinOf[i] = -1;
        m_flags[i] = 0;
        m_particleActor[i] = ActorId{};
        m_w[i] = 0.0f;
    }
    r->Alive = false;
    ++r->Generation;
    m_ropeOrder.erase(std::find(m_ropeOrder.begin(), m_ropeOrder.end(), slot));
    while (m_particleEnd > 0 && (m_flags[m_particleEnd - 1] & FlagLive) == 0) --m_particleEnd;
    UpdateSubstepCount();
    m_pairsValid = false;
    return {};
}

Status Solver::SetCollisionGroup(ActorId id, int32_t group)
{
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetCollisionGroup: unknown or removed rope id");
    if (group < 0 || group > PhaseGroupMask) return Fail("SetCollisionGroup: group out of range 0..2^24-1");
    for (int i = r->First; i < r->First + r->Count; ++i) m_phase[i] = (m_phase[i] & ~PhaseGroupMask) | group;
    WakeRope(id.Index);
    m_pairsValid = false;
    return {};
}

Status Solver::SetSelfCollision(ActorId id, bool enabled)
{
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetSelfCollision: unknown or removed rope id");
    for (int i = r->First; i < r->First + r->Count; ++i)
        m_phase[i] = enabled ? (m_phase[i] | PhaseSelfCollide) : (m_phase[i] & ~PhaseSelfCollide);
    WakeRope(id.Index);
    m_pairsValid = false;
    return {};
}

Status Solver::SetParticleState(ActorId id, std::span<const glm::vec3> positions,
                                std::span<const glm::vec3> velocities)
{
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetParticleState: unknown or removed rope id");
    if (int(positions.size()) != r->Count || (!velocities.empty() && int(velocities.size()) != r->Count)) {
        std::ostringstream s;
        s << "SetParticleState: " << positions.size() << " positions and " << velocities.size()
          << " velocities for a rope of " << r->Count << " particles";
        return Fail(s.str());
    }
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
        m_x[i] = m_px[i] = positions[k].x;
        m_y[i] = m_py[i] = positions[k].y;
        m_z[i] = m_pz[i] = positions[k].z;
        const glm::vec3 v = velocities.empty() ? glm::vec3(0.0f) : velocities[k];
        m_vx[i] = v.x;
        m_vy[i] = v.y;
        m_vz[i] = v.z;
    }
    r->Faulted = false;
    r->HiddenFactor = -1.0f;  // a new state: take its slack afresh
    WakeRope(id.Index);
    m_pairsValid = false;
    return {};
}

void Solver::RefreshRope(uint32_t slot)
{
    RopeSlot& r = m_ropes[slot];
    const int first = r.First, n = r.Count, last = first + n - 1;
    // Arc length from particle 0, ordered sums.
    float arc = 0.0f;
    for (int i = first; i <= last; ++i) {
        m_arc[i] = arc;
        if (i < last) arc += m_rest[i];
    }
    // Cursor: consumed particles collapse onto the cursor particle; the partial element is
    // re-linked to it.
    for (int i = first; i <= last; ++i) {
        m_flags[i] &= uint8_t(~FlagConsumed);
        m_ea[i] = i;
        m_eb[i] = i < last ? i + 1 : i;
    }
    const int c = r.CursorParticle;
    if (c == last && n > 1) {
        int e0 = last;  // first element of the all-zero tail
        while (e0 > first && m_rest[e0 - 1] == 0.0f) --e0;
        for (int i = e0; i < last; ++i) {
            m_flags[i] |= FlagConsumed;
            m_ea[i] = m_eb[i] = c;
        }
        if (e0 > first && e0 < last) m_eb[e0 - 1] = c;
    } else if (c == first && n > 1) {
        int e1 = first;  // one past the all-zero head
        while (e1 < last && m_rest[e1] == 0.0f) ++e1;
        for (int i = first; i < e1; ++i) m_ea[i] = m_eb[i] = c;
        for (int i = first + 1; i <= e1; ++i) m_flags[i] |= FlagConsumed;
        if (e1 > first && e1 < last) m_ea[e1] = c;
    }
    r.AnchorA = r.AnchorB = -1;
    for (int i = first; i <= last; ++i) {
        const bool anchored = m_pinOf[i] >= 0 || m_w0[i] == 0.0f;
        m_flags[i] = anchored ? uint8_t(m_flags[i] | FlagAnchored) : uint8_t(m_flags[i] & ~FlagAnchored);
        if (anchored && (m_flags[i] & FlagConsumed) == 0) {
            if (r.AnchorA < 0) r.AnchorA = i;
            r.AnchorB = i;
        }
        const bool held = anchored || (m_flags[i] & FlagConsumed) || r.Asleep || r.Faulted;
        m_w[i] = held ? 0.0f : m_w0[i];
    }
    r.AnchorRest = 0.0f;
    for (int s = r.AnchorA; s >= 0 && s < r.AnchorB; ++s) r.AnchorRest += m_rest[s];
    if (c >= 0) {
        for (int i = first; i <= last; ++i) {
            if (m_flags[i] & FlagConsumed) {
                m_x[i] = m_x[c];
                m_y[i] = m_y[c];
                m_z[i] = m_z[c];
            }
        }
    }
}

void Solver::WakeRope(uint32_t slot)
{
    RopeSlot& r = m_ropes[slot];
    r.QuietSteps = 0;
    for (int i = r.First; i < r.First + r.Count; ++i) {
        m_qx[i] = m_x[i];
        m_qy[i] = m_y[i];
        m_qz[i] = m_z[i];
    }
    if (!r.Asleep) return;
    r.Asleep = false;
    RefreshRope(slot);
}

void Solver::UpdateSubstepCount()
{
    float rMin = 1e30f;
    for (uint32_t slot : m_ropeOrder) rMin = std::min(rMin, m_ropes[slot].MinRadius);
    int n = m_settings.MinSubsteps;
    if (rMin < 1e30f && m_settings.MaxHandleSpeed > 0.0f) {
        // A pin may move at most 0.35 r per substep so that nothing it drags tunnels.
        const float perSubstep = 0.35f * rMin;
        const float need = std::ceil(m_settings.MaxHandleSpeed * m_settings.TimeStep / perSubstep);
        if (need > float(n)) n = need > 256.0f ? 256 : int(need);
    }
    m_substeps = std::clamp(n, m_settings.MinSubsteps, m_settings.MaxSubsteps);
}

void Solver::ResizeGrid()
{
    float rMax = 0.0f;
    for (uint32_t slot : m_ropeOrder) rMax = std::max(rMax, m_ropes[slot].MaxRadius);
    float cell = 2.0f * rMax + m_settings.Skin;
    if (cell <= m_cellSize && !m_cellStart.empty()) return;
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

Result<PinId> Solver::Pin(ActorId id, int particle, glm::vec3 target)
{
    Result<PinId> result;
    RopeSlot* r = FindRope(id);
    std::string error;
    if (!r) error = "unknown or removed rope id";
    else if (particle < 0 || particle >= r->Count) error = "particle index out of range";
    else if (m_pinOf[size_t(r->First + particle)] >= 0) error = "particle already pinned";
    else if (m_flags[size_t(r->First + particle)] & FlagConsumed) error = "particle consumed by the rope cursor";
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
    p.Start = Position(p.Particle);
    p.End = target;
    m_pinOf[size_t(p.Particle)] = int(slot);
    WakeRope(id.Index);
    RefreshRope(id.Index);
    result.Value = PinId{slot, p.Generation};
    return result;
}

std::string Solver::PinJumpError(const RopeSlot& r, glm::vec3 from, glm::vec3 to) const
{
    // A pin is dragged: it moves along a line across the substeps and the rope is pulled after
    // it. A target farther away than the whole rope in one step is a jump no rope follows (the
    // rope would end many times its length); the caller teleports instead of dragging.
    const float limit = std::max(r.BlueprintLength, 4.0f * r.MaxRadius);
    const float jump = glm::length(to - from);
    if (jump <= limit) return {};
    std::ostringstream s;
    s << "target " << jump << " away from the pin in one step, farther than its rope can follow (" << limit
      << ")";
    return s.str();
}

bool Solver::IsPinAlive(PinId id) const
{
    return id.Index < m_pins.size() && m_pins[id.Index].Alive && m_pins[id.Index].Generation == id.Generation;
}

Status Solver::SetPinTarget(PinId id, glm::vec3 target)
{
    if (!IsPinAlive(id)) return Fail("SetPinTarget: unknown or removed pin id");
    if (!Finite(target) || std::fabs(target.x) > m_settings.MaxCoordinate ||
        std::fabs(target.y) > m_settings.MaxCoordinate || std::fabs(target.z) > m_settings.MaxCoordinate)
        return Fail("SetPinTarget: target not finite or beyond the coordinate limit; pin held still");
    PinSlot& p = m_pins[id.Index];
    const std::string jump = PinJumpError(m_ropes[p.Rope], p.Start, target);
    if (!jump.empty()) return Fail("SetPinTarget: " + jump + "; pin held still");
    p.End = target;
    if (p.End != p.Start) m_ropes[p.Rope].WakeRequest = true;
    return {};
}

Status Solver::Unpin(PinId id)
{
    if (!IsPinAlive(id)) return Fail("Unpin: unknown or removed pin id");
    PinSlot& p = m_pins[id.Index];
    p.Alive = false;
    ++p.Generation;
    m_pinOf[size_t(p.Particle)] = -1;
    WakeRope(p.Rope);
    RefreshRope(p.Rope);
    return {};
}

Status Solver::SetRopeLength(ActorId id, float length, RopeEnd cursorEnd)
{
    RopeSlot* r = FindRope(id);
    if (!r) return Fail("SetRopeLength: unknown or removed rope id");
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
        m_rest[partial] = reduced < m_rest[partial] ? reduced : std::nextafter(m_rest[partial], 0.0f);
    }
    r->CursorParticle = cursorEnd == RopeEnd::End ? last : first;
    WakeRope(id.Index);
    RefreshRope(id.Index);
    m_pairsValid = false;
    return {};
}

namespace {
std::string CheckCollider(const ColliderDesc& d)
{
    auto fin3 = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!std::isfinite(d.StaticFriction) || !std::isfinite(d.DynamicFriction) || d.StaticFriction < 0.0f ||
        d.DynamicFriction < 0.0f)
        return "friction must be finite and not negative";
    switch (d.Shape) {
    case ColliderShape::Plane:
        if (!fin3(d.Normal) || !std::isfinite(d.Offset) || glm::dot(d.Normal, d.Normal) < 1e-12f)
            return "plane needs a finite, non-zero normal and a finite offset";
        break;
    case ColliderShape::Sphere:
        if (!fin3(d.Center) || !std::isfinite(d.Radius) || !(d.Radius > 0.0f))
            return "sphere needs a finite centre and a positive radius";
        break;
    case ColliderShape::Capsule:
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
    default:
        return "unknown collider shape";
    }
    return {};
}
}  // namespace

Result<ColliderId> Solver::AddCollider(const ColliderDesc& desc)
{
    Result<ColliderId> result;
    std::string error = CheckCollider(desc);
    uint32_t slot = 0;
    while (slot < m_colliders.size() && m_colliders[slot].Alive) ++slot;
    if (error.empty() && slot == m_colliders.size() && int(m_colliders.size()) >= m_settings.MaxColliders)
        error = "collider capacity full";
    if (!error.empty()) {
        result.Error = "AddCollider rejected: " + error;
        Fail(result.Error);
        return result;
    }
    if (slot == m_colliders.size()) m_colliders.push_back(ColliderSlot{});
    ColliderSlot& c = m_colliders[slot];
    c.Alive = true;
    result.Value = ColliderId{slot, c.Generation};
    UpdateCollider(result.Value, desc);
    return result;
}

Status Solver::UpdateCollider(ColliderId id, const ColliderDesc& desc)
{
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive ||
        m_colliders[id.Index].Generation != id.Generation)
        return Fail("UpdateCollider: unknown or removed collider id");
    const std::string error = CheckCollider(desc);
    if (!error.empty()) return Fail("UpdateCollider rejected: " + error);
    ColliderSlot& c = m_colliders[id.Index];
    c.Desc = desc;
    if (desc.Shape == ColliderShape::Plane) {
        const float len = std::sqrt(glm::dot(desc.Normal, desc.Normal));
        c.Desc.Normal = desc.Normal / len;
        c.Desc.Offset = desc.Offset / len;
    }
    c.Desc.Rotation = glm::normalize(desc.Rotation);
    c.Rotation = glm::mat3_cast(c.Desc.Rotation);
    switch (desc.Shape) {
    case ColliderShape::Plane:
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
        const glm::vec3 e = glm::abs(c.Rotation[0]) * desc.HalfExtents.x + glm::abs(c.Rotation[1]) * desc.HalfExtents.y +
                            glm::abs(c.Rotation[2]) * desc.HalfExtents.z;
        c.BoundsLo = desc.Center - e;
        c.BoundsHi = desc.Center + e;
        break;
    }
    }
    for (uint32_t slot : m_ropeOrder) WakeRope(slot);
    m_pairsValid = false;
    return {};
}

Status Solver::RemoveCollider(ColliderId id)
{
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive ||
        m_colliders[id.Index].Generation != id.Generation)
        return Fail("RemoveCollider: unknown or removed collider id");
    m_colliders[id.Index].Alive = false;
    ++m_colliders[id.Index].Generation;
    for (uint32_t slot : m_ropeOrder) WakeRope(slot);
    m_pairsValid = false;
    return {};
}

const ColliderDesc* Solver::FindCollider(ColliderId id) const
{
    if (id.Index >= m_colliders.size() || !m_colliders[id.Index].Alive || m_colliders[id.Index].Generation != id.Generation)
        return nullptr;
    return &m_colliders[id.Index].Desc;
}

float Solver::ShapeDistance(const ColliderSlot& c, glm::vec3 p, glm::vec3& normal) const
{
    const ColliderDesc& d = c.Desc;
    switch (d.Shape) {
    case ColliderShape::Plane:
        break;  // ColliderDistance answers planes
    case ColliderShape::Sphere:
    case ColliderShape::Capsule: {
        glm::vec3 q = d.Center;
        if (d.Shape == ColliderShape::Capsule) {
            const glm::vec3 ab = d.PointB - d.PointA;
            const float ab2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            const glm::vec3 ap = p - d.PointA;
            float t = ab2 > 0.0f ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / ab2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            q = d.PointA + ab * t;
        }
        const glm::vec3 v = p - q;
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        normal = len > 0.0f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
        return len - d.Radius;
    }
    case ColliderShape::Box: {
        const glm::vec3 rel = p - d.Center;
        const glm::vec3 local(glm::dot(c.Rotation[0], rel), glm::dot(c.Rotation[1], rel), glm::dot(c.Rotation[2], rel));
        const glm::vec3 h = d.HalfExtents;
        const glm::vec3 q = glm::clamp(local, -h, h);
        if (q == local) {
            // Inside: leave through the face of least depth.
            const glm::vec3 depth = h - glm::abs(local);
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
    normal = glm::vec3(0.0f, 1.0f, 0.0f);
    return 1e30f;
}

// ---------------------------------------------------------------------------------------------
// Step

void Solver::StepOnce()
{
    FpEnvGuard fpGuard;
    ++m_stepCount;
    if (m_ropeOrder.empty()) {
        m_particleContacts.clear();
        m_colliderContacts.clear();
        m_pairI.clear();
        m_pairJ.clear();
        m_colPairP.clear();
        m_colPairC.clear();
        m_pairsValid = true;
        return;
    }
    // Wake whole islands that were edited or whose pins move.
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (!r.WakeRequest) continue;
        r.WakeRequest = false;
        for (uint32_t other : m_ropeOrder)
            if (m_ropes[other].Asleep && m_ropes[other].Island == r.Island) WakeRope(other);
        WakeRope(slot);
    }
    bool anyAwake = false;
    for (uint32_t slot : m_ropeOrder) anyAwake |= !m_ropes[slot].Asleep && !m_ropes[slot].Faulted;
    if (!anyAwake && m_pairsValid) {
        // Everything rests: the state and therefore the report stay exactly as they are.
        for (PinSlot& p : m_pins) p.Start = p.End;
        return;
    }

    Quarantine();
    m_awake.clear();
    for (uint32_t slot : m_ropeOrder)
        if (!m_ropes[slot].Asleep && !m_ropes[slot].Faulted) m_awake.push_back(slot);
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        const size_t n = size_t(r.Count), f = size_t(r.First);
        std::memcpy(&m_sx[f], &m_x[f], n * sizeof(float));
        std::memcpy(&m_sy[f], &m_y[f], n * sizeof(float));
        std::memcpy(&m_sz[f], &m_z[f], n * sizeof(float));
    }
    if (!m_pairsValid) BuildPairs();

    const int steps = m_substeps;
    const float h = m_settings.TimeStep / float(steps);
    for (int s = 0; s < steps; ++s) {
        const bool last = s + 1 == steps;
        const float a = float(s + 1) / float(steps);
        Predict(h);
        PlacePins(a, last);
        CopyConsumed();
        if (NeedsRebuild()) BuildPairs();
        ComputeHiddenSlack(h);
        SolveBend(h);
        SolveStretch(h);
        SolveTethers();
        SolveParticleContacts();
        SolveColliderContacts();
        CopyConsumed();
        UpdateVelocities(h);
        ApplyFriction(h);
    }
    LengthPass();
    CopyConsumed();

    // A rope that went non-finite despite the checks is put back and frozen, before anything
    // else can read it.
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted) continue;
        // Non-short-circuit on purpose: one branch-free pass over the rope.
        int ok = 1;
        for (int i = r.First; i < r.First + r.Count; ++i)
            ok &= int(Finite(m_x[i])) & int(Finite(m_y[i])) & int(Finite(m_z[i])) & int(Finite(m_vx[i])) &
                  int(Finite(m_vy[i])) & int(Finite(m_vz[i]));
        if (ok) continue;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            m_x[i] = m_px[i] = m_sx[i];
            m_y[i] = m_py[i] = m_sy[i];
            m_z[i] = m_pz[i] = m_sz[i];
            m_vx[i] = m_vy[i] = m_vz[i] = 0.0f;
        }
        r.Faulted = true;
        RefreshRope(slot);
        m_pairsValid = false;
        Fail(RopeName(slot) + " faulted: its state became non-finite; frozen at its last finite state");
    }

    // The report needs every pair within the margin; the list still holds them all unless
    // something moved farther than NeedsRebuild allows.
    if (!m_pairsValid || NeedsRebuild()) BuildPairs();
    BuildReport();
    SleepBookkeeping();
    for (PinSlot& p : m_pins) p.Start = p.End;
}

void Solver::Quarantine()
{
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted) continue;
        // Non-short-circuit on purpose: one branch-free pass over the rope.
        int ok = 1;
        for (int i = r.First; i < r.First + r.Count; ++i)
            ok &= int(Finite(m_x[i])) & int(Finite(m_y[i])) & int(Finite(m_z[i])) & int(Finite(m_vx[i])) &
                  int(Finite(m_vy[i])) & int(Finite(m_vz[i]));
        if (ok) continue;
        r.Faulted = true;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            m_vx[i] = m_vy[i] = m_vz[i] = 0.0f;
            if (!Finite(m_x[i]) || !Finite(m_y[i]) || !Finite(m_z[i])) {
                m_x[i] = m_sx[i];
                m_y[i] = m_sy[i];
                m_z[i] = m_sz[i];
            }
        }
        RefreshRope(slot);
        m_pairsValid = false;
        Fail(RopeName(slot) + " faulted: non-finite position or velocity; the rope is frozen");
    }
}

void Solver::Predict(float h)
{
    const glm::vec3 g = m_settings.Gravity * h;
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        PredictRange(r.First, r.First + r.Count, h, g, m_w.data(), m_radius.data(), m_x.data(), m_y.data(),
                     m_z.data(), m_px.data(), m_py.data(), m_pz.data(), m_vx.data(), m_vy.data(), m_vz.data());
    }
}

void Solver::PlacePins(float a, bool last)
{
    for (const PinSlot& p : m_pins) {
        if (!p.Alive) continue;
        const RopeSlot& r = m_ropes[p.Rope];
        if (r.Asleep || r.Faulted) continue;
        const glm::vec3 t = last ? p.End : p.Start * (1.0f - a) + p.End * a;
        m_x[p.Particle] = t.x;
        m_y[p.Particle] = t.y;
        m_z[p.Particle] = t.z;
    }
}

void Solver::CopyConsumed()
{
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        const int c = r.CursorParticle;
        if (c < 0) continue;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            if ((m_flags[i] & FlagConsumed) == 0) continue;
            m_x[i] = m_x[c];
            m_y[i] = m_y[c];
            m_z[i] = m_z[c];
            m_vx[i] = m_vx[c];
            m_vy[i] = m_vy[c];
            m_vz[i] = m_vz[c];
        }
    }
}

void Solver::ComputeHiddenSlack(float h)
{
    // Slack ropes are solved a little shorter than rest so that contact pushes never make them
    // read longer than rest; the factor rises with the pin distance so that tethers and elements
    // stay feasible when the pins approach full extension. Elements are hard both ways, so a
    // change of the factor moves the whole rope at once: apart from the rise the pins force, it
    // moves toward its target at a bounded rate. A rope that starts at full length eases into
    // its slack, and one laid out shorter than that (bunched) unfolds instead of bursting apart.
    const float lo = 1.0f - m_settings.HiddenSlack, hi = 1.0f - LengthMargin;
    const float floor = std::min(lo, hi), rate = m_settings.HiddenSlackRate * h;
    for (uint32_t slot : m_awake) {
        RopeSlot& r = m_ropes[slot];
        float span = 0.0f;  // the factor the pins force: their distance over the rest between them
        if (r.AnchorA >= 0 && r.AnchorB > r.AnchorA && r.AnchorRest > 0.0f) {
            const int a = r.AnchorA, b = r.AnchorB;
            const float dx = m_x[b] - m_x[a], dy = m_y[b] - m_y[a], dz = m_z[b] - m_z[a];
            span = std::min(std::sqrt(dx * dx + dy * dy + dz * dz) / r.AnchorRest, hi);
        }
        const float target = std::clamp(span, floor, hi);
        if (r.HiddenFactor < 0.0f) {
            const float rest = ChainSum(r, true);
            r.HiddenFactor = rest > 0.0f ? std::clamp(ChainSum(r, false) / rest, 0.5f * floor, hi) : floor;
        }
        float f = r.HiddenFactor;
        f = f < target ? std::min(target, f + rate) : std::max(target, f - rate);
        r.HiddenFactor = std::max(f, span);
        // Elements that keep their length keep every particle within its arc of the pins; only
        // a rope the pins pull (nearly) taut accumulates enough linearisation error along its
        // length for the tethers to matter.
        r.Taut = span >= floor;
    }
}

void Solver::SolveBend(float h)
{
    // Bending: particles two apart are kept from coming closer than the straight distance, softly
    // (so a slack rope still curls) and hard below the fold limit. Solved Jacobi-style per rope:
    // every triple's correction from the same positions, then each particle takes its (at most
    // two) corrections. The hard part is halved because two triples can push one particle the
    // same way; the stretch solve that follows keeps the elements exact regardless.
    const float alpha = m_settings.BendCompliance / (h * h);
    const float limitCos = m_settings.BendLimitCos;
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Count < 3) continue;
        BendCorrections(r.First, r.Count - 2, r.HiddenFactor, alpha, limitCos, m_flags.data(), m_w.data(),
                        m_x.data(), m_y.data(), m_z.data(), m_rest.data(), m_enx.data(), m_eny.data(),
                        m_enz.data());
        // Particle p is the first particle of triple p and the last of triple p - 2.
        ApplyBend(r.First, r.Count - 2, m_w.data(), m_enx.data(), m_eny.data(), m_enz.data(), m_x.data(),
                  m_y.data(), m_z.data());
    }
}

void Solver::SolveStretch(float h)
{
    // All elements of a rope at once: one Newton step on the whole chain. The chain's system
    // J W J^T lambda = -C is tridiagonal (neighbouring elements share one particle), so the
    // Thomas algorithm solves it exactly in linear time. A Gauss-Seidel sweep carries a
    // correction one element per pass, so a 64-particle rope with one sweep per substep stays
    // visibly stretched while it swings; the direct solve leaves only the linearisation error,
    // second order in the substep's motion. Elements are equality constraints (a real rope's
    // links keep their length both ways; slack shows as bending, and compression compliance, if
    // set, sits on the diagonal). The matrix is weakly diagonally dominant
    // (|J_e W J_e+1^T| <= w of the shared particle), so the elimination needs no pivoting.
    const float alpha = m_settings.CompressionCompliance / (h * h);
    int maxElements = 0;

    // 1. Per rope: directions, violations, diagonals and the coupling -w_p (n_e-1 . n_e) of each
    //    element with the one before it through their shared particle p. ChainDirections and
    //    ChainRows are branch-free, so for an uncut rope their square roots and divisions
    //    vectorise (IEEE exact: the same bits as scalar code). Rows that must be neutral
    //    (consumed or fully held elements, zero-length ones) get (1, rhs 0) and a zero
    //    direction, which also cuts their couplings.
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        maxElements = std::max(maxElements, r.Count - 1);
        const float f = r.HiddenFactor;
        const int first = r.First, end = r.First + r.Count - 1;
        const int32_t* table = r.CursorParticle < 0 ? nullptr : m_ea.data();  // uncut: s joins s, s + 1
        ChainDirections(first, end, f, table, m_eb.data(), m_x.data(), m_y.data(), m_z.data(), m_rest.data(),
                        m_enx.data(), m_eny.data(), m_enz.data(), m_erhs.data());
        ChainRows(first, end, alpha, table, m_eb.data(), m_w.data(), m_enx.data(), m_eny.data(), m_enz.data(),
                  m_erhs.data(), m_ediag.data(), m_ecoup.data());
    }
    // 2. Forward elimination; m_ediag becomes the eliminated super-diagonal c'_e and m_erhs d'_e.
    //    Each rope's chain of divisions is serial, so the ropes are interleaved element by
    //    element to overlap them.
    for (int e = 0; e < maxElements; ++e) {
        for (uint32_t slot : m_awake) {
            const RopeSlot& r = m_ropes[slot];
            const int elements = r.Count - 1;
            if (e >= elements) continue;
            const int s = r.First + e;
            const float row = m_ediag[s];
            float diag = row, rhs = m_erhs[s];
            if (e > 0) {
                const float a = m_ecoup[s];
                diag -= a * m_ediag[s - 1];
                rhs -= a * m_erhs[s - 1];
            }
            // A pivot at the rounding level of its row means the row depends on the ones
            // before it: a straight run between two held particles, a rope folded back onto
            // one point. Its multiplier would move nothing the others do not (only amplify
            // rounding, or divide by zero), so it takes none and the next row starts afresh.
            const float invDiag = diag > kDependentPivot * row ? 1.0f / diag : 0.0f;
            m_ediag[s] = e + 1 < elements ? m_ecoup[s + 1] * invDiag : 0.0f;
            m_erhs[s] = rhs * invDiag;
        }
    }
    // 3. Per rope, back substitution, applying each multiplier to its two particles as it is
    //    found: dx_i -= w_i n lambda, dx_j += w_j n lambda.
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        float next = 0.0f;
        for (int s = r.First + r.Count - 2; s >= r.First; --s) {
            const float lambda = m_erhs[s] - m_ediag[s] * next;
            next = lambda;
            const int i = m_ea[s], j = m_eb[s];
            const float li = m_w[i] * lambda, lj = m_w[j] * lambda;
            m_x[i] -= li * m_enx[s];
            m_y[i] -= li * m_eny[s];
            m_z[i] -= li * m_enz[s];
            m_x[j] += lj * m_enx[s];
            m_y[j] += lj * m_eny[s];
            m_z[j] += lj * m_enz[s];
        }
    }
}

void Solver::SolveTethers()
{
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted || r.AnchorA < 0 || !r.Taut) continue;
        const float f = r.HiddenFactor;
        for (int pass = 0; pass < 2; ++pass) {
            const int a = pass == 0 ? r.AnchorA : r.AnchorB;
            if (pass == 1 && a == r.AnchorA) break;
            const float ax = m_x[a], ay = m_y[a], az = m_z[a], arcA = m_arc[a];
            for (int i = r.First; i < r.First + r.Count; ++i) {
                if (m_w[i] == 0.0f) continue;
                const float limit = f * std::fabs(m_arc[i] - arcA);
                const float dx = m_x[i] - ax, dy = m_y[i] - ay, dz = m_z[i] - az;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 <= limit * limit) continue;
                const float k = limit / std::sqrt(d2);
                m_x[i] = ax + dx * k;
                m_y[i] = ay + dy * k;
                m_z[i] = az + dz * k;
            }
        }
    }
}

void Solver::SolveParticleContacts()
{
    const size_t n = m_pairI.size();
    m_hitPair.clear();
    m_hitPairPen.clear();
    for (size_t p = 0; p < n; ++p) {
        const int i = m_pairI[p], j = m_pairJ[p];
        const float wi = m_w[i], wj = m_w[j];
        const float wsum = wi + wj;
        if (wsum == 0.0f) continue;
        const float dx = m_x[i] - m_x[j], dy = m_y[i] - m_y[j], dz = m_z[i] - m_z[j];
        const float rs = m_radius[i] + m_radius[j];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= rs * rs) continue;
        const float d = std::sqrt(d2);
        float nx = 0.0f, ny = 1.0f, nz = 0.0f;  // coincident centres: the lower index goes up
        if (d > 0.0f) {
            nx = dx / d;
            ny = dy / d;
            nz = dz / d;
        }
        const float pen = rs - d;
        m_hitPair.push_back(int32_t(p));
        m_hitPairPen.push_back(pen);
        const float si = pen * wi / wsum, sj = pen * wj / wsum;
        m_x[i] += nx * si;
        m_y[i] += ny * si;
        m_z[i] += nz * si;
        m_x[j] -= nx * sj;
        m_y[j] -= ny * sj;
        m_z[j] -= nz * sj;
    }
}

void Solver::SolveColliderContacts()
{
    const size_t n = m_colPairP.size();
    m_hitCol.clear();
    m_hitColPen.clear();
    m_hitColNormal.clear();
    for (size_t q = 0; q < n; ++q) {
        const int i = m_colPairP[q];
        if (m_w[i] == 0.0f) continue;
        const ColliderSlot& c = m_colliders[size_t(m_colPairC[q])];
        glm::vec3 nrm;
        const float d = ColliderDistance(c, glm::vec3(m_x[i], m_y[i], m_z[i]), nrm) - m_radius[i];
        if (d >= 0.0f) continue;
        const float pen = -d;
        m_hitCol.push_back(int32_t(q));
        m_hitColPen.push_back(pen);
        m_hitColNormal.push_back(nrm);
        m_x[i] += nrm.x * pen;
        m_y[i] += nrm.y * pen;
        m_z[i] += nrm.z * pen;
    }
}

void Solver::ApplyFriction(float h)
{
    // Coulomb friction on the velocities: the normal correction of this substep (pen) bounds the
    // tangential velocity change (mu pen / h); below that bound the contact sticks. Working on
    // velocities leaves the positional corrections of the constraints alone, so friction never
    // locks strain into a rope lying on something.
    const float invH = 1.0f / h;
    const float mus = m_settings.RopeStaticFriction, muk = m_settings.RopeDynamicFriction;
    const size_t n = m_hitPair.size();
    for (size_t h2 = 0; h2 < n; ++h2) {
        const float pen = m_hitPairPen[h2];
        const size_t p = size_t(m_hitPair[h2]);
        const int i = m_pairI[p], j = m_pairJ[p];
        const float wi = m_w[i], wj = m_w[j], wsum = wi + wj;
        const float dx = m_x[i] - m_x[j], dy = m_y[i] - m_y[j], dz = m_z[i] - m_z[j];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d == 0.0f) continue;
        const float nx = dx / d, ny = dy / d, nz = dz / d;
        const float rx = m_vx[i] - m_vx[j], ry = m_vy[i] - m_vy[j], rz = m_vz[i] - m_vz[j];
        const float rn = rx * nx + ry * ny + rz * nz;
        const float tx = rx - rn * nx, ty = ry - rn * ny, tz = rz - rn * nz;
        const float t2 = tx * tx + ty * ty + tz * tz;
        if (t2 == 0.0f) continue;
        const float sLimit = mus * pen * invH;
        float k = 1.0f;
        if (t2 > sLimit * sLimit) k = std::min(muk * pen * invH / std::sqrt(t2), 1.0f);
        const float si = k * wi / wsum, sj = k * wj / wsum;
        m_vx[i] -= tx * si;
        m_vy[i] -= ty * si;
        m_vz[i] -= tz * si;
        m_vx[j] += tx * sj;
        m_vy[j] += ty * sj;
        m_vz[j] += tz * sj;
    }
    const size_t m = m_hitCol.size();
    for (size_t h2 = 0; h2 < m; ++h2) {
        const float pen = m_hitColPen[h2];
        const size_t q = size_t(m_hitCol[h2]);
        const int i = m_colPairP[q];
        const ColliderSlot& c = m_colliders[size_t(m_colPairC[q])];
        // The normal the contact was resolved along.
        const glm::vec3 nrm = m_hitColNormal[h2];
        const float rx = m_vx[i], ry = m_vy[i], rz = m_vz[i];
        const float rn = rx * nrm.x + ry * nrm.y + rz * nrm.z;
        const float tx = rx - rn * nrm.x, ty = ry - rn * nrm.y, tz = rz - rn * nrm.z;
        const float t2 = tx * tx + ty * ty + tz * tz;
        if (t2 == 0.0f) continue;
        const float sLimit = c.Desc.StaticFriction * pen * invH;
        float k = 1.0f;
        if (t2 > sLimit * sLimit) k = std::min(c.Desc.DynamicFriction * pen * invH / std::sqrt(t2), 1.0f);
        m_vx[i] -= tx * k;
        m_vy[i] -= ty * k;
        m_vz[i] -= tz * k;
    }
}

void Solver::UpdateVelocities(float h)
{
    const float invH = 1.0f / h;
    const float damp = std::max(0.0f, 1.0f - m_settings.Damping * h);
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        VelocityRange(r.First, r.First + r.Count, invH, invH * damp, m_w.data(), m_x.data(), m_y.data(),
                      m_z.data(), m_px.data(), m_py.data(), m_pz.data(), m_vx.data(), m_vy.data(), m_vz.data());
    }
}

// ---------------------------------------------------------------------------------------------
// End-of-step length pass (positions only)

void Solver::LengthPass()
{
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted || r.Count < 2) continue;
        LengthPassRope(slot);
    }
}

void Solver::LengthPassRope(uint32_t slot)
{
    const RopeSlot& r = m_ropes[slot];
    const int first = r.First, lastElem = r.First + r.Count - 2;
    const float keep = 1.0f - LengthMargin;

    // 1. A few Gauss-Seidel sweeps that only shorten over-long elements.
    for (int sweep = 0; sweep < kLengthSweeps; ++sweep) {
        bool any = false;
        for (int e = 0; e <= lastElem - first; ++e) {
            const int s = (sweep & 1) == 0 ? first + e : lastElem - e;
            const int i = m_ea[s], j = m_eb[s];
            const float wi = m_w[i], wj = m_w[j], wsum = wi + wj;
            if (i == j || wsum == 0.0f) continue;
            const float dx = m_x[j] - m_x[i], dy = m_y[j] - m_y[i], dz = m_z[j] - m_z[i];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float c = d - m_rest[s] * keep;
            if (c <= 0.0f) continue;
            any = true;
            const float k = c / (wsum * d);
            m_x[i] += wi * k * dx;
            m_y[i] += wi * k * dy;
            m_z[i] += wi * k * dz;
            m_x[j] -= wj * k * dx;
            m_y[j] -= wj * k * dy;
            m_z[j] -= wj * k * dz;
        }
        if (!any) break;
    }

    // Moves a follower onto the sphere of its element's target around the leader.
    auto follow = [&](int leader, int follower, int s) {
        if (leader == follower || (m_flags[follower] & (FlagAnchored | FlagConsumed))) return;
        const float dx = m_x[follower] - m_x[leader], dy = m_y[follower] - m_y[leader], dz = m_z[follower] - m_z[leader];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float t = m_rest[s] * keep;
        if (d2 <= t * t) return;
        const float k = t / std::sqrt(d2);
        m_x[follower] = m_x[leader] + dx * k;
        m_y[follower] = m_y[leader] + dy * k;
        m_z[follower] = m_z[leader] + dz * k;
    };

    const int a = r.AnchorA, b = r.AnchorB;
    if (a < 0) {
        // 3. No anchor: follow the leader from particle 0.
        for (int s = first; s <= lastElem; ++s) follow(m_ea[s], m_eb[s], s);
        return;
    }
    // 2. Between the outermost anchors: blend toward the chord, exact in one shot.
    if (b > a) {
        float S = 0.0f, L = 0.0f;
        for (int s = a; s < b; ++s) {
            const int i = m_ea[s], j = m_eb[s];
            const float dx = m_x[j] - m_x[i], dy = m_y[j] - m_y[i], dz = m_z[j] - m_z[i];
            S += std::sqrt(dx * dx + dy * dy + dz * dz);
            L += m_rest[s];
        }
        const float ax = m_x[a], ay = m_y[a], az = m_z[a];
        const float cx = m_x[b] - ax, cy = m_y[b] - ay, cz = m_z[b] - az;
        const float D = std::sqrt(cx * cx + cy * cy + cz * cz);
        const float T = std::max(L * keep, (D + L) * 0.5f);
        if (S > T && D < T && L > 0.0f) {
            // Each blended element is a convex combination of the old element and a chord
            // element, so the new length is at most (1 - t) S + t D = T.
            const float t = (S - T) / (S - D);
            // Against another rope or a rod a big blend would drag the rope through it: cap it
            // and let the rope honestly read stretched (a snag).
            const float cap = r.Touching ? 0.25f * r.MinRadius : -1.0f;
            float arc = 0.0f;
            for (int i = a + 1; i < b; ++i) {
                arc += m_rest[i - 1];
                if (m_flags[i] & (FlagAnchored | FlagConsumed)) continue;
                const float u = arc / L;
                float mx = (ax + cx * u - m_x[i]) * t;
                float my = (ay + cy * u - m_y[i]) * t;
                float mz = (az + cz * u - m_z[i]) * t;
                if (cap >= 0.0f) {
                    const float m2 = mx * mx + my * my + mz * mz;
                    if (m2 > cap * cap) {
                        const float k = cap / std::sqrt(m2);
                        mx *= k;
                        my *= k;
                        mz *= k;
                    }
                }
                m_x[i] += mx;
                m_y[i] += my;
                m_z[i] += mz;
            }
        }
    }
    // 3. Tails beyond the anchors: follow the leader outwards.
    for (int s = a - 1; s >= first; --s) follow(m_eb[s], m_ea[s], s);
    for (int s = b; s <= lastElem; ++s) follow(m_ea[s], m_eb[s], s);
}

// ---------------------------------------------------------------------------------------------
// Broad phase and report

bool Solver::NeedsRebuild() const
{
    // Two particles that each moved less than this since the build are still listed if their
    // surfaces are within the contact margin: the report reuses the list between builds.
    const float limit = 0.5f * (m_settings.Skin - m_settings.ContactMargin);
    const float l2 = limit * limit;
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (MovedFarther(r.First, r.First + r.Count, l2, m_x.data(), m_y.data(), m_z.data(), m_bx.data(),
                         m_by.data(), m_bz.data()))
            return true;
    }
    return false;
}

void Solver::BuildPairs()
{
    m_pairsValid = true;
    ++m_pairBuilds;
    m_pairI.clear();
    m_pairJ.clear();
    m_colPairP.clear();
    m_colPairC.clear();
    const int end = m_particleEnd;
    if (m_cellStart.empty()) return;
    const float inv = 1.0f / m_cellSize;
    const float minX = m_settings.GridMin.x, minZ = m_settings.GridMin.y;
    const int W = m_gridW, H = m_gridH;
    auto cellCoord = [](float v, int n) {
        if (!(v >= 0.0f)) return 0;  // also catches NaN
        if (v >= float(n - 1)) return n - 1;
        return int(v);
    };
    const size_t cells = size_t(W) * size_t(H);
    std::fill(m_cellStart.begin(), m_cellStart.end(), 0);
    for (int i = 0; i < end; ++i) {
        m_bx[i] = m_x[i];
        m_by[i] = m_y[i];
        m_bz[i] = m_z[i];
        if (!IsParticleActive(i)) {
            m_cellOf[i] = -1;
            continue;
        }
        const int cx = cellCoord((m_x[i] - minX) * inv, W);
        const int cz = cellCoord((m_z[i] - minZ) * inv, H);
        const int c = cz * W + cx;
        m_cellOf[i] = c;
        ++m_cellStart[size_t(c) + 1];
    }
    for (size_t c = 0; c < cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
    std::copy(m_cellStart.begin(), m_cellStart.end() - 1, m_cellFill.begin());
    for (int i = 0; i < end; ++i)
        if (m_cellOf[i] >= 0) m_sorted[size_t(m_cellFill[size_t(m_cellOf[i])]++)] = i;

    // Stable counting sort: each cell lists its particles in index order. Pairs come out
    // ordered by (i, j) whatever the grid looks like.
    const float skin = m_settings.Skin;
    for (int i = 0; i < end; ++i) {
        const int ci = m_cellOf[i];
        if (ci < 0) continue;
        const int cx = ci % W, cz = ci / W;
        const float xi = m_x[i], yi = m_y[i], zi = m_z[i], ri = m_radius[i];
        const int32_t gi = m_phase[i] & PhaseGroupMask;
        const bool selfI = (m_phase[i] & PhaseSelfCollide) != 0;
        int found = 0;
        for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, H - 1); ++z) {
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, W - 1); ++x) {
                const int c = z * W + x;
                // Cells list their particles in index order: walk down and stop at i.
                for (int k = m_cellStart[size_t(c) + 1] - 1; k >= m_cellStart[size_t(c)]; --k) {
                    const int j = m_sorted[size_t(k)];
                    if (j <= i) break;
                    const int32_t gj = m_phase[j] & PhaseGroupMask;
                    if (gi == gj) {
                        if (!selfI || (m_phase[j] & PhaseSelfCollide) == 0) continue;
                        // Neighbours along one rope always touch; only far-apart parts collide.
                        if (m_rope[i] == m_rope[j] && std::fabs(m_arc[i] - m_arc[j]) <= 2.0f * (ri + m_radius[j]))
                            continue;
                    }
                    const float dx = xi - m_x[j], dy = yi - m_y[j], dz = zi - m_z[j];
                    const float reach = ri + m_radius[j] + skin;
                    if (dx * dx + dy * dy + dz * dz < reach * reach) m_scratch[size_t(found++)] = j;
                }
            }
        }
        // Few partners: insertion sort by j.
        for (int a = 1; a < found; ++a) {
            const int v = m_scratch[size_t(a)];
            int b = a - 1;
            while (b >= 0 && m_scratch[size_t(b)] > v) {
                m_scratch[size_t(b) + 1] = m_scratch[size_t(b)];
                --b;
            }
            m_scratch[size_t(b) + 1] = v;
        }
        for (int a = 0; a < found; ++a) {
            m_pairI.push_back(i);
            m_pairJ.push_back(m_scratch[size_t(a)]);
        }
        // Colliders near this particle.
        for (size_t c = 0; c < m_colliders.size(); ++c) {
            const ColliderSlot& col = m_colliders[c];
            if (!col.Alive) continue;
            const float reach = ri + skin;
            if (xi < col.BoundsLo.x - reach || xi > col.BoundsHi.x + reach || yi < col.BoundsLo.y - reach ||
                yi > col.BoundsHi.y + reach || zi < col.BoundsLo.z - reach || zi > col.BoundsHi.z + reach)
                continue;
            glm::vec3 nrm;
            const float d = ColliderDistance(m_colliders[c], glm::vec3(xi, yi, zi), nrm) - ri;
            if (d < skin) {
                m_colPairP.push_back(i);
                m_colPairC.push_back(int32_t(c));
            }
        }
    }
}

void Solver::BuildReport()
{
    m_particleContacts.clear();
    m_colliderContacts.clear();
    const float margin = m_settings.ContactMargin;
    for (uint32_t slot : m_ropeOrder) m_ropes[slot].Touching = false;
    const size_t n = m_pairI.size();
    for (size_t p = 0; p < n; ++p) {
        const int i = m_pairI[p], j = m_pairJ[p];
        if ((m_phase[i] & PhaseGroupMask) == (m_phase[j] & PhaseGroupMask)) continue;
        const float d = SurfaceDistance(Position(i), m_radius[i], Position(j), m_radius[j]);
        if (d < margin) {
            m_particleContacts.push_back({i, j, d});
            m_ropes[size_t(m_rope[i])].Touching = true;
            m_ropes[size_t(m_rope[j])].Touching = true;
        }
    }
    const size_t m = m_colPairP.size();
    for (size_t q = 0; q < m; ++q) {
        const int i = m_colPairP[q];
        const ColliderSlot& c = m_colliders[size_t(m_colPairC[q])];
        glm::vec3 nrm;
        const float d = ColliderDistance(c, Position(i), nrm) - m_radius[i];
        if (d < margin) {
            m_colliderContacts.push_back({i, ColliderId{uint32_t(m_colPairC[q]), c.Generation}, d, nrm});
            if (c.Desc.Shape != ColliderShape::Plane) m_ropes[size_t(m_rope[i])].Touching = true;
        }
    }
}

void Solver::SleepBookkeeping()
{
    const int quietNeeded = m_settings.SleepSteps;
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        m_unionParent[slot] = int32_t(slot);
        if (r.Asleep || r.Faulted) continue;
        const float limit = m_settings.SleepDrift * r.MinRadius;
        bool quiet = true;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            const float dx = m_x[i] - m_qx[i], dy = m_y[i] - m_qy[i], dz = m_z[i] - m_qz[i];
            quiet &= dx * dx + dy * dy + dz * dz <= limit * limit;
        }
        if (quiet) {
            ++r.QuietSteps;
        } else {
            WakeRope(slot);  // restarts the window
        }
    }
    for (const PinSlot& p : m_pins)
        if (p.Alive && p.End != p.Start) m_ropes[p.Rope].QuietSteps = 0;

    auto find = [&](int32_t x) {
        while (m_unionParent[size_t(x)] != x) {
            m_unionParent[size_t(x)] = m_unionParent[size_t(m_unionParent[size_t(x)])];
            x = m_unionParent[size_t(x)];
        }
        return x;
    };
    for (const ParticleContact& c : m_particleContacts) {
        const int32_t a = find(m_rope[c.ParticleA]), b = find(m_rope[c.ParticleB]);
        if (a != b) m_unionParent[size_t(std::max(a, b))] = std::min(a, b);
    }
    for (uint32_t slot : m_ropeOrder) m_ropes[slot].Island = find(int32_t(slot));
    if (!m_settings.Sleep) return;
    // An island sleeps only as a whole; one restless member keeps (or wakes) all of it.
    for (uint32_t slot : m_ropeOrder) m_unionParent[slot] = 1;  // reuse: 1 = island may sleep
    for (uint32_t slot : m_ropeOrder) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Faulted) continue;
        if (!r.Asleep && r.QuietSteps < quietNeeded) m_unionParent[size_t(r.Island)] = 0;
    }
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (r.Faulted) continue;
        const bool maySleep = m_unionParent[size_t(r.Island)] != 0;
        if (maySleep && !r.Asleep) {
            r.Asleep = true;
            for (int i = r.First; i < r.First + r.Count; ++i) {
                m_vx[i] = m_vy[i] = m_vz[i] = 0.0f;
                m_px[i] = m_x[i];
                m_py[i] = m_y[i];
                m_pz[i] = m_z[i];
            }
            RefreshRope(slot);
        } else if (!maySleep && r.Asleep) {
            WakeRope(slot);
        }
    }
}

uint64_t Solver::StateHash() const
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    };
    for (int i = 0; i < m_particleEnd; ++i) {
        if ((m_flags[i] & FlagLive) == 0) continue;
        mix(m_x[i]);
        mix(m_y[i]);
        mix(m_z[i]);
        mix(m_vx[i]);
        mix(m_vy[i]);
        mix(m_vz[i]);
    }
    return h;
}

}  // namespace RopeSim
