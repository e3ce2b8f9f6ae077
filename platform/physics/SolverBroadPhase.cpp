// The broad phase (pair list on a dense grid), the contact report and sleeping islands.

#include "platform/physics/Solver.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/physics/SolverInternal.h"

namespace RopeSim {
using namespace detail;
namespace {

// Whether any particle of [begin, end) is farther than sqrt(limitA2) from where it was at the
// last pair build (bit 1) or farther than sqrt(limitB2) from where it was at the last near-list
// filtering (bit 2). No early exit, so that the loop vectorises.
[[ROPESIM_KERNEL]] int MovedFartherLoop(int begin, int end, float limitA2, float limitB2, const float* __restrict x,
                                        const float* __restrict y, const float* __restrict z,
                                        const float* __restrict ax, const float* __restrict ay,
                                        const float* __restrict az, const float* __restrict bx,
                                        const float* __restrict by, const float* __restrict bz) {
    int anyA = 0, anyB = 0;
    for (int i = begin; i < end; ++i) {
        const float dx = x[i] - ax[i], dy = y[i] - ay[i], dz = z[i] - az[i];
        anyA |= int(dx * dx + dy * dy + dz * dz > limitA2);
        const float ex = x[i] - bx[i], ey = y[i] - by[i], ez = z[i] - bz[i];
        anyB |= int(ex * ex + ey * ey + ez * ez > limitB2);
    }
    return (anyA != 0 ? 1 : 0) | (anyB != 0 ? 2 : 0);
}
inline int MovedFarther(int begin, int end, float limitA2, float limitB2, ConstAxisPtrs pos, ConstAxisPtrs a,
                        ConstAxisPtrs b) {
    return MovedFartherLoop(begin, end, limitA2, limitB2, pos.x, pos.y, pos.z, a.x, a.y, a.z, b.x, b.y, b.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Broad phase and report

void Solver::RefreshPairs() {
    // Two particles that each moved less than half the skin less the contact margin since the
    // build are still listed if their surfaces are within the margin: the report reuses the list
    // between builds. The same argument holds for the near list and its margin. Both are
    // checked in one pass over the awake ropes, which lie in runs of contiguous particles.
    const float margin = m_settings.ContactMargin;
    const float limitA = 0.5f * (m_buildSkin - margin);
    const float limitB = 0.5f * (std::min(m_nearSkin, m_buildSkin) - margin);
    int moved = 0;
    for (const AwakeRun& run : m_runs)
        moved |= MovedFarther(run.Begin, run.End, limitA * limitA, limitB * limitB, std::as_const(m_pos).Ptr(),
                              std::as_const(m_built).Ptr(), std::as_const(m_nearAt).Ptr());
    if (moved & 1)
        BuildPairs();
    else if (moved & 2)
        BuildNear();
}

void Solver::BuildNear() {
    // A filter of the skin list in its own order, so contacts see their pairs in (i, j) order
    // whichever list they come from: the same results, fewer pairs to look at.
    ++m_nearBuilds;
    m_nearI.clear();
    m_nearJ.clear();
    m_nearReach.clear();
    const int end = m_particleEnd;
    std::memcpy(m_nearAt.x.data(), m_pos.x.data(), size_t(end) * sizeof(float));
    std::memcpy(m_nearAt.y.data(), m_pos.y.data(), size_t(end) * sizeof(float));
    std::memcpy(m_nearAt.z.data(), m_pos.z.data(), size_t(end) * sizeof(float));
    const float skin = std::min(m_nearSkin, m_buildSkin);  // the same unless the build was narrowed below it
    const size_t n = m_pairI.size();
    for (size_t p = 0; p < n; ++p) {
        const int i = m_pairI[p], j = m_pairJ[p];
        const float dx = m_pos.x[i] - m_pos.x[j], dy = m_pos.y[i] - m_pos.y[j], dz = m_pos.z[i] - m_pos.z[j];
        const float reach = m_radius[i] + m_radius[j] + skin;
        if (dx * dx + dy * dy + dz * dz < reach * reach) {
            m_nearI.push_back(i);
            m_nearJ.push_back(j);
            m_nearReach.push_back(m_radius[i] + m_radius[j]);
        }
    }
}

void Solver::BuildPairs() {
    m_pairsValid = true;
    ++m_pairBuilds;
    m_pairI.clear();
    m_pairJ.clear();
    m_colPairP.clear();
    m_colPairC.clear();
    const int end = m_particleEnd;
    m_buildSkin = m_settings.Skin;
    if (m_cellStart.empty()) {
        BuildNear();
        return;
    }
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
        m_built.x[i] = m_pos.x[i];
        m_built.y[i] = m_pos.y[i];
        m_built.z[i] = m_pos.z[i];
        if (!IsParticleActive(i)) {
            m_cellOf[i] = -1;
            continue;
        }
        const int cx = cellCoord((m_pos.x[i] - minX) * inv, W);
        const int cz = cellCoord((m_pos.z[i] - minZ) * inv, H);
        const int c = cz * W + cx;
        m_cellOf[i] = c;
        ++m_cellStart[size_t(c) + 1];
    }
    for (size_t c = 0; c < cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
    std::copy(m_cellStart.begin(), m_cellStart.end() - 1, m_cellFill.begin());
    size_t active = 0;
    for (int i = 0; i < end; ++i)
        if (m_cellOf[i] >= 0) {
            m_sorted[size_t(m_cellFill[size_t(m_cellOf[i])]++)] = i;
            ++active;
        }

    // Finely spaced ropes list many partners a particle within the full skin: over the budget
    // the build is repeated with half the skin, never below the near list's margin, so the near
    // list (what the substeps and the report use) is as complete as ever; the narrower list only
    // asks for its rebuild sooner (RefreshPairs).
    const size_t budget = size_t(m_settings.PairBudget) * active;
    const float narrowest = std::min(m_settings.Skin, m_nearSkin);
    // Start from the skin the last build ended with (ropes seldom change their spacing), widened
    // when that build used under a quarter of the budget.
    float skin = std::clamp(m_nextSkin, narrowest, m_settings.Skin);
    for (;;) {
        CollectPairs(skin);
        if (m_pairI.size() <= budget || skin <= narrowest) break;
        skin = std::max(narrowest, 0.5f * skin);
    }
    m_buildSkin = skin;
    m_nextSkin = 4 * m_pairI.size() <= budget ? std::min(m_settings.Skin, 2.0f * skin) : skin;
    if (m_pairI.size() > m_pairReserve && !m_toldPairReserve) {
        m_toldPairReserve = true;
        std::ostringstream m;
        m << "pair list: " << m_pairI.size() << " pairs within " << skin << " of " << active
          << " particles outgrew the reserve of " << m_pairReserve
          << " (ropes spaced too finely for their radius); it grows inside the step";
        Fail(m.str());
    }
    BuildNear();
}

void Solver::CollectPairs(float skin) {
    m_pairI.clear();
    m_pairJ.clear();
    m_colPairP.clear();
    m_colPairC.clear();
    const int end = m_particleEnd, W = m_gridW, H = m_gridH;
    // Stable counting sort: each cell lists its particles in index order. Pairs come out
    // ordered by (i, j) whatever the grid looks like.
    for (int i = 0; i < end; ++i) {
        const int ci = m_cellOf[i];
        if (ci < 0) continue;
        const int cx = ci % W, cz = ci / W;
        const float xi = m_pos.x[i], yi = m_pos.y[i], zi = m_pos.z[i], ri = m_radius[i];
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
                    const float dx = xi - m_pos.x[j], dy = yi - m_pos.y[j], dz = zi - m_pos.z[j];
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

void Solver::BuildReport() {
    m_particleContacts.clear();
    m_colliderContacts.clear();
    const float margin = m_settings.ContactMargin;
    for (uint32_t slot : m_ropeOrder) m_ropes[slot].Touching = false;
    const size_t n = m_nearI.size();
    for (size_t p = 0; p < n; ++p) {
        const int i = m_nearI[p], j = m_nearJ[p];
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

void Solver::SleepBookkeeping() {
    const int quietNeeded = m_settings.SleepSteps;
    for (uint32_t slot : m_ropeOrder) {
        RopeSlot& r = m_ropes[slot];
        m_unionParent[slot] = int32_t(slot);
        if (r.Asleep || r.Faulted) continue;
        const float limit = m_settings.SleepDrift * r.MinRadius;
        bool quiet = true;
        for (int i = r.First; i < r.First + r.Count; ++i) {
            const float dx = m_pos.x[i] - m_quiet.x[i], dy = m_pos.y[i] - m_quiet.y[i], dz = m_pos.z[i] - m_quiet.z[i];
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
                m_vel.x[i] = m_vel.y[i] = m_vel.z[i] = 0.0f;
                m_prev.x[i] = m_pos.x[i];
                m_prev.y[i] = m_pos.y[i];
                m_prev.z[i] = m_pos.z[i];
            }
            RefreshRope(slot);
        } else if (!maySleep && r.Asleep) {
            WakeRope(slot);
        }
    }
}

}  // namespace RopeSim
