#pragma once
// Shared helpers of the rope solver tests: brute-force reports and simple rope scenes.

#include <vector>

#include "platform/physics/ReferenceScenes.h"
#include "platform/physics/Solver.h"

namespace RopeSimTest {

using namespace RopeSim;

// Every pair of active particles of different groups closer than the margin, by all pairs.
inline std::vector<ParticleContact> BruteForceContacts(const Solver& s) {
    std::vector<ParticleContact> out;
    for (int i = 0; i < s.ParticleCount(); ++i) {
        if (!s.IsParticleActive(i)) continue;
        for (int j = i + 1; j < s.ParticleCount(); ++j) {
            if (!s.IsParticleActive(j)) continue;
            if ((s.Phase(i) & PhaseGroupMask) == (s.Phase(j) & PhaseGroupMask)) continue;
            const float d = Solver::SurfaceDistance(s.Position(i), s.Radius(i), s.Position(j), s.Radius(j));
            if (d < s.Settings().ContactMargin) out.push_back({i, j, d});
        }
    }
    return out;
}

// A straight rope from a to b with rest length `rest`, pinned at both ends (pins returned).
struct TestRope {
    ActorId Actor;
    PinId A, B;
};
inline TestRope AddPinnedRope(Solver& s, glm::vec3 a, glm::vec3 b, float rest, int count, float radius, int group) {
    RopeBlueprint bp = MakePolylineRope({a, b}, count, radius, rest, MakePhase(group), glm::vec4(1.0f));
    TestRope r;
    r.Actor = s.AddRope(bp).Value;
    r.A = s.Pin(r.Actor, 0, a).Value;
    r.B = s.Pin(r.Actor, count - 1, b).Value;
    return r;
}

inline void AddGround(Solver& s) {
    ColliderDesc g;
    g.Shape = ColliderShape::Plane;
    s.AddCollider(g);
}

inline std::vector<glm::vec3> RopePositions(const Solver& s, ActorId rope) {
    std::vector<glm::vec3> p;
    const int first = s.FirstParticle(rope);
    for (int k = 0; k < s.ParticleCountOf(rope); ++k) p.push_back(s.Position(first + k));
    return p;
}

// Where two polylines cross in the top view: +1 if a is above b at every crossing, -1 if below
// at every crossing, 0 if they do not cross, 2 if mixed.
inline int CrossingOrder(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b) {
    int sign = 0;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        const glm::vec2 p(a[i].x, a[i].z), r(a[i + 1].x - a[i].x, a[i + 1].z - a[i].z);
        for (size_t j = 0; j + 1 < b.size(); ++j) {
            const glm::vec2 q(b[j].x, b[j].z), t(b[j + 1].x - b[j].x, b[j + 1].z - b[j].z);
            const float den = r.x * t.y - r.y * t.x;
            if (den == 0.0f) continue;
            const glm::vec2 qp = q - p;
            const float u = (qp.x * t.y - qp.y * t.x) / den, v = (qp.x * r.y - qp.y * r.x) / den;
            if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) continue;
            const float ya = a[i].y + (a[i + 1].y - a[i].y) * u, yb = b[j].y + (b[j + 1].y - b[j].y) * v;
            const int sg = ya > yb ? 1 : -1;
            if (sign != 0 && sg != sign) return 2;
            sign = sg;
        }
    }
    return sign;
}

}  // namespace RopeSimTest
