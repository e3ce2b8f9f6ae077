// One fixed step: quarantine, the substep loop (prediction, pins, bending, the chain solve,
// tethers, contacts, velocities, friction) and the fault check; the branch-free kernels it runs.

#include "platform/physics/Solver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/physics/SolverInternal.h"

namespace RopeSim {
using namespace detail;
namespace {

// Unit direction and violation (target - length) of elements first..end-1 (one rope or a run of
// ropes, factor f[s] of the element's rope); with no element table (uncut ropes) element s joins
// s and s + 1 and the loop vectorises. A run's slot between two ropes is made neutral by ChainRows.
[[ROPESIM_KERNEL]] void ChainDirectionsLoop(int first, int end, const float* __restrict f, const int32_t* __restrict ea,
                                            const int32_t* __restrict eb, const float* __restrict x,
                                            const float* __restrict y, const float* __restrict z,
                                            const float* __restrict rest, float* __restrict nx, float* __restrict ny,
                                            float* __restrict nz, float* __restrict rhs) {
    auto one = [&](int s, int i, int j) {
        const float dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float inv = 1.0f / std::max(d, 1e-30f);
        nx[s] = dx * inv;
        ny[s] = dy * inv;
        nz[s] = dz * inv;
        rhs[s] = rest[s] * f[s] - d;
    };
    if (!ea) {
        for (int s = first; s < end; ++s) one(s, s, s + 1);
    } else {
        for (int s = first; s < end; ++s) one(s, ea[s], eb[s]);
    }
}

// Bend correction per inverse mass, k1 (x_k - x_i), of triples i = first .. first+count-1
// (particles i and k = i + 2), written at index i; zero where the triple is straight enough,
// touches a consumed particle or spans two ropes of a run.
[[ROPESIM_KERNEL]] void BendCorrectionsLoop(int first, int count, const float* __restrict f, float alpha,
                                            float limitCos, const int32_t* __restrict rope,
                                            const uint8_t* __restrict flags, const float* __restrict w,
                                            const float* __restrict x, const float* __restrict y,
                                            const float* __restrict z, const float* __restrict rest,
                                            float* __restrict cx, float* __restrict cy, float* __restrict cz) {
    for (int i = first; i < first + count; ++i) {
        const int k = i + 2;
        const float wsum = w[i] + w[k];
        const float dx = x[k] - x[i], dy = y[k] - y[i], dz = z[k] - z[i];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float target = (rest[i] + rest[i + 1]) * f[i];
        const float d = std::sqrt(d2);
        const float limit = target * limitCos;
        const bool fold = d < limit;
        const float num = fold ? 0.5f * (d - limit) : d - target;
        const float den = (fold ? wsum : wsum + alpha) * d;
        // Branch-free on purpose (& not &&), so that the loop vectorises.
        const bool on = (d2 < target * target) & (d2 > 0.0f) & (wsum > 0.0f) & (rope[i] == rope[k]) &
                        (((flags[i] | flags[i + 1] | flags[k]) & FlagConsumed) == 0);
        const float k1 = on ? num / std::max(den, 1e-30f) : 0.0f;
        cx[i] = k1 * dx;
        cy[i] = k1 * dy;
        cz[i] = k1 * dz;
    }
}

// Adds triple i's correction to particle i and subtracts it from particle i + 2 (one rope).
[[ROPESIM_KERNEL]] void ApplyBendLoop(int first, int count, const float* __restrict w, const float* __restrict cx,
                                      const float* __restrict cy, const float* __restrict cz, float* __restrict x,
                                      float* __restrict y, float* __restrict z) {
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
[[ROPESIM_KERNEL]] void PredictRangeLoop(int begin, int end, float h, glm::vec3 g, const float* __restrict w,
                                         const float* __restrict radius, float* __restrict x, float* __restrict y,
                                         float* __restrict z, float* __restrict px, float* __restrict py,
                                         float* __restrict pz, float* __restrict vx, float* __restrict vy,
                                         float* __restrict vz) {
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
[[ROPESIM_KERNEL]] void VelocityRangeLoop(int begin, int end, float held, float damped, const float* __restrict w,
                                          const float* __restrict x, const float* __restrict y,
                                          const float* __restrict z, const float* __restrict px,
                                          const float* __restrict py, const float* __restrict pz, float* __restrict vx,
                                          float* __restrict vy, float* __restrict vz) {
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
[[ROPESIM_KERNEL]] void ChainRowsLoop(int first, int end, float alpha, const int32_t* __restrict ea,
                                      const int32_t* __restrict eb, const int32_t* __restrict rope,
                                      const float* __restrict w, float* __restrict nx, float* __restrict ny,
                                      float* __restrict nz, float* __restrict rhs, float* __restrict diag,
                                      float* __restrict coup) {
    auto row = [&](int s, int i, int j) {
        const float wsum = w[i] + w[j];
        const float c = rhs[s], ux = nx[s], uy = ny[s], uz = nz[s];
        const float keep =
            (i != j) & (rope[i] == rope[j]) & (wsum != 0.0f) & ((ux != 0.0f) | (uy != 0.0f) | (uz != 0.0f)) ? 1.0f
                                                                                                            : 0.0f;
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
// Whether any element of first..end-1 is longer than its target by more than tol times its rest
// (rhs = target - length, from ChainDirections). No early exit, so that the loop vectorises.
[[ROPESIM_KERNEL]] bool AnyLonger(int first, int end, float tol, const float* __restrict rest,
                                  const float* __restrict rhs) {
    int any = 0;
    for (int s = first; s < end; ++s) any |= int(-rhs[s] > tol * rest[s]);
    return any != 0;
}

// Whether any element of first..end-1 is longer than its rest times `factor` (squared lengths:
// no square root). With no element table (an uncut rope: element s joins s and s + 1) the loop
// vectorises; no early exit either way.
[[ROPESIM_KERNEL]] bool AnyStretchedLoop(int first, int end, float factor, const int32_t* __restrict ea,
                                         const int32_t* __restrict eb, const float* __restrict x,
                                         const float* __restrict y, const float* __restrict z,
                                         const float* __restrict rest) {
    int longer = 0;
    auto one = [&](int s, int i, int j) {
        const float dx = x[j] - x[i], dy = y[j] - y[i], dz = z[j] - z[i];
        const float t = rest[s] * factor;
        return int(i != j) & int(dx * dx + dy * dy + dz * dz > t * t);
    };
    if (!ea) {
        for (int s = first; s < end; ++s) longer |= one(s, s, s + 1);
    } else {
        for (int s = first; s < end; ++s) longer |= one(s, ea[s], eb[s]);
    }
    return longer != 0;
}

// Forward elimination (Thomas algorithm) of the chain systems of `count` ropes, rope k's rows at
// first[k] .. first[k] + elements[k] - 1: diag becomes the eliminated super-diagonal c'_e and rhs
// d'_e. The ropes are interleaved element by element so that their serial chains of divisions
// overlap. A rope's first row is taken as it is (the slot before it may belong to another rope).
constexpr int kChainBatch = 8;
[[gnu::noinline]] void EliminateChains(int count, const int* __restrict first, const int* __restrict elements,
                                       const float* __restrict coup, float* __restrict diag, float* __restrict rhs) {
    int longest = 0;
    for (int k = 0; k < count; ++k) longest = std::max(longest, elements[k]);
    for (int e = 0; e < longest; ++e) {
        for (int k = 0; k < count; ++k) {
            if (e >= elements[k]) continue;
            const int s = first[k] + e;
            const float row = diag[s];
            float d = row, c = rhs[s];
            if (e > 0) {
                const float a = coup[s];
                d -= a * diag[s - 1];
                c -= a * rhs[s - 1];
            }
            // A pivot at the rounding level of its row means the row depends on the ones before
            // it: a straight run between two held particles, a rope folded back onto one point.
            // Its multiplier would move nothing the others do not (only amplify rounding, or
            // divide by zero), so it takes none and the next row starts afresh.
            const float inv = d > kDependentPivot * row ? 1.0f / d : 0.0f;
            diag[s] = e + 1 < elements[k] ? coup[s + 1] * inv : 0.0f;
            rhs[s] = c * inv;
        }
    }
}

// Back substitution of the eliminated systems: rhs becomes each element's multiplier,
// lambda_e = d'_e - c'_e lambda_e+1, from each rope's last element back (interleaved like the
// elimination).
[[gnu::noinline]] void SubstituteChains(int count, const int* __restrict first, const int* __restrict elements,
                                        const float* __restrict diag, float* __restrict rhs) {
    int longest = 0;
    for (int k = 0; k < count; ++k) longest = std::max(longest, elements[k]);
    float next[kChainBatch] = {};
    for (int e = longest - 1; e >= 0; --e) {
        for (int k = 0; k < count; ++k) {
            if (e >= elements[k]) continue;
            const int s = first[k] + e;
            const float lambda = rhs[s] - diag[s] * next[k];
            next[k] = lambda;
            rhs[s] = lambda;
        }
    }
}

#if ROPESIM_SIMD_CHAINS
// EliminateChains and SubstituteChains for 4 G ropes whose chains have the same number of
// elements, four ropes to a vector (lane k: rope 4 g + k), G groups side by side to overlap
// their serial chains. Lane by lane the same operations in the same order: the same bits. The
// eliminated rows go to scratch (tc, td: elements * 4 G floats each, element-major); the
// multipliers come back to rhs.
template <int G>
[[gnu::noinline]] void SolveChainGroups(int elements, const int* __restrict first, const float* __restrict coup,
                                        const float* __restrict diag, float* __restrict rhs, float* __restrict tc,
                                        float* __restrict td) {
    const __m128 pivot = _mm_set1_ps(kDependentPivot), one = _mm_set1_ps(1.0f);
    auto gather = [first](const float* a, int g, int e) {
        const int* f = first + 4 * g;
        return _mm_setr_ps(a[f[0] + e], a[f[1] + e], a[f[2] + e], a[f[3] + e]);
    };
    __m128 inv[G], pd[G];
    for (int g = 0; g < G; ++g) {
        const __m128 row = gather(diag, g, 0);
        inv[g] = _mm_and_ps(_mm_cmpgt_ps(row, _mm_mul_ps(pivot, row)), _mm_div_ps(one, row));
        pd[g] = _mm_mul_ps(gather(rhs, g, 0), inv[g]);
        _mm_storeu_ps(td + 4 * g, pd[g]);
    }
    for (int e = 1; e < elements; ++e) {
        for (int g = 0; g < G; ++g) {
            const __m128 a = gather(coup, g, e), row = gather(diag, g, e);
            const __m128 pc = _mm_mul_ps(a, inv[g]);  // c'_e-1 = coup_e / d_e-1
            _mm_storeu_ps(tc + 4 * ((e - 1) * G + g), pc);
            const __m128 d = _mm_sub_ps(row, _mm_mul_ps(a, pc));
            const __m128 c = _mm_sub_ps(gather(rhs, g, e), _mm_mul_ps(a, pd[g]));
            inv[g] = _mm_and_ps(_mm_cmpgt_ps(d, _mm_mul_ps(pivot, row)), _mm_div_ps(one, d));
            pd[g] = _mm_mul_ps(c, inv[g]);
            _mm_storeu_ps(td + 4 * (e * G + g), pd[g]);
        }
    }
    __m128 next[G];
    for (int g = 0; g < G; ++g) {
        _mm_storeu_ps(tc + 4 * ((elements - 1) * G + g), _mm_setzero_ps());
        next[g] = _mm_setzero_ps();
    }
    for (int e = elements - 1; e >= 0; --e) {
        for (int g = 0; g < G; ++g) {
            const int at = 4 * (e * G + g);
            next[g] = _mm_sub_ps(_mm_loadu_ps(td + at), _mm_mul_ps(_mm_loadu_ps(tc + at), next[g]));
            _mm_storeu_ps(td + at, next[g]);
        }
    }
    for (int e = 0; e < elements; ++e)
        for (int k = 0; k < 4 * G; ++k) rhs[first[k] + e] = td[4 * (e * G) + k];
}
#endif

// Moves the particles of one uncut rope (element s joins s and s + 1) by the multipliers:
// particle p takes -w_p n_p lambda_p from the element it starts, then +w_p n_p-1 lambda_p-1 from
// the one it ends, in the order the substitution finds them (last element first), so each
// particle sees the same operations as one element at a time gives it. Only the rope's own
// elements touch it.
[[ROPESIM_KERNEL]] void ApplyChainLoop(int first, int count, const float* __restrict w, const float* __restrict lambda,
                                       const float* __restrict nx, const float* __restrict ny,
                                       const float* __restrict nz, float* __restrict x, float* __restrict y,
                                       float* __restrict z) {
    const int last = first + count - 1;
    const float l0 = w[first] * lambda[first];
    x[first] -= l0 * nx[first];
    y[first] -= l0 * ny[first];
    z[first] -= l0 * nz[first];
    for (int p = first + 1; p < last; ++p) {
        const float li = w[p] * lambda[p], lj = w[p] * lambda[p - 1];
        x[p] = (x[p] - li * nx[p]) + lj * nx[p - 1];
        y[p] = (y[p] - li * ny[p]) + lj * ny[p - 1];
        z[p] = (z[p] - li * nz[p]) + lj * nz[p - 1];
    }
    const float l1 = w[last] * lambda[last - 1];
    x[last] += l1 * nx[last - 1];
    y[last] += l1 * ny[last - 1];
    z[last] += l1 * nz[last - 1];
}

// Contacts of the near list's pairs, in its order (each pair sees the pushes of the pairs before
// it): overlapping particles are pushed apart by their inverse masses, and each pair pushed is
// recorded with its depth (for friction). reach[p] is the pair's radius sum. Returns the number
// recorded.
[[gnu::noinline]] size_t ParticleContactsLoop(size_t n, const int32_t* __restrict pairI,
                                              const int32_t* __restrict pairJ, const float* __restrict reach,
                                              const float* __restrict w, float* __restrict x, float* __restrict y,
                                              float* __restrict z, int32_t* __restrict hit, float* __restrict hitPen) {
    size_t hits = 0;
    for (size_t p = 0; p < n; ++p) {
        const int i = pairI[p], j = pairJ[p];
        const float dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
        const float rs = reach[p];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= rs * rs) continue;
        const float wi = w[i], wj = w[j];
        const float wsum = wi + wj;
        if (wsum == 0.0f) continue;
        const float d = std::sqrt(d2);
        float nx = 0.0f, ny = 1.0f, nz = 0.0f;  // coincident centres: the lower index goes up
        if (d > 0.0f) {
            nx = dx / d;
            ny = dy / d;
            nz = dz / d;
        }
        const float pen = rs - d;
        hit[hits] = int32_t(p);
        hitPen[hits] = pen;
        ++hits;
        const float si = pen * wi / wsum, sj = pen * wj / wsum;
        x[i] += nx * si;
        y[i] += ny * si;
        z[i] += nz * si;
        x[j] -= nx * sj;
        y[j] -= ny * sj;
        z[j] -= nz * sj;
    }
    return hits;
}

// The step passes whole axis groups; the loops above take one restrict pointer per array, which
// is what lets the compiler vectorise them (it does not trust restrict on struct members).
inline void ChainDirections(int first, int end, const float* f, const int32_t* ea, const int32_t* eb, ConstAxisPtrs pos,
                            const float* rest, AxisPtrs dir, float* rhs) {
    ChainDirectionsLoop(first, end, f, ea, eb, pos.x, pos.y, pos.z, rest, dir.x, dir.y, dir.z, rhs);
}
inline void BendCorrections(int first, int count, const float* f, float alpha, float limitCos, const int32_t* rope,
                            const uint8_t* flags, const float* w, ConstAxisPtrs pos, const float* rest, AxisPtrs out) {
    BendCorrectionsLoop(first, count, f, alpha, limitCos, rope, flags, w, pos.x, pos.y, pos.z, rest, out.x, out.y,
                        out.z);
}
inline void ApplyBend(int first, int count, const float* w, ConstAxisPtrs corr, AxisPtrs pos) {
    ApplyBendLoop(first, count, w, corr.x, corr.y, corr.z, pos.x, pos.y, pos.z);
}
inline void PredictRange(int begin, int end, float h, glm::vec3 g, const float* w, const float* radius, AxisPtrs pos,
                         AxisPtrs prev, AxisPtrs vel) {
    PredictRangeLoop(begin, end, h, g, w, radius, pos.x, pos.y, pos.z, prev.x, prev.y, prev.z, vel.x, vel.y, vel.z);
}
inline void VelocityRange(int begin, int end, float held, float damped, const float* w, ConstAxisPtrs pos,
                          ConstAxisPtrs prev, AxisPtrs vel) {
    VelocityRangeLoop(begin, end, held, damped, w, pos.x, pos.y, pos.z, prev.x, prev.y, prev.z, vel.x, vel.y, vel.z);
}
inline bool AnyStretched(int first, int end, float factor, const int32_t* ea, const int32_t* eb, ConstAxisPtrs pos,
                         const float* rest) {
    return AnyStretchedLoop(first, end, factor, ea, eb, pos.x, pos.y, pos.z, rest);
}
inline void ApplyChain(int first, int count, const float* w, const float* lambda, ConstAxisPtrs dir, AxisPtrs pos) {
    ApplyChainLoop(first, count, w, lambda, dir.x, dir.y, dir.z, pos.x, pos.y, pos.z);
}
inline void ChainRows(int first, int end, float alpha, const int32_t* ea, const int32_t* eb, const int32_t* rope,
                      const float* w, AxisPtrs dir, float* rhs, float* diag, float* coup) {
    ChainRowsLoop(first, end, alpha, ea, eb, rope, w, dir.x, dir.y, dir.z, rhs, diag, coup);
}

}  // namespace

void Solver::Step() {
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

// ---------------------------------------------------------------------------------------------
// Step

void Solver::StepOnce() {
    FpEnvGuard fpGuard;
    ++m_stepCount;
    if (m_ropeOrder.empty()) {
        m_particleContacts.clear();
        m_colliderContacts.clear();
        m_pairI.clear();
        m_pairJ.clear();
        m_nearI.clear();
        m_nearJ.clear();
        m_nearReach.clear();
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
    // Awake ropes whose particles follow each other form runs that the per-particle loops walk
    // as one range (8 ropes of 64 particles: one loop of 512 instead of eight of 64).
    m_runs.clear();
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        const bool cut = r.CursorParticle >= 0;
        if (!m_runs.empty() && m_runs.back().End == r.First) {
            m_runs.back().End = r.First + r.Count;
            m_runs.back().Cut |= cut;
        } else {
            m_runs.push_back({r.First, r.First + r.Count, cut});
        }
    }
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        const size_t n = size_t(r.Count), f = size_t(r.First);
        std::memcpy(&m_start.x[f], &m_pos.x[f], n * sizeof(float));
        std::memcpy(&m_start.y[f], &m_pos.y[f], n * sizeof(float));
        std::memcpy(&m_start.z[f], &m_pos.z[f], n * sizeof(float));
    }
    if (!m_pairsValid) BuildPairs();
    // The substep count covers MaxHandleSpeed (UpdateSubstepCount). A pin dragged faster than a
    // free particle may move (PinOutrun radii of its rope a substep, the speed limit of Predict)
    // pulls its neighbours by the chain alone and the contacts push them back: the rope next
    // to the hand stretches and can be dragged through another. Such a step gets substeps enough
    // for the pin to move 0.35 r a substep, as the count for MaxHandleSpeed allows. Slower
    // drags keep the count. With AdaptToPinPace any pin faster than 0.35 r of the thinnest rope
    // a substep adds them. A pin moved farther than DragSpeedFactor times MaxHandleSpeed in one
    // step jumps (the match animation snaps both handles to the rod's middle): no substep count
    // makes a jump a drag, and it is solved as before. With FollowFastHands a flying hand, up to
    // FastHandSpeedFactor times MaxHandleSpeed, is a drag too.
    const float dragFactor = m_settings.FollowFastHands ? FastHandSpeedFactor : DragSpeedFactor;
    const float dragLimit = dragFactor * m_settings.MaxHandleSpeed * m_settings.TimeStep;
    const float perSubstep = kPinSubstepMotion;
    float pinMove = 0.0f, need = 0.0f;
    for (const PinSlot& p : m_pins) {
        if (!p.Alive || m_ropes[p.Rope].Asleep || m_ropes[p.Rope].Faulted) continue;
        const float move = glm::length(p.End - p.Start);
        if (move > dragLimit) continue;
        pinMove = std::max(pinMove, move);
        const float r = m_ropes[p.Rope].MinRadius;
        if (move > m_settings.PinOutrun * r * float(m_substeps)) need = std::max(need, move / (perSubstep * r));
    }
    int steps = m_substeps;
    if (m_settings.AdaptToPinPace && m_minRadius < 1e30f && pinMove > float(steps) * perSubstep * m_minRadius)
        need = std::max(need, pinMove / (perSubstep * m_minRadius));
    if (need > float(steps)) steps = std::min(m_settings.MaxSubsteps, int(std::ceil(need)));
    m_stepSubsteps = steps;
    MarkFastRopes(steps);

    const float h = m_settings.TimeStep / float(steps);
    for (int s = 0; s < steps; ++s) {
        const bool last = s + 1 == steps;
        const float a = float(s + 1) / float(steps);
        Predict(h);
        PlacePins(a, last);
        CopyConsumed();
        RefreshPairs();
        ComputeHiddenSlack(h);
        SolveBend(h);
        SolveStretch(h);
        SolveTethers();
        SolveParticleContacts(false);
        SolveColliderContacts(false);
        if (m_settings.YieldWhenPressed) MeasurePressed(kPressedStretchInStep);
        // Ropes still too long get further Newton steps, each followed by the contacts again so
        // that contacts stay last: a harder pull must not drag a rope through another.
        for (int pass = 1; pass < m_settings.MaxNewtonPasses && ExtraNewtonPass(h); ++pass) {
            SolveParticleContacts(true);
            SolveColliderContacts(true);
        }
        CopyConsumed();
        UpdateVelocities(h);
        ApplyFriction(h);
    }
    if (m_settings.YieldWhenPressed) MeasurePressed(kPressedStretch);
    LengthPass();
    CopyConsumed();

    // A rope that went non-finite despite the checks is put back and frozen, before anything
    // else can read it.
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted) continue;
        if (RopeIsFinite(r)) continue;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            m_pos.x[i] = m_prev.x[i] = m_start.x[i];
            m_pos.y[i] = m_prev.y[i] = m_start.y[i];
            m_pos.z[i] = m_prev.z[i] = m_start.z[i];
            m_vel.x[i] = m_vel.y[i] = m_vel.z[i] = 0.0f;
        }
        r.Faulted = true;
        RefreshRope(slot);
        m_pairsValid = false;
        Fail(RopeName(slot) + " faulted: its state became non-finite; frozen at its last finite state");
    }

    // The report needs every pair within the margin; the list still holds them all unless
    // something moved farther than RefreshPairs allows.
    if (!m_pairsValid)
        BuildPairs();
    else
        RefreshPairs();
    BuildReport();
    SleepBookkeeping();
    for (PinSlot& p : m_pins) p.Start = p.End;
}

bool Solver::RopeIsFinite(const RopeSlot& r) const {
    // Non-short-circuit on purpose: one branch-free pass over the rope.
    int ok = 1;
    for (int i = r.First; i < r.First + r.Count; ++i)
        ok &= int(Finite(m_pos.x[i])) & int(Finite(m_pos.y[i])) & int(Finite(m_pos.z[i])) & int(Finite(m_vel.x[i])) &
              int(Finite(m_vel.y[i])) & int(Finite(m_vel.z[i]));
    return ok != 0;
}

void Solver::Quarantine() {
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted) continue;
        if (RopeIsFinite(r)) continue;
        r.Faulted = true;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            m_vel.x[i] = m_vel.y[i] = m_vel.z[i] = 0.0f;
            if (!Finite(m_pos.x[i]) || !Finite(m_pos.y[i]) || !Finite(m_pos.z[i])) {
                m_pos.x[i] = m_start.x[i];
                m_pos.y[i] = m_start.y[i];
                m_pos.z[i] = m_start.z[i];
            }
        }
        RefreshRope(slot);
        m_pairsValid = false;
        Fail(RopeName(slot) + " faulted: non-finite position or velocity; the rope is frozen");
    }
}

void Solver::Predict(float h) {
    const glm::vec3 g = m_settings.Gravity * h;
    for (const AwakeRun& run : m_runs)
        PredictRange(run.Begin, run.End, h, g, m_w.data(), m_radius.data(), m_pos.Ptr(), m_prev.Ptr(), m_vel.Ptr());
}

void Solver::PlacePins(float a, bool last) {
    for (const PinSlot& p : m_pins) {
        if (!p.Alive) continue;
        const RopeSlot& r = m_ropes[p.Rope];
        if (r.Asleep || r.Faulted) continue;
        const glm::vec3 t = last ? p.End : p.Start * (1.0f - a) + p.End * a;
        m_pos.x[p.Particle] = t.x;
        m_pos.y[p.Particle] = t.y;
        m_pos.z[p.Particle] = t.z;
    }
}

void Solver::CopyConsumed() {
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        const int c = r.CursorParticle;
        if (c < 0) continue;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            if ((m_flags[i] & FlagConsumed) == 0) continue;
            m_pos.x[i] = m_pos.x[c];
            m_pos.y[i] = m_pos.y[c];
            m_pos.z[i] = m_pos.z[c];
            m_vel.x[i] = m_vel.x[c];
            m_vel.y[i] = m_vel.y[c];
            m_vel.z[i] = m_vel.z[c];
        }
    }
}

void Solver::ComputeHiddenSlack(float h) {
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
            const float dx = m_pos.x[b] - m_pos.x[a], dy = m_pos.y[b] - m_pos.y[a], dz = m_pos.z[b] - m_pos.z[a];
            span = std::min(std::sqrt(dx * dx + dy * dy + dz * dz) / r.AnchorRest, hi);
        }
        // A pressed rope (MeasurePressed) heads for full length, quickly, and keeps what it has
        // while the contacts still need it.
        const bool held = r.PressedHold > 0;
        const float target = held ? hi : std::clamp(span, floor, hi);
        const float up = held ? std::max(rate, kPressedRate * h) : rate;
        if (r.HiddenFactor < 0.0f) {
            const float rest = ChainSum(r, true);
            r.HiddenFactor = rest > 0.0f ? std::clamp(ChainSum(r, false) / rest, 0.5f * floor, hi) : floor;
        }
        float f = r.HiddenFactor;
        f = f < target ? std::min(target, f + up) : std::max(target, f - rate);
        r.HiddenFactor = std::max(f, span);
        r.Span = span;
        // Elements that keep their length keep every particle within its arc of the pins; only
        // a rope the pins pull (nearly) taut accumulates enough linearisation error along its
        // length for the tethers to matter.
        r.Taut = span >= floor;
        std::fill(m_factorOf.begin() + r.First, m_factorOf.begin() + r.First + r.Count, r.HiddenFactor);
    }
}

void Solver::SolveBend(float h) {
    // Bending: particles two apart are kept from coming closer than the straight distance, softly
    // (so a slack rope still curls) and hard below the fold limit. Solved Jacobi-style per rope:
    // every triple's correction from the same positions, then each particle takes its (at most
    // two) corrections. The hard part is halved because two triples can push one particle the
    // same way; the stretch solve that follows keeps the elements exact regardless.
    const float alpha = m_settings.BendCompliance / (h * h);
    const float limitCos = m_settings.BendLimitCos;
    // The corrections in one loop over each run of awake ropes side by side (triples across two
    // ropes are off); each rope then takes its own triples' corrections.
    for (const AwakeRun& run : m_runs) {
        const int count = run.End - run.Begin - 2;
        if (count < 1) continue;
        BendCorrections(run.Begin, count, m_factorOf.data(), alpha, limitCos, m_rope.data(), m_flags.data(), m_w.data(),
                        std::as_const(m_pos).Ptr(), m_rest.data(), m_dir.Ptr());
    }
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        // Particle p is the first particle of triple p and the last of triple p - 2.
        if (r.Count >= 3) ApplyBend(r.First, r.Count - 2, m_w.data(), std::as_const(m_dir).Ptr(), m_pos.Ptr());
    }
}

void Solver::SolveStretch(float h) {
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
    for (const AwakeRun& run : m_runs) ChainSystem(run, alpha);
    SolveChainSystems(m_awake);
}

void Solver::MarkFastRopes(int steps) {
    // One Newton step leaves a visible linearisation error when a substep moves a rope by a
    // sizeable part of its elements. Ropes whose elements are shorter than their radius (a fine
    // rope: its particles overlap by more than half) move that far under gravity alone; with
    // AdaptToPinPace, so do ropes a pin moves more than NewtonMotion of their shortest element
    // a substep (a quick hand). Such ropes may take more Newton steps (ExtraNewtonPass); the
    // others are solved exactly as with one.
    for (uint32_t slot : m_awake) {
        RopeSlot& r = m_ropes[slot];
        if (r.PressedHold > 0) --r.PressedHold;
        // Not a cursor's shrinking element. A pressed rope (YieldWhenPressed) needs them too: the
        // contacts that hold it at full length pull on its chain.
        r.Fast = m_settings.MaxNewtonPasses > 1 && (r.MinBlueprintRest < r.MinRadius || r.PressedHold > 0);
    }
    if (m_settings.FollowFastHands && m_settings.MaxNewtonPasses > 1) {
        // A hand that moves a rope's end by a sizeable part of its elements a substep leaves
        // the elements next to it too long after one Newton step, however fast it flies.
        for (const PinSlot& p : m_pins) {
            if (!p.Alive) continue;
            RopeSlot& r = m_ropes[p.Rope];
            if (r.Asleep || r.Faulted) continue;
            r.Fast = r.Fast || glm::length(p.End - p.Start) > m_settings.NewtonMotion * float(steps) * r.MinRest;
        }
    }
    if (m_settings.MaxNewtonPasses <= 1 || !m_settings.AdaptToPinPace) return;
    const float limit = m_settings.NewtonMotion * float(steps);
    const float dragLimit = DragSpeedFactor * m_settings.MaxHandleSpeed * m_settings.TimeStep;
    for (const PinSlot& p : m_pins) {
        if (!p.Alive) continue;
        RopeSlot& r = m_ropes[p.Rope];
        if (r.Asleep || r.Faulted) continue;
        const float move = glm::length(p.End - p.Start);
        r.Fast = r.Fast || (move > limit * r.MinRest && move <= dragLimit);  // a jump is no drag
    }
}

bool Solver::ExtraNewtonPass(float h) {
    // The linearisation error grows with the substep's motion over the element length: fine
    // elements or fast ends can leave a rope visibly longer after one Newton step. Fast ropes
    // (MarkFastRopes) that still have an element more than NewtonTolerance too long (and that
    // could be shorter: the pins within reach) get one more.
    const float alpha = m_settings.CompressionCompliance / (h * h);
    const float tol = m_settings.NewtonTolerance;
    m_redo.clear();
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        // Taut between its pins: no cure (a pressed rope at full length is not taut: its pins are closer).
        const float taut = r.PressedHold > 0 ? r.Span : r.HiddenFactor;
        if (!r.Fast || r.Count < 3 || taut >= 1.0f - LengthMargin) continue;
        const int first = r.First, end = r.First + r.Count - 1;
        const int32_t* table = r.CursorParticle < 0 ? nullptr : m_ea.data();
        ChainDirections(first, end, m_factorOf.data(), table, m_eb.data(), std::as_const(m_pos).Ptr(), m_rest.data(),
                        m_dir.Ptr(), m_erhs.data());
        if (!AnyLonger(first, end, tol * r.HiddenFactor, m_rest.data(), m_erhs.data())) continue;
        ChainRows(first, end, alpha, table, m_eb.data(), m_rope.data(), m_w.data(), m_dir.Ptr(), m_erhs.data(),
                  m_ediag.data(), m_ecoup.data());
        m_redo.push_back(slot);
    }
    if (m_redo.empty()) return false;
    m_newtonPasses += m_redo.size();
    SolveChainSystems(m_redo);
    return true;
}

void Solver::MeasurePressed(float tolerance) {
    // A slack rope solved HiddenSlack short that the contacts still hold longer than rest lies
    // across something that needs its full length: its factor rises toward it, within the
    // substep that finds it (a hand pulls a rope into another within a step or two), and holds
    // until the rope has not been pressed for kPressedHoldSteps steps (then the slack sets in
    // again at HiddenSlackRate); its chain takes further Newton steps meanwhile. Only ropes
    // touching something in the last report are measured; the others never change.
    for (uint32_t slot : m_awake) {
        RopeSlot& r = m_ropes[slot];
        if (!r.Touching || r.HiddenFactor < 0.0f) continue;
        const int32_t* table = r.CursorParticle < 0 ? nullptr : m_ea.data();
        if (!AnyStretched(r.First, r.First + r.Count - 1, 1.0f + tolerance, table, m_eb.data(),
                          std::as_const(m_pos).Ptr(), m_rest.data()))
            continue;
        r.PressedHold = kPressedHoldSteps;
        r.Fast = m_settings.MaxNewtonPasses > 1;
    }
}

void Solver::ChainSystem(const AwakeRun& run, float alpha) {
    // Directions, violations, diagonals and the coupling -w_p (n_e-1 . n_e) of each element with
    // the one before it through their shared particle p. ChainDirections and ChainRows are
    // branch-free, so for an uncut rope their square roots and divisions vectorise (IEEE exact:
    // the same bits as scalar code). Rows that must be neutral (consumed or fully held elements,
    // zero-length ones) get (1, rhs 0) and a zero direction, which also cuts their couplings.
    // A run of ropes side by side is one loop: the slot between two ropes (a rope's last
    // particle, which starts no element) gets a neutral row, as it joins two ropes.
    const int first = run.Begin, end = run.End - 1;
    const int32_t* table = run.Cut ? m_ea.data() : nullptr;  // uncut: s joins s, s + 1
    ChainDirections(first, end, m_factorOf.data(), table, m_eb.data(), std::as_const(m_pos).Ptr(), m_rest.data(),
                    m_dir.Ptr(), m_erhs.data());
    ChainRows(first, end, alpha, table, m_eb.data(), m_rope.data(), m_w.data(), m_dir.Ptr(), m_erhs.data(),
              m_ediag.data(), m_ecoup.data());
}

void Solver::SolveChainSystems(const std::vector<uint32_t>& ropes) {
    // Ropes share no particle and no row, so any grouping of them gives the same bits: ropes
    // with chains of the same length are solved eight or four at a time in vector lanes, the
    // rest in batches of up to kChainBatch side by side, the loops interleaving the ropes
    // element by element (each rope's elimination and substitution is one serial chain).
    int first[kChainBatch], elements[kChainBatch];
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        EliminateChains(count, first, elements, m_ecoup.data(), m_ediag.data(), m_erhs.data());
        SubstituteChains(count, first, elements, m_ediag.data(), m_erhs.data());
        count = 0;
    };
    for (size_t b = 0; b < ropes.size();) {
        const RopeSlot& r = m_ropes[ropes[b]];
        if (r.Count < 2) {
            ++b;
            continue;
        }
#if ROPESIM_SIMD_CHAINS
        // Ropes of the same length that follow r in the list (the game's and the tests' ropes
        // mostly have one length).
        size_t same = 1;
        while (same < 8 && b + same < ropes.size() && m_ropes[ropes[b + same]].Count == r.Count) ++same;
        if (same >= 4) {
            const int lanes = same >= 8 ? 8 : 4;
            int laneFirst[8];
            for (int k = 0; k < lanes; ++k) laneFirst[k] = m_ropes[ropes[b + size_t(k)]].First;
            float* tc = m_chainScratch.data();
            float* td = tc + size_t(lanes) * size_t(r.Count - 1);
            if (lanes == 8)
                SolveChainGroups<2>(r.Count - 1, laneFirst, m_ecoup.data(), m_ediag.data(), m_erhs.data(), tc, td);
            else
                SolveChainGroups<1>(r.Count - 1, laneFirst, m_ecoup.data(), m_ediag.data(), m_erhs.data(), tc, td);
            b += size_t(lanes);
            continue;
        }
#endif
        first[count] = r.First;
        elements[count] = r.Count - 1;
        if (++count == kChainBatch) flush();
        ++b;
    }
    flush();
    for (uint32_t slot : ropes) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Count < 2) continue;
        if (r.CursorParticle < 0) {
            ApplyChain(r.First, r.Count, m_w.data(), m_erhs.data(), std::as_const(m_dir).Ptr(), m_pos.Ptr());
            continue;
        }
        // A cut rope's elements join the particles of its element table; each multiplier
        // moves its two particles, from the last element back, as the substitution found them.
        for (int s = r.First + r.Count - 2; s >= r.First; --s) {
            const float lambda = m_erhs[s];
            const int i = m_ea[s], j = m_eb[s];
            const float li = m_w[i] * lambda, lj = m_w[j] * lambda;
            m_pos.x[i] -= li * m_dir.x[s];
            m_pos.y[i] -= li * m_dir.y[s];
            m_pos.z[i] -= li * m_dir.z[s];
            m_pos.x[j] += lj * m_dir.x[s];
            m_pos.y[j] += lj * m_dir.y[s];
            m_pos.z[j] += lj * m_dir.z[s];
        }
    }
}

void Solver::SolveTethers() {
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted || r.AnchorA < 0 || !r.Taut) continue;
        const float f = r.HiddenFactor;
        for (int pass = 0; pass < 2; ++pass) {
            const int a = pass == 0 ? r.AnchorA : r.AnchorB;
            if (pass == 1 && a == r.AnchorA) break;
            const float ax = m_pos.x[a], ay = m_pos.y[a], az = m_pos.z[a], arcA = m_arc[a];
            for (int i = r.First; i < r.First + r.Count; ++i) {
                if (m_w[i] == 0.0f) continue;
                const float limit = f * std::fabs(m_arc[i] - arcA);
                const float dx = m_pos.x[i] - ax, dy = m_pos.y[i] - ay, dz = m_pos.z[i] - az;
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 <= limit * limit) continue;
                const float k = limit / std::sqrt(d2);
                m_pos.x[i] = ax + dx * k;
                m_pos.y[i] = ay + dy * k;
                m_pos.z[i] = az + dz * k;
            }
        }
    }
}

void Solver::SolveParticleContacts(bool again) {
    // Again (after a further Newton step): the hits add to the substep's list, so friction sees
    // the whole normal correction of the substep.
    const size_t n = m_nearI.size();
    if (!again) m_hitPairs = 0;
    if (m_hitPair.size() < m_hitPairs + n) {  // within the reserve: no allocation
        m_hitPair.resize(m_hitPairs + n);
        m_hitPairPen.resize(m_hitPairs + n);
    }
    m_hitPairs += ParticleContactsLoop(n, m_nearI.data(), m_nearJ.data(), m_nearReach.data(), m_w.data(),
                                       m_pos.x.data(), m_pos.y.data(), m_pos.z.data(), m_hitPair.data() + m_hitPairs,
                                       m_hitPairPen.data() + m_hitPairs);
}

void Solver::SolveColliderContacts(bool again) {
    const size_t n = m_colPairP.size();
    if (!again) m_hitCols = 0;
    if (m_hitCol.size() < m_hitCols + n) {  // within the reserve: no allocation
        m_hitCol.resize(m_hitCols + n);
        m_hitColPen.resize(m_hitCols + n);
        m_hitColNormal.resize(m_hitCols + n);
    }
    // Plain pointers: the loop writes floats only, so nothing it stores can move the arrays.
    const int32_t* pairP = m_colPairP.data();
    const int32_t* pairC = m_colPairC.data();
    const float* w = m_w.data();
    const float* radius = m_radius.data();
    float* x = m_pos.x.data();
    float* y = m_pos.y.data();
    float* z = m_pos.z.data();
    int32_t* hit = m_hitCol.data();
    float* hitPen = m_hitColPen.data();
    glm::vec3* hitNormal = m_hitColNormal.data();
    size_t hits = m_hitCols;
    for (size_t q = 0; q < n; ++q) {
        const int i = pairP[q];
        if (w[i] == 0.0f) continue;
        const ColliderSlot& c = m_colliders[size_t(pairC[q])];
        glm::vec3 nrm;
        const float d = ColliderDistance(c, glm::vec3(x[i], y[i], z[i]), nrm) - radius[i];
        if (d >= 0.0f) continue;
        const float pen = -d;
        hit[hits] = int32_t(q);
        hitPen[hits] = pen;
        hitNormal[hits] = nrm;
        ++hits;
        x[i] += nrm.x * pen;
        y[i] += nrm.y * pen;
        z[i] += nrm.z * pen;
    }
    m_hitCols = hits;
}

void Solver::ApplyFriction(float h) {
    // Coulomb friction on the velocities: the normal correction of this substep (pen) bounds the
    // tangential velocity change (mu pen / h); below that bound the contact sticks. Working on
    // velocities leaves the positional corrections of the constraints alone, so friction never
    // locks strain into a rope lying on something.
    const float invH = 1.0f / h;
    const float mus = m_settings.RopeStaticFriction, muk = m_settings.RopeDynamicFriction;
    const size_t n = m_hitPairs;
    for (size_t h2 = 0; h2 < n; ++h2) {
        const float pen = m_hitPairPen[h2];
        const size_t p = size_t(m_hitPair[h2]);
        const int i = m_nearI[p], j = m_nearJ[p];
        const float wi = m_w[i], wj = m_w[j], wsum = wi + wj;
        const float dx = m_pos.x[i] - m_pos.x[j], dy = m_pos.y[i] - m_pos.y[j], dz = m_pos.z[i] - m_pos.z[j];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d == 0.0f) continue;
        const float nx = dx / d, ny = dy / d, nz = dz / d;
        const float rx = m_vel.x[i] - m_vel.x[j], ry = m_vel.y[i] - m_vel.y[j], rz = m_vel.z[i] - m_vel.z[j];
        const float rn = rx * nx + ry * ny + rz * nz;
        const float tx = rx - rn * nx, ty = ry - rn * ny, tz = rz - rn * nz;
        const float t2 = tx * tx + ty * ty + tz * tz;
        if (t2 == 0.0f) continue;
        const float sLimit = mus * pen * invH;
        float k = 1.0f;
        if (t2 > sLimit * sLimit) k = std::min(muk * pen * invH / std::sqrt(t2), 1.0f);
        const float si = k * wi / wsum, sj = k * wj / wsum;
        m_vel.x[i] -= tx * si;
        m_vel.y[i] -= ty * si;
        m_vel.z[i] -= tz * si;
        m_vel.x[j] += tx * sj;
        m_vel.y[j] += ty * sj;
        m_vel.z[j] += tz * sj;
    }
    const size_t m = m_hitCols;
    for (size_t h2 = 0; h2 < m; ++h2) {
        const float pen = m_hitColPen[h2];
        const size_t q = size_t(m_hitCol[h2]);
        const int i = m_colPairP[q];
        const ColliderSlot& c = m_colliders[size_t(m_colPairC[q])];
        // The normal the contact was resolved along.
        const glm::vec3 nrm = m_hitColNormal[h2];
        const float rx = m_vel.x[i], ry = m_vel.y[i], rz = m_vel.z[i];
        const float rn = rx * nrm.x + ry * nrm.y + rz * nrm.z;
        const float tx = rx - rn * nrm.x, ty = ry - rn * nrm.y, tz = rz - rn * nrm.z;
        const float t2 = tx * tx + ty * ty + tz * tz;
        if (t2 == 0.0f) continue;
        const float sLimit = c.Desc.StaticFriction * pen * invH;
        float k = 1.0f;
        if (t2 > sLimit * sLimit) k = std::min(c.Desc.DynamicFriction * pen * invH / std::sqrt(t2), 1.0f);
        m_vel.x[i] -= tx * k;
        m_vel.y[i] -= ty * k;
        m_vel.z[i] -= tz * k;
    }
}

void Solver::UpdateVelocities(float h) {
    const float invH = 1.0f / h;
    const float damp = std::max(0.0f, 1.0f - m_settings.Damping * h);
    for (const AwakeRun& run : m_runs)
        VelocityRange(run.Begin, run.End, invH, invH * damp, m_w.data(), std::as_const(m_pos).Ptr(),
                      std::as_const(m_prev).Ptr(), m_vel.Ptr());
}

}  // namespace RopeSim
