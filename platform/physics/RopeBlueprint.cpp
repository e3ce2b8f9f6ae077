/*
 * Builds rope blueprints from a path and checks them. MakePolylineRope spreads particles along the
 * path and fills the per-particle arrays. ValidateBlueprint returns a text for the first problem
 * it meets, or an empty one, and takes its element lengths from BlueprintRestLengths, so the
 * spacing rule covers given and derived lengths alike.
 */
#include "platform/physics/RopeBlueprint.h"

#include <cmath>
#include <sstream>

namespace RopeSim {
namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(glm::vec4 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z) && Finite(v.w); }

// An empty array passes as "not given", which is why later code tests for empty before indexing.
template <class T>
std::string CheckLength(const char* name, const std::vector<T>& array, size_t expected) {
    if (array.empty() || array.size() == expected) return {};
    std::ostringstream s;
    s << name << " has " << array.size() << " entries, expected " << expected << " (one per particle) or none";
    return s.str();
}

std::string At(const char* what, size_t i) {
    std::ostringstream s;
    s << what << " at particle " << i;
    return s.str();
}

}  // namespace

// Explicit rest lengths win, then distances between rest positions, then distances between start
// positions. An empty result means fewer than two particles or a rest length array of the wrong
// size. RestPositions must be empty or hold one entry per particle, which ValidateBlueprint checks
// before calling.
std::vector<float> BlueprintRestLengths(const RopeBlueprint& b) {
    const size_t n = b.Positions.size();
    std::vector<float> rest;
    if (n < 2) return rest;
    if (!b.RestLengths.empty()) {
        if (b.RestLengths.size() != n - 1) return {};
        return b.RestLengths;
    }
    rest.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        glm::vec3 a = b.RestPositions.empty() ? b.Positions[i] : glm::vec3(b.RestPositions[i]);
        glm::vec3 c = b.RestPositions.empty() ? b.Positions[i + 1] : glm::vec3(b.RestPositions[i + 1]);
        glm::vec3 d = c - a;
        rest[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    return rest;
}

std::string ValidateBlueprint(const RopeBlueprint& b, float maxCoordinate) {
    const size_t n = b.Positions.size();
    // Comes first because n - 1 below would wrap around for n = 0.
    if (n == 0) return "empty blueprint: no particle positions";
    // Array sizes are settled before the particle loop, which indexes every given array up to n.
    for (std::string e :
         {CheckLength("RestPositions", b.RestPositions, n), CheckLength("Orientations", b.Orientations, n),
          CheckLength("RestOrientations", b.RestOrientations, n), CheckLength("Velocities", b.Velocities, n),
          CheckLength("AngularVelocities", b.AngularVelocities, n), CheckLength("InvMasses", b.InvMasses, n),
          CheckLength("InvRotationalMasses", b.InvRotationalMasses, n), CheckLength("Phases", b.Phases, n),
          CheckLength("Colors", b.Colors, n)}) {
        if (!e.empty()) return e;
    }
    if (b.PrincipalRadii.size() != n) {
        std::ostringstream s;
        s << "PrincipalRadii has " << b.PrincipalRadii.size() << " entries, expected " << n << " (one per particle)";
        return s.str();
    }
    if (!b.RestLengths.empty() && b.RestLengths.size() != n - 1) {
        std::ostringstream s;
        s << "RestLengths has " << b.RestLengths.size() << " entries, expected " << n - 1
          << " (one per element) or none";
        return s.str();
    }
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 p = b.Positions[i];
        // Must precede the limit test: comparisons with NaN are false, so a NaN would slip past
        // it.
        if (!Finite(p)) return At("non-finite position", i);
        if (std::fabs(p.x) > maxCoordinate || std::fabs(p.y) > maxCoordinate || std::fabs(p.z) > maxCoordinate)
            return At("position beyond the solver's coordinate limit", i);
        if (!b.RestPositions.empty() && !Finite(b.RestPositions[i])) return At("non-finite rest position", i);
        if (!b.Velocities.empty() && !Finite(b.Velocities[i])) return At("non-finite velocity", i);
        const float r = b.PrincipalRadii[i].x;
        if (!Finite(r) || !(r > 0.0f)) return At("radius not a positive number", i);
        // Zero is accepted; only negative or non-finite values are refused.
        if (!b.InvMasses.empty() && (!Finite(b.InvMasses[i]) || b.InvMasses[i] < 0.0f))
            return At("inverse mass negative or not finite", i);
    }
    const std::vector<float> rest = BlueprintRestLengths(b);
    for (size_t e = 0; e < rest.size(); ++e) {
        const float l = rest[e];
        if (!Finite(l) || !(l > 0.0f)) {
            std::ostringstream s;
            s << "rest length of element " << e << " not a positive number (" << l << ")";
            return s.str();
        }
        // Spacing above the diameter would leave gaps another rope can slip through.
        const float diameter = b.PrincipalRadii[e].x + b.PrincipalRadii[e + 1].x;
        // The margin absorbs rounding: with radius 0.02 the diameter is 0.04 and lengths up to
        // 0.04004 pass, so 2.52 / 63 is accepted.
        if (l > diameter * 1.001f) {
            std::ostringstream s;
            s << "element " << e << " rest length " << l << " exceeds the particle diameter " << diameter
              << ": ropes could pass through each other";
            return s.str();
        }
    }
    return {};
}

// Places particles at equal distances along the path, not per segment. A count of zero or less, or
// an empty path, gives a blueprint without positions, which ValidateBlueprint rejects.
RopeBlueprint MakePolylineRope(const std::vector<glm::vec3>& path, int count, float radius, float restLength,
                               int32_t phase, glm::vec4 color) {
    RopeBlueprint b;
    if (count <= 0 || path.empty()) return b;
    // Path length up to each point. For segments of 1 and 3 it is 0, 1, 4; with 5 particles, k = 2
    // gives s = 2, which lies in segment 1 at f = (2 - 1) / 3.
    std::vector<float> cum(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i) cum[i] = cum[i - 1] + glm::length(path[i] - path[i - 1]);
    const float total = cum.back();
    b.Positions.resize(count);
    // Kept across particles, since s only grows; the search never has to start over.
    size_t seg = 0;
    for (int k = 0; k < count; ++k) {
        const float s = count == 1 ? 0.0f : total * static_cast<float>(k) / static_cast<float>(count - 1);
        while (seg + 2 < path.size() && cum[seg + 1] < s) ++seg;
        if (path.size() == 1) {
            b.Positions[k] = path[0];
            continue;
        }
        const float len = cum[seg + 1] - cum[seg];
        // Repeated path points make a segment of length zero; f = 0 avoids dividing by it.
        const float f = len > 0.0f ? glm::clamp((s - cum[seg]) / len, 0.0f, 1.0f) : 0.0f;
        b.Positions[k] = path[seg] + (path[seg + 1] - path[seg]) * f;
    }
    // Removes rounding error at the far end, so a pin placed there causes no jump. A single
    // particle also ends up here, at the path's last point.
    b.Positions.back() = path.back();
    b.PrincipalRadii.assign(count, glm::vec3(radius));
    b.InvMasses.assign(count, 1.0f);
    b.Phases.assign(count, phase);
    b.Colors.assign(count, color);
    if (count > 1) {
        // A positive restLength sets the spacing at rest, whatever the path's own length; if the
        // two differ, the rope starts stretched or slack. Otherwise the path length is used.
        const float l = (restLength > 0.0f ? restLength : total) / static_cast<float>(count - 1);
        b.RestLengths.assign(count - 1, l);
    }
    return b;
}

}  // namespace RopeSim
