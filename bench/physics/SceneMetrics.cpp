#include "SceneMetrics.h"

#include <algorithm>

namespace KwBench {

SceneMetrics::SceneMetrics(const Snapshot& initial, std::vector<float> rest, std::vector<float> radius)
    : m_rest(std::move(rest)), m_radius(std::move(radius))
{
    const int n = int(initial.size());
    m_fusedPair.assign(size_t(n * n), 0);
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            bool mixed = false;
            const int s = CrossSign(initial[size_t(a)], initial[size_t(b)], mixed);
            if (s != 0) m_cross.push_back({a, b, s});
        }
    }
}

int SceneMetrics::CrossSign(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b, bool& mixed)
{
    // Sign of the height difference wherever the two polylines cross in the (x, z) plane.
    int sign = 0;
    mixed = false;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        const glm::vec2 p(a[i].x, a[i].z), r(a[i + 1].x - a[i].x, a[i + 1].z - a[i].z);
        for (size_t j = 0; j + 1 < b.size(); ++j) {
            const glm::vec2 q(b[j].x, b[j].z), s(b[j + 1].x - b[j].x, b[j + 1].z - b[j].z);
            const float den = r.x * s.y - r.y * s.x;
            if (den == 0.0f) continue;
            const glm::vec2 qp = q - p;
            const float t = (qp.x * s.y - qp.y * s.x) / den;
            const float u = (qp.x * r.y - qp.y * r.x) / den;
            if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) continue;
            const float ya = a[i].y + (a[i + 1].y - a[i].y) * t;
            const float yb = b[j].y + (b[j + 1].y - b[j].y) * u;
            const int sg = ya > yb ? 1 : -1;
            if (sign != 0 && sg != sign) mixed = true;
            sign = sign == 0 ? sg : sign;
        }
    }
    return sign;
}

void SceneMetrics::Observe(const Snapshot& s, int step)
{
    const int n = int(s.size());
    for (int r = 0; r < n; ++r) {
        const auto& p = s[size_t(r)];
        for (size_t k = 0; k + 1 < p.size(); ++k) {
            const float stretch = glm::length(p[k + 1] - p[k]) / m_rest[size_t(r)] - 1.0f;
            m_maxStretch = std::max(m_maxStretch, stretch);
            if (step > 60) {
                m_maxStretchLate = std::max(m_maxStretchLate, stretch);
                m_maxShortLate = std::max(m_maxShortLate, -stretch);
            }
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const float rmin = std::min(m_radius[size_t(a)], m_radius[size_t(b)]);
            const float limit = -0.5f * rmin;
            const float rs = m_radius[size_t(a)] + m_radius[size_t(b)];
            float closest = 1e30f;
            for (const glm::vec3& pa : s[size_t(a)])
                for (const glm::vec3& pb : s[size_t(b)]) closest = std::min(closest, glm::length(pa - pb) - rs);
            m_deepest = std::max(m_deepest, -closest / rmin);
            const bool fused = closest < limit;
            if (fused && !m_fusedPair[size_t(a * n + b)]) {
                m_fusedPair[size_t(a * n + b)] = 1;
                ++m_fused;
            }
        }
    }
}

void SceneMetrics::Finish(const Snapshot& final)
{
    m_reversed = 0;
    for (const Crossing& c : m_cross) {
        bool mixed = false;
        const int s = CrossSign(final[size_t(c.A)], final[size_t(c.B)], mixed);
        if (mixed || (s != 0 && s != c.Sign)) ++m_reversed;
    }
}

}  // namespace KwBench
