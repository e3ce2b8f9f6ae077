#include "platform/desktop/RopeMesher.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/packing.hpp>

namespace Desktop {

namespace {

constexpr float kPi = 3.14159265358979f;

uint32_t Pack(const glm::vec3& n) { return glm::packSnorm3x10_1x2(glm::vec4(n, 0.0f)); }

// Barry and Goldman's pyramid for one span of a Catmull-Rom curve with
// knots t0..t3, evaluated at t in [t1, t2].
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3, float t0,
                     float t1, float t2, float t3, float t) {
    auto lerp = [](const glm::vec3& a, const glm::vec3& b, float ta, float tb, float x) {
        return (tb - ta) < 1e-9f ? a : a * ((tb - x) / (tb - ta)) + b * ((x - ta) / (tb - ta));
    };
    const glm::vec3 a1 = lerp(p0, p1, t0, t1, t);
    const glm::vec3 a2 = lerp(p1, p2, t1, t2, t);
    const glm::vec3 a3 = lerp(p2, p3, t2, t3, t);
    const glm::vec3 b1 = lerp(a1, a2, t0, t2, t);
    const glm::vec3 b2 = lerp(a2, a3, t1, t3, t);
    return lerp(b1, b2, t1, t2, t);
}

glm::vec3 AnyPerpendicular(const glm::vec3& t) {
    const glm::vec3 ref = std::abs(t.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(ref - t * glm::dot(ref, t));
}

}  // namespace

int RopeSidesFor(float radiusPx, int maxSides) {
    int s = 6;
    if (radiusPx > 0.5f) s = int(std::ceil(kPi / std::acos(1.0f - 0.5f / radiusPx)));
    s = std::clamp(s, 6, 16);
    if (s % 2) ++s;
    return std::max(4, std::min(s, maxSides));
}

void RopeMesher::Begin() {
    m_vertices.clear();
    m_indices.clear();
    m_ribbon.clear();
    m_seen.clear();
}

void RopeMesher::End() {
    for (auto it = m_seed.begin(); it != m_seed.end();) it = m_seen.count(it->first) ? std::next(it) : m_seed.erase(it);
}

RopeMeshRange RopeMesher::AddShadowStrip(const glm::vec3& a, const glm::vec3& b, float halfWidth) {
    RopeMeshRange range;
    range.FirstIndex = uint32_t(m_indices.size());
    range.FirstRibbonVertex = uint32_t(m_ribbon.size());
    glm::vec3 d(b.x - a.x, 0.0f, b.z - a.z);
    if (glm::length(d) < 1e-5f) d = glm::vec3(1, 0, 0);
    const glm::vec3 across = glm::normalize(glm::cross(glm::vec3(0, 1, 0), glm::normalize(d))) * halfWidth;
    const glm::vec3 pa(a.x, 0.003f, a.z), pb(b.x, 0.003f, b.z);
    Quad({pa - across, -1.0f}, {pa + across, 1.0f}, {pb - across, -1.0f}, {pb + across, 1.0f});
    range.RibbonVertexCount = 6;
    return range;
}

void RopeMesher::Quad(const RibbonVertex& a0, const RibbonVertex& a1, const RibbonVertex& b0, const RibbonVertex& b1) {
    m_ribbon.insert(m_ribbon.end(), {a0, a1, b0, a1, b1, b0});
}

// The shadow ribbon: the centre line projected along the light onto the
// ground, wider and fainter the higher the rope is. Across is taken from the
// projected line itself, not the rope's tangent, so a rope rising straight
// up to a lifted handle (tangent almost vertical) still has a steady side.
// Where the line bends tighter than the ribbon is wide, the inner edge would
// run backwards and the strip fold over itself into dark fans: the width is
// clamped to what the bend allows and any quad whose edge still runs against
// the line is left out.
void RopeMesher::AddRibbon(float radius, const glm::vec3& lightDir) {
    const glm::vec3 L = glm::normalize(lightDir);
    const size_t m = m_center.size();
    m_ground.clear();
    m_halfWidth.clear();
    for (size_t i = 0; i < m; ++i) {
        const glm::vec3 c = m_center[i];
        const glm::vec3 g = c - L * ((c.y - 0.003f) / std::max(0.2f, L.y));
        // Points that project onto one another add nothing but a zero-length
        // side to the strip.
        if (!m_ground.empty() &&
            glm::distance(glm::vec2(g.x, g.z), glm::vec2(m_ground.back().x, m_ground.back().z)) < 1e-4f)
            continue;
        m_ground.push_back(glm::vec3(g.x, 0.003f, g.z));
        m_halfWidth.push_back(radius * (2.2f + 1.5f * std::max(0.0f, c.y)));
    }
    const size_t n = m_ground.size();
    if (n < 2) return;
    auto dir = [&](size_t a, size_t b) {
        const glm::vec3 d = m_ground[b] - m_ground[a];
        const float l = glm::length(d);
        return l > 1e-6f ? d / l : glm::vec3(1, 0, 0);
    };
    m_across.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 din = i > 0 ? dir(i - 1, i) : dir(0, 1);
        const glm::vec3 dout = i + 1 < n ? dir(i, i + 1) : din;
        glm::vec3 t = din + dout;
        if (glm::length(t) < 1e-4f) t = dout;
        t = glm::normalize(t);
        m_across[i] = glm::normalize(glm::cross(glm::vec3(0, 1, 0), t));
        if (i > 0 && i + 1 < n) {
            // An offset of w at a corner of angle theta moves the inner edge
            // back by w tan(theta / 2); it must stay within (a little less than) half of each side.
            const float cosTheta = std::clamp(glm::dot(din, dout), -1.0f, 1.0f);
            const float halfTan = std::sqrt(std::max(0.0f, (1.0f - cosTheta) / (1.0f + cosTheta + 1e-6f)));
            const float side =
                std::min(glm::distance(m_ground[i - 1], m_ground[i]), glm::distance(m_ground[i], m_ground[i + 1]));
            if (halfTan > 1e-4f) m_halfWidth[i] = std::min(m_halfWidth[i], 0.45f * side / halfTan);
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const glm::vec3 d = m_ground[i + 1] - m_ground[i];
        const glm::vec3 a0 = m_ground[i] - m_across[i] * m_halfWidth[i],
                        a1 = m_ground[i] + m_across[i] * m_halfWidth[i];
        const glm::vec3 b0 = m_ground[i + 1] - m_across[i + 1] * m_halfWidth[i + 1],
                        b1 = m_ground[i + 1] + m_across[i + 1] * m_halfWidth[i + 1];
        if (glm::dot(b0 - a0, d) <= 0.0f || glm::dot(b1 - a1, d) <= 0.0f) continue;  // folded
        // Twisted into a bow tie (the sides turned more than the span is
        // long): its two triangles face opposite ways.
        auto area = [](const glm::vec3& p, const glm::vec3& q, const glm::vec3& r) {
            return (q.x - p.x) * (r.z - p.z) - (r.x - p.x) * (q.z - p.z);
        };
        const float facing = area(a0, a1, a0 + d);
        if (area(a0, a1, b0) * facing <= 0.0f || area(a1, b1, b0) * facing <= 0.0f) continue;
        Quad({a0, -1.0f}, {a1, 1.0f}, {b0, -1.0f}, {b1, 1.0f});
    }
}

RopeMeshRange RopeMesher::Add(const RopeShape& rope, const RopeLod& lod, const glm::vec3& lightDir) {
    RopeMeshRange range;
    range.FirstIndex = uint32_t(m_indices.size());
    range.FirstRibbonVertex = uint32_t(m_ribbon.size());
    m_center.clear();

    // Coincident neighbours would give zero-length knots: merge them, but
    // keep each point's material coordinate.
    m_points.clear();
    std::vector<float> mat;
    for (size_t i = 0; i < rope.Points.size(); ++i) {
        const glm::vec3& p = rope.Points[i];
        if (!m_points.empty() && glm::distance(p, m_points.back()) < 1e-5f) continue;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        m_points.push_back(p);
        mat.push_back(rope.MaterialStart + float(i) * rope.RestSpacing);
    }
    const size_t n = m_points.size();
    if (n < 2 || rope.Radius <= 0.0f) return range;
    const float diameter = 2.0f * rope.Radius;

    // Centre line samples.
    m_u.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        const glm::vec3 p1 = m_points[i], p2 = m_points[i + 1];
        const glm::vec3 p0 = i > 0 ? m_points[i - 1] : 2.0f * p1 - p2;
        const glm::vec3 p3 = i + 2 < n ? m_points[i + 2] : 2.0f * p2 - p1;
        const float t0 = 0.0f;
        const float t1 = t0 + std::sqrt(std::max(glm::distance(p0, p1), 1e-6f));
        const float t2 = t1 + std::sqrt(std::max(glm::distance(p1, p2), 1e-6f));
        const float t3 = t2 + std::sqrt(std::max(glm::distance(p2, p3), 1e-6f));
        const glm::vec3 ta = p2 - p0, tb = p3 - p1;
        const float la = glm::length(ta), lb = glm::length(tb);
        const float turn =
            (la > 1e-6f && lb > 1e-6f) ? std::acos(std::clamp(glm::dot(ta, tb) / (la * lb), -1.0f, 1.0f)) : 0.0f;
        int k = std::clamp(int(std::ceil(turn / (10.0f * kPi / 180.0f))), 2, 4);
        k = std::max(k, int(std::ceil(glm::distance(p1, p2) * rope.PixelsPerUnit / 14.0f)));
        k = std::clamp(k, 1, std::max(1, lod.MaxSamplesPerSpan));
        for (int j = 0; j < k; ++j) {
            const float f = float(j) / float(k);
            m_center.push_back(CatmullRom(p0, p1, p2, p3, t0, t1, t2, t3, t1 + (t2 - t1) * f));
            m_u.push_back((mat[i] + (mat[i + 1] - mat[i]) * f) / diameter);
        }
    }
    m_center.push_back(m_points.back());
    m_u.push_back(mat.back() / diameter);
    const size_t m = m_center.size();

    // Tangents, then double-reflection frames.
    m_tangent.resize(m);
    for (size_t i = 0; i < m; ++i) {
        glm::vec3 d = m_center[std::min(i + 1, m - 1)] - m_center[i > 0 ? i - 1 : 0];
        const float l = glm::length(d);
        m_tangent[i] = l > 1e-9f ? d / l : (i > 0 ? m_tangent[i - 1] : glm::vec3(1, 0, 0));
    }
    m_normal.resize(m);
    {
        glm::vec3 r0;
        const glm::vec3 t0 = m_tangent[0];
        auto it = m_seed.find(rope.Key);
        if (it != m_seed.end()) {
            r0 = it->second - t0 * glm::dot(it->second, t0);
            r0 = glm::length(r0) > 1e-4f ? glm::normalize(r0) : AnyPerpendicular(t0);
        } else {
            r0 = AnyPerpendicular(t0);
        }
        m_seed[rope.Key] = r0;
        m_seen[rope.Key] = true;
        m_normal[0] = r0;
    }
    for (size_t i = 0; i + 1 < m; ++i) {
        const glm::vec3 v1 = m_center[i + 1] - m_center[i];
        const float c1 = glm::dot(v1, v1);
        glm::vec3 r = m_normal[i], t = m_tangent[i];
        if (c1 > 1e-12f) {
            r = r - (2.0f / c1) * glm::dot(v1, r) * v1;
            t = t - (2.0f / c1) * glm::dot(v1, t) * v1;
        }
        const glm::vec3 v2 = m_tangent[i + 1] - t;
        const float c2 = glm::dot(v2, v2);
        if (c2 > 1e-12f) r = r - (2.0f / c2) * glm::dot(v2, r) * v2;
        // Keep it exactly perpendicular; rounding drifts over long ropes.
        r = r - m_tangent[i + 1] * glm::dot(r, m_tangent[i + 1]);
        const float lr = glm::length(r);
        m_normal[i + 1] = lr > 1e-6f ? r / lr : AnyPerpendicular(m_tangent[i + 1]);
    }

    // Rings: S + 1 vertices so the texture seam does not wrap.
    const int sides = RopeSidesFor(rope.RadiusPx, lod.MaxSides);
    const uint32_t ringSize = uint32_t(sides + 1);
    const uint32_t base = uint32_t(m_vertices.size());
    uint32_t rings = 0;
    auto ring = [&](const glm::vec3& c, const glm::vec3& t, const glm::vec3& nr, float radius, float axial, float u) {
        const glm::vec3 b = glm::cross(t, nr);
        for (int s = 0; s <= sides; ++s) {
            const float a = 2.0f * kPi * float(s) / float(sides);
            const glm::vec3 radial = nr * std::cos(a) + b * std::sin(a);
            const glm::vec3 normal =
                glm::normalize(radial * std::sqrt(std::max(0.0f, 1.0f - axial * axial)) + t * axial);
            m_vertices.push_back({c + radial * radius, Pack(normal), Pack(t), u, float(s) / float(sides)});
        }
        ++rings;
    };
    // Rounded caps: a quarter profile of 2 rings at each end.
    const float capAngles[2] = {0.5f * kPi * 0.93f, 0.5f * kPi * 0.55f};
    for (float a : capAngles) {
        const glm::vec3 t = m_tangent[0];
        ring(m_center[0] - t * (rope.Radius * std::sin(a)), t, m_normal[0], rope.Radius * std::cos(a), -std::sin(a),
             m_u[0] - 0.5f * std::sin(a));
    }
    for (size_t i = 0; i < m; ++i) ring(m_center[i], m_tangent[i], m_normal[i], rope.Radius, 0.0f, m_u[i]);
    for (int k = 1; k >= 0; --k) {
        const float a = capAngles[k];
        const glm::vec3 t = m_tangent[m - 1];
        ring(m_center[m - 1] + t * (rope.Radius * std::sin(a)), t, m_normal[m - 1], rope.Radius * std::cos(a),
             std::sin(a), m_u[m - 1] + 0.5f * std::sin(a));
    }
    for (uint32_t r = 0; r + 1 < rings; ++r) {
        const uint32_t a = base + r * ringSize, b = a + ringSize;
        for (uint32_t s = 0; s < uint32_t(sides); ++s) {
            m_indices.insert(m_indices.end(), {a + s, a + s + 1, b + s, a + s + 1, b + s + 1, b + s});
        }
    }
    range.IndexCount = uint32_t(m_indices.size()) - range.FirstIndex;

    AddRibbon(rope.Radius, lightDir);
    range.RibbonVertexCount = uint32_t(m_ribbon.size()) - range.FirstRibbonVertex;
    return range;
}

}  // namespace Desktop
