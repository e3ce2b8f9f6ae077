/*
 * Turns a chain of particle positions and radii into tube geometry in two stages.
 * BuildRopeCenterLine gathers one rope's active particles from the solver and hands them to
 * BuildCenterLine, which lays a smooth curve through them and gives each sample a perpendicular
 * frame. ExtrudeTube then places a ring of vertices in the normal-binormal plane of each frame and
 * joins neighbouring rings with triangles. Nothing is kept between calls: output vectors are
 * cleared first and refilled.
 */
#include "platform/physics/RopeRenderData.h"

#include <cmath>

namespace RopeSim {
namespace {

// Takes an axis and removes its part along t, which must be a unit vector. Y serves until t lies
// within about 26 degrees of it, where the remainder would get too short to normalise well; X
// takes over there.
glm::vec3 AnyPerpendicular(glm::vec3 t) {
    const glm::vec3 axis = std::fabs(t.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::normalize(axis - t * glm::dot(axis, t));
}

// Barry-Goldman evaluation of the centripetal Catmull-Rom segment p1..p2 and its derivative.
void EvalSegment(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float u, glm::vec3& pos, glm::vec3& tan) {
    // Knots are spaced by the square root of the distance, so points 4 apart lie 2 apart in t. The
    // floor keeps the divisors below from being zero.
    auto knot = [](glm::vec3 a, glm::vec3 b) { return std::max(std::sqrt(glm::length(b - a)), 1e-6f); };
    const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    const float t = t1 + (t2 - t1) * u;
    const glm::vec3 a1 = (p0 * (t1 - t) + p1 * (t - t0)) / (t1 - t0);
    const glm::vec3 a2 = (p1 * (t2 - t) + p2 * (t - t1)) / (t2 - t1);
    const glm::vec3 a3 = (p2 * (t3 - t) + p3 * (t - t2)) / (t3 - t2);
    const glm::vec3 b1 = (a1 * (t2 - t) + a2 * (t - t0)) / (t2 - t0);
    const glm::vec3 b2 = (a2 * (t3 - t) + a3 * (t - t1)) / (t3 - t1);
    pos = (b1 * (t2 - t) + b2 * (t - t1)) / (t2 - t1);
    // Derivative by the same pyramid.
    const glm::vec3 da1 = (p1 - p0) / (t1 - t0), da2 = (p2 - p1) / (t2 - t1), da3 = (p3 - p2) / (t3 - t2);
    // Product rule at each level: the difference term comes from the changing weights, the rest
    // blends the derivatives of the level below.
    const glm::vec3 db1 = (a2 - a1) / (t2 - t0) + (da1 * (t2 - t) + da2 * (t - t0)) / (t2 - t0);
    const glm::vec3 db2 = (a3 - a2) / (t3 - t1) + (da2 * (t3 - t) + da3 * (t - t1)) / (t3 - t1);
    tan = (b2 - b1) / (t2 - t1) + (db1 * (t2 - t) + db2 * (t - t1)) / (t2 - t1);
}

}  // namespace

void BuildCenterLine(std::span<const glm::vec3> points, std::span<const float> radii, int samplesPerSegment,
                     std::vector<TubeFrame>& out) {
    out.clear();
    std::vector<glm::vec3> p;
    std::vector<float> r;
    for (size_t i = 0; i < points.size(); ++i) {
        // Compared with the last point kept, not the last one read, so a cluster of close points
        // folds into its first, along with its radius.
        if (!p.empty() && glm::length(points[i] - p.back()) < 1e-6f) continue;
        p.push_back(points[i]);
        r.push_back(i < radii.size() ? radii[i] : (radii.empty() ? 0.0f : radii.back()));
    }
    if (p.empty()) return;
    if (p.size() == 1) {
        TubeFrame f;
        f.Position = p[0];
        f.Radius = r[0];
        out.push_back(f);
        return;
    }
    const int samples = std::max(samplesPerSegment, 1);
    const size_t n = p.size();
    // The curve needs a neighbour beyond each end, so the end segment is mirrored outwards. This
    // reads two points, which the returns above guarantee.
    auto at = [&](long i) {
        if (i < 0) return p[0] * 2.0f - p[1];
        if (size_t(i) >= n) return p[n - 1] * 2.0f - p[n - 2];
        return p[size_t(i)];
    };
    for (size_t s = 0; s + 1 < n; ++s) {
        // The end of a segment is the start of the next, so only the last segment emits u = 1.
        // Three points at 4 samples give 4 + 5 = 9 frames.
        const int count = s + 2 == n ? samples + 1 : samples;
        for (int k = 0; k < count; ++k) {
            const float u = float(k) / float(samples);
            TubeFrame f;
            glm::vec3 tan;
            EvalSegment(at(long(s) - 1), p[s], p[s + 1], at(long(s) + 2), u, f.Position, tan);
            const float tl = glm::length(tan);
            f.Tangent = tl > 1e-9f ? tan / tl : glm::normalize(p[s + 1] - p[s]);
            f.Radius = r[s] + (r[s + 1] - r[s]) * u;
            out.push_back(f);
        }
    }
    // Rotation-minimising frames by double reflection.
    out[0].Normal = AnyPerpendicular(out[0].Tangent);
    out[0].Binormal = glm::cross(out[0].Tangent, out[0].Normal);
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        const glm::vec3 v1 = out[i + 1].Position - out[i].Position;
        const float c1 = glm::dot(v1, v1);
        glm::vec3 nL = out[i].Normal, tL = out[i].Tangent;
        if (c1 > 1e-18f) {
            nL = out[i].Normal - v1 * (2.0f / c1 * glm::dot(v1, out[i].Normal));
            tL = out[i].Tangent - v1 * (2.0f / c1 * glm::dot(v1, out[i].Tangent));
        }
        const glm::vec3 v2 = out[i + 1].Tangent - tL;
        const float c2 = glm::dot(v2, v2);
        glm::vec3 n = c2 > 1e-18f ? nL - v2 * (2.0f / c2 * glm::dot(v2, nL)) : nL;
        // Removes what rounding left along the new tangent, so errors do not build up along the
        // rope.
        n = n - out[i + 1].Tangent * glm::dot(n, out[i + 1].Tangent);
        const float nl = glm::length(n);
        out[i + 1].Normal = nl > 1e-9f ? n / nl : AnyPerpendicular(out[i + 1].Tangent);
        out[i + 1].Binormal = glm::cross(out[i + 1].Tangent, out[i + 1].Normal);
    }
}

void BuildRopeCenterLine(const Solver& solver, ActorId rope, int samplesPerSegment, std::vector<TubeFrame>& out) {
    out.clear();
    const int first = solver.FirstParticle(rope);
    if (first < 0) return;
    std::vector<glm::vec3> pts;
    std::vector<float> radii;
    for (int i = first; i < first + solver.ParticleCountOf(rope); ++i) {
        // A faulted rope has no active particles and therefore gives an empty line.
        if (!solver.IsParticleActive(i)) continue;
        pts.push_back(solver.Position(i));
        radii.push_back(solver.Radius(i));
    }
    BuildCenterLine(pts, radii, samplesPerSegment, out);
}

void ExtrudeTube(std::span<const TubeFrame> frames, int sides, std::vector<glm::vec3>& positions,
                 std::vector<glm::vec3>& normals, std::vector<uint32_t>& indices) {
    positions.clear();
    normals.clear();
    indices.clear();
    sides = std::max(sides, 3);
    std::vector<float> cs(static_cast<size_t>(sides)), sn(static_cast<size_t>(sides));
    for (int k = 0; k < sides; ++k) {
        const float a = 6.28318530718f * float(k) / float(sides);
        cs[size_t(k)] = std::cos(a);
        sn[size_t(k)] = std::sin(a);
    }
    for (const TubeFrame& f : frames) {
        for (int k = 0; k < sides; ++k) {
            const glm::vec3 n = f.Normal * cs[size_t(k)] + f.Binormal * sn[size_t(k)];
            positions.push_back(f.Position + n * f.Radius);
            normals.push_back(n);
        }
    }
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        for (int k = 0; k < sides; ++k) {
            const uint32_t a = uint32_t(i * size_t(sides) + size_t(k));
            // The last side wraps to the ring's first vertex. With 4 sides, i = 1 and k = 3 give a
            // = 7, b = 4, c = 11, d = 8.
            const uint32_t b = uint32_t(i * size_t(sides) + size_t((k + 1) % sides));
            const uint32_t c = a + uint32_t(sides), d = b + uint32_t(sides);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    }
}

}  // namespace RopeSim
