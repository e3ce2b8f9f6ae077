#include "SceneMetrics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace KwBench {

namespace {

// Ropes are compared chunk by chunk: boxes of this many particles prune the pair and crossing
// tests, which would otherwise cost (particles per rope)^2 per rope pair and step.
constexpr int kChunk = 16;

bool Finite(glm::vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

[[noreturn]] void Reject(const std::string& message) { throw std::invalid_argument("SceneMetrics: " + message); }

}  // namespace

int MarkNonFinite(const Snapshot& s, std::vector<std::vector<char>>& seen) {
    if (seen.size() < s.size()) seen.resize(s.size());
    int fresh = 0;
    for (size_t r = 0; r < s.size(); ++r) {
        if (seen[r].size() < s[r].size()) seen[r].resize(s[r].size(), 0);
        for (size_t k = 0; k < s[r].size(); ++k) {
            if (Finite(s[r][k]) || seen[r][k]) continue;
            seen[r][k] = 1;
            ++fresh;
        }
    }
    return fresh;
}

SceneMetrics::SceneMetrics(const Snapshot& initial, std::vector<float> rest, std::vector<float> radius)
    : m_rest(std::move(rest)), m_radius(std::move(radius)) {
    const int n = int(initial.size());
    if (int(m_rest.size()) != n || int(m_radius.size()) != n)
        Reject(std::to_string(n) + " ropes but " + std::to_string(m_rest.size()) + " rest lengths and " +
               std::to_string(m_radius.size()) + " radii");
    for (int r = 0; r < n; ++r) {
        if (!(std::isfinite(m_rest[size_t(r)]) && m_rest[size_t(r)] > 0.0f))
            Reject("rope " + std::to_string(r) + ": rest length " + std::to_string(m_rest[size_t(r)]) +
                   " is not a positive number");
        if (!(std::isfinite(m_radius[size_t(r)]) && m_radius[size_t(r)] > 0.0f))
            Reject("rope " + std::to_string(r) + ": radius " + std::to_string(m_radius[size_t(r)]) +
                   " is not a positive number");
        if (initial[size_t(r)].size() < 2) Reject("rope " + std::to_string(r) + " has fewer than 2 particles");
        m_count.push_back(int(initial[size_t(r)].size()));
    }
    Check(initial, 0, "initial state");
    m_fusedPair.assign(size_t(n * n), 0);
    BuildBoxes(initial);
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            int crossings = 0;
            const int over = OverSum(initial, a, b, crossings);
            if (crossings > 0) m_cross.push_back({a, b, over});
        }
    }
}

void SceneMetrics::Check(const Snapshot& s, int step, const char* what) const {
    if (s.size() != m_count.size())
        Reject(std::string(what) + ": " + std::to_string(s.size()) + " ropes, expected " +
               std::to_string(m_count.size()));
    for (size_t r = 0; r < s.size(); ++r) {
        if (int(s[r].size()) != m_count[r])
            Reject(std::string(what) + ": rope " + std::to_string(r) + " has " + std::to_string(s[r].size()) +
                   " particles, expected " + std::to_string(m_count[r]));
        for (size_t k = 0; k < s[r].size(); ++k)
            if (!Finite(s[r][k]))
                Reject(std::string(what) + ": rope " + std::to_string(r) + " particle " + std::to_string(k) +
                       " is not finite" + (step > 0 ? " at step " + std::to_string(step) : std::string()));
    }
}

void SceneMetrics::BuildBoxes(const Snapshot& s) {
    // Chunk c holds particles [c*kChunk, (c+1)*kChunk) and its box also takes the next particle,
    // so that it covers every segment starting in the chunk.
    m_boxes.resize(s.size());
    for (size_t r = 0; r < s.size(); ++r) {
        const std::vector<glm::vec3>& p = s[r];
        const int n = int(p.size()), chunks = (n + kChunk - 1) / kChunk;
        m_boxes[r].resize(size_t(chunks));
        for (int c = 0; c < chunks; ++c) {
            const int first = c * kChunk, last = std::min((c + 1) * kChunk, n - 1);
            Box b{p[size_t(first)], p[size_t(first)]};
            for (int k = first + 1; k <= last; ++k) {
                b.Lo = glm::min(b.Lo, p[size_t(k)]);
                b.Hi = glm::max(b.Hi, p[size_t(k)]);
            }
            m_boxes[r][size_t(c)] = b;
        }
    }
}

int SceneMetrics::OverSum(const Snapshot& s, int ia, int ib, int& crossings) const {
    // Where the two polylines cross in the (x, z) plane, the sum of the crossings' orientations
    // (+1 or -1: the sign of a x b of the two directions) over those where rope a is above rope
    // b. Moving a rope without passing through the other leaves it unchanged: a crossing that
    // appears or goes away does so with a partner of the opposite orientation on the same side
    // (a rope draped over the other in an S), as long as no rope end sweeps across the other
    // rope, which no scene does to a pair that crosses. A pass-through flips one crossing and
    // changes the sum by one. Segments are half-open so a crossing at a shared particle counts
    // once.
    const std::vector<glm::vec3>& a = s[size_t(ia)];
    const std::vector<glm::vec3>& b = s[size_t(ib)];
    const std::vector<Box>& ba = m_boxes[size_t(ia)];
    const std::vector<Box>& bb = m_boxes[size_t(ib)];
    int sum = 0;
    crossings = 0;
    for (size_t ca = 0; ca < ba.size(); ++ca) {
        for (size_t cb = 0; cb < bb.size(); ++cb) {
            const Box &x = ba[ca], &y = bb[cb];
            if (x.Hi.x < y.Lo.x || y.Hi.x < x.Lo.x || x.Hi.z < y.Lo.z || y.Hi.z < x.Lo.z) continue;
            const size_t iEnd = std::min((ca + 1) * kChunk, a.size() - 1);
            const size_t jEnd = std::min((cb + 1) * kChunk, b.size() - 1);
            for (size_t i = ca * kChunk; i < iEnd; ++i) {
                const glm::vec2 p(a[i].x, a[i].z), r(a[i + 1].x - a[i].x, a[i + 1].z - a[i].z);
                for (size_t j = cb * kChunk; j < jEnd; ++j) {
                    const glm::vec2 q(b[j].x, b[j].z), d(b[j + 1].x - b[j].x, b[j + 1].z - b[j].z);
                    const float den = r.x * d.y - r.y * d.x;
                    if (den == 0.0f) continue;
                    const glm::vec2 qp = q - p;
                    const float t = (qp.x * d.y - qp.y * d.x) / den;
                    const float u = (qp.x * r.y - qp.y * r.x) / den;
                    if (t < 0.0f || t >= 1.0f || u < 0.0f || u >= 1.0f) continue;
                    ++crossings;
                    const float ya = a[i].y + (a[i + 1].y - a[i].y) * t;
                    const float yb = b[j].y + (b[j + 1].y - b[j].y) * u;
                    if (ya > yb) sum += den > 0.0f ? 1 : -1;
                }
            }
        }
    }
    return sum;
}

void SceneMetrics::Observe(const Snapshot& s, int step, std::span<const float> targetFactor) {
    Check(s, step, "observed state");
    const int n = int(s.size());
    if (!targetFactor.empty() && int(targetFactor.size()) != n)
        Reject(std::to_string(targetFactor.size()) + " target factors for " + std::to_string(n) + " ropes");
    for (int r = 0; r < int(targetFactor.size()); ++r)
        if (!(std::isfinite(targetFactor[size_t(r)]) && targetFactor[size_t(r)] > 0.0f))
            Reject("rope " + std::to_string(r) + ": target factor " + std::to_string(targetFactor[size_t(r)]) +
                   " is not a positive number at step " + std::to_string(step));

    float stepMax = 0.0f;
    for (int r = 0; r < n; ++r) {
        const auto& p = s[size_t(r)];
        const float rest = m_rest[size_t(r)];
        const float target = rest * (targetFactor.empty() ? 1.0f : targetFactor[size_t(r)]);
        for (size_t k = 0; k + 1 < p.size(); ++k) {
            const float len = glm::length(p[k + 1] - p[k]);
            const float stretch = len / rest - 1.0f;
            stepMax = std::max(stepMax, stretch);
            m_maxTarget = std::max(m_maxTarget, len / target - 1.0f);
            if (step > 60) m_maxShortLate = std::max(m_maxShortLate, -stretch);
        }
    }
    m_maxStretch = std::max(m_maxStretch, stepMax);
    if (stepMax > 0.01f) ++m_stepsOver;

    BuildBoxes(s);
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            const float ra = m_radius[size_t(a)], rb = m_radius[size_t(b)];
            const float rmin = std::min(ra, rb), rs = ra + rb;
            float closest = 0.0f;  // only overlaps matter; pruned chunks are farther apart than rs
            const std::vector<Box>& ba = m_boxes[size_t(a)];
            const std::vector<Box>& bb = m_boxes[size_t(b)];
            const auto& pa = s[size_t(a)];
            const auto& pb = s[size_t(b)];
            for (size_t ca = 0; ca < ba.size(); ++ca) {
                for (size_t cb = 0; cb < bb.size(); ++cb) {
                    const Box &x = ba[ca], &y = bb[cb];
                    if (x.Hi.x + rs < y.Lo.x || y.Hi.x + rs < x.Lo.x || x.Hi.y + rs < y.Lo.y || y.Hi.y + rs < x.Lo.y ||
                        x.Hi.z + rs < y.Lo.z || y.Hi.z + rs < x.Lo.z)
                        continue;
                    const size_t iEnd = std::min((ca + 1) * kChunk, pa.size());
                    const size_t jEnd = std::min((cb + 1) * kChunk, pb.size());
                    for (size_t i = ca * kChunk; i < iEnd; ++i)
                        for (size_t j = cb * kChunk; j < jEnd; ++j)
                            closest = std::min(closest, glm::length(pa[i] - pb[j]) - rs);
                }
            }
            m_deepest = std::max(m_deepest, -closest / rmin);
            if (closest < -0.5f * rmin && !m_fusedPair[size_t(a * n + b)]) {
                m_fusedPair[size_t(a * n + b)] = 1;
                ++m_fused;
            }
        }
    }
    for (Crossing& c : m_cross) {
        int crossings = 0;
        if (c.Passed || OverSum(s, c.A, c.B, crossings) == c.Over) continue;
        c.Passed = true;
        ++m_passed;
    }
}

void SceneMetrics::Finish(const Snapshot& final) {
    Check(final, 0, "final state");
    BuildBoxes(final);
    m_reversed = 0;
    for (const Crossing& c : m_cross) {
        int crossings = 0;
        if (OverSum(final, c.A, c.B, crossings) != c.Over) ++m_reversed;
    }
}

}  // namespace KwBench
