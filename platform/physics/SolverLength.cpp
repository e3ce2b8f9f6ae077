// The end-of-step length pass (positions only): shortening sweeps, the chord blend between the
// outermost anchors, follow-the-leader for free tails.

#include "platform/physics/Solver.h"

#include <algorithm>
#include <cstring>

#include "platform/physics/SolverInternal.h"

namespace RopeSim {
using namespace detail;

// ---------------------------------------------------------------------------------------------
// End-of-step length pass (positions only)

void Solver::LengthPass() {
    for (uint32_t slot : m_awake) {
        const RopeSlot& r = m_ropes[slot];
        if (r.Asleep || r.Faulted || r.Count < 2) continue;
        LengthPassRope(slot);
    }
}

void Solver::LengthPassRope(uint32_t slot) {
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
            const float dx = m_pos.x[j] - m_pos.x[i], dy = m_pos.y[j] - m_pos.y[i], dz = m_pos.z[j] - m_pos.z[i];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float c = d - m_rest[s] * keep;
            if (c <= 0.0f) continue;
            any = true;
            const float k = c / (wsum * d);
            m_pos.x[i] += wi * k * dx;
            m_pos.y[i] += wi * k * dy;
            m_pos.z[i] += wi * k * dz;
            m_pos.x[j] -= wj * k * dx;
            m_pos.y[j] -= wj * k * dy;
            m_pos.z[j] -= wj * k * dz;
        }
        if (!any) break;
    }

    // Moves a follower onto the sphere of its element's target around the leader.
    auto follow = [&](int leader, int follower, int s) {
        if (leader == follower || (m_flags[follower] & (FlagAnchored | FlagConsumed))) return;
        const float dx = m_pos.x[follower] - m_pos.x[leader], dy = m_pos.y[follower] - m_pos.y[leader],
                    dz = m_pos.z[follower] - m_pos.z[leader];
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float t = m_rest[s] * keep;
        if (d2 <= t * t) return;
        const float k = t / std::sqrt(d2);
        m_pos.x[follower] = m_pos.x[leader] + dx * k;
        m_pos.y[follower] = m_pos.y[leader] + dy * k;
        m_pos.z[follower] = m_pos.z[leader] + dz * k;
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
            const float dx = m_pos.x[j] - m_pos.x[i], dy = m_pos.y[j] - m_pos.y[i], dz = m_pos.z[j] - m_pos.z[i];
            S += std::sqrt(dx * dx + dy * dy + dz * dz);
            L += m_rest[s];
        }
        const float ax = m_pos.x[a], ay = m_pos.y[a], az = m_pos.z[a];
        const float cx = m_pos.x[b] - ax, cy = m_pos.y[b] - ay, cz = m_pos.z[b] - az;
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
                float mx = (ax + cx * u - m_pos.x[i]) * t;
                float my = (ay + cy * u - m_pos.y[i]) * t;
                float mz = (az + cz * u - m_pos.z[i]) * t;
                if (cap >= 0.0f) {
                    const float m2 = mx * mx + my * my + mz * mz;
                    if (m2 > cap * cap) {
                        const float k = cap / std::sqrt(m2);
                        mx *= k;
                        my *= k;
                        mz *= k;
                    }
                }
                m_pos.x[i] += mx;
                m_pos.y[i] += my;
                m_pos.z[i] += mz;
            }
        }
    }
    // 3. Tails beyond the anchors: follow the leader outwards.
    for (int s = a - 1; s >= first; --s) follow(m_eb[s], m_ea[s], s);
    for (int s = b; s <= lastElem; ++s) follow(m_ea[s], m_eb[s], s);
}

}  // namespace RopeSim
