/*
 * Answers ray casts against box, sphere and capsule shapes and keeps the table of layer names.
 * Physics::Raycast goes through the current world's colliders, drops the inactive ones and those
 * outside the layer mask, and asks each remaining shape for its distance along the ray. Each shape
 * reads its object's transform during the query, so a moved object needs no update here. Distances
 * are in world units, which relies on ray directions being unit length.
 */
#include "platform/engine/Collider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtx/component_wise.hpp>

#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Engine {
namespace {
// Solves t*t + 2*b*t + cc = 0, a form that holds only for a unit Direction. From (0,0,-5) along +z
// at a unit sphere on the origin: b = -5, cc = 24, disc = 1, so t = 4.
std::optional<float> RaySphere(const Ray& r, glm::vec3 c, float radius) {
    const glm::vec3 oc = r.Origin - c;
    const float b = glm::dot(oc, r.Direction);
    const float cc = glm::dot(oc, oc) - radius * radius;
    const float disc = b * b - cc;
    if (disc < 0.0f) return std::nullopt;
    const float s = std::sqrt(disc);
    float t = -b - s;
    if (t < 0.0f) t = -b + s;
    // Both roots are negative, so the whole sphere lies behind the ray.
    if (t < 0.0f) return std::nullopt;
    return cc <= 0.0f ? 0.0f : t;  // starting inside counts as a hit at 0
}

float MaxAbs(glm::vec3 v) { return glm::compMax(glm::abs(v)); }
}  // namespace

std::optional<float> BoxCollider::Intersect(const Ray& ray, float maxDistance) const {
    // Slab test in the box's local frame handles rotation and scale exactly.
    const Transform& t = GetTransform();
    const glm::mat4 inv = t.WorldToLocal();
    const glm::vec3 o = glm::vec3(inv * glm::vec4(ray.Origin, 1.0f));
    // With w = 0 the translation does not apply. The result must not be normalized: for a box
    // scaled by 2, d has length 0.5, and that keeps t in world units.
    const glm::vec3 d = glm::vec3(inv * glm::vec4(ray.Direction, 0.0f));
    const glm::vec3 lo = Center - Size * 0.5f, hi = Center + Size * 0.5f;
    // Starting tmin at 0 makes a ray from inside hit at 0, and a box behind the ray fail because
    // tmax turns negative.
    float tmin = 0.0f, tmax = 1e30f;
    for (int i = 0; i < 3; ++i) {
        // The ray runs parallel to this pair of faces, so dividing is useless; it can only hit if
        // it starts between them.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    // Local parameter equals world parameter: the direction was mapped too.
    if (tmin > maxDistance) return std::nullopt;
    return tmin;
}

void BoxCollider::LoadFields(Fields& f) {
    f.Read("Center", Center);
    f.Read("Size", Size);
}

std::optional<float> SphereCollider::Intersect(const Ray& ray, float maxDistance) const {
    const Transform& t = GetTransform();
    // A sphere stays a sphere under uneven scale by taking the largest factor: Radius 0.5 with
    // scale (1,3,2) gives 1.5.
    auto hit = RaySphere(ray, t.TransformPoint(Center), Radius * MaxAbs(t.LossyScale()));
    if (hit && *hit <= maxDistance) return hit;
    return std::nullopt;
}

void SphereCollider::LoadFields(Fields& f) {
    f.Read("Center", Center);
    f.Read("Radius", Radius);
}

void CapsuleCollider::WorldSegment(glm::vec3& a, glm::vec3& b, float& radius) const {
    const Transform& t = GetTransform();
    const glm::vec3 s = glm::abs(t.LossyScale());
    glm::vec3 axis{0.0f};
    // Direction is a public field, so it is clamped here to keep the index within the vector.
    axis[std::clamp(Direction, 0, 2)] = 1.0f;
    float across = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != std::clamp(Direction, 0, 2)) across = std::max(across, s[i]);
    radius = Radius * across;
    // Height includes the caps: Height 2 and Radius 0.5 put the ends 0.5 from the center. A Height
    // below twice the Radius collapses the segment to a point, which leaves a sphere.
    const float half = std::max(0.0f, Height * 0.5f - Radius);
    a = t.TransformPoint(Center - axis * half);
    b = t.TransformPoint(Center + axis * half);
}

std::optional<float> CapsuleCollider::Intersect(const Ray& ray, float maxDistance) const {
    glm::vec3 a, b;
    float r;
    WorldSegment(a, b, r);
    // Closest approach of the ray to the segment's infinite cylinder, then
    // the two end spheres; keep the nearest.
    std::optional<float> best;
    auto keep = [&](std::optional<float> t) {
        if (t && (!best || *t < *best)) best = t;
    };
    const glm::vec3 ab = b - a;
    const float abLen2 = glm::dot(ab, ab);
    if (abLen2 > 1e-12f) {
        const glm::vec3 ao = ray.Origin - a;
        const float abd = glm::dot(ab, ray.Direction), abao = glm::dot(ab, ao);
        // A, B and C are the cylinder's quadratic A*t*t + 2*B*t + C = 0, multiplied by abLen2 to
        // avoid dividing.
        const float A = abLen2 - abd * abd;
        const float B = abLen2 * glm::dot(ao, ray.Direction) - abao * abd;
        const float C = abLen2 * glm::dot(ao, ao) - abao * abao - r * r * abLen2;
        // A near zero means the ray runs along the axis, where only the end spheres can be hit.
        if (std::abs(A) > 1e-12f) {
            const float disc = B * B - A * C;
            if (disc >= 0.0f) {
                float t = (-B - std::sqrt(disc)) / A;
                if (C <= 0.0f) t = 0.0f;
                // k is the hit's position along the segment times abLen2, so 0 to abLen2 means
                // between the two ends.
                const float k = abao + t * abd;
                if (t >= 0.0f && k >= 0.0f && k <= abLen2) keep(t);
            }
        }
    }
    keep(RaySphere(ray, a, r));
    keep(RaySphere(ray, b, r));
    if (best && *best <= maxDistance) return best;
    return std::nullopt;
}

void CapsuleCollider::LoadFields(Fields& f) {
    f.Read("Center", Center);
    f.Read("Radius", Radius);
    f.Read("Height", Height);
    f.Read("Direction", Direction);
    if (Direction < 0 || Direction > 2) f.Error("Direction", "must be 0 (x), 1 (y) or 2 (z)");
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    std::optional<RaycastHit> best;
    for (auto& c : World::Current().FindComponents<Collider>()) {
        Collider* col = c.Get();
        if (!col->IsActiveAndEnabled()) continue;
        if (((layerMask >> col->Object().Layer()) & 1) == 0) continue;
        auto t = col->Intersect(ray, maxDistance);
        // The strict comparison keeps the earlier collider when two distances are equal.
        if (t && (!best || *t < best->Distance)) best = RaycastHit{c, ray.At(*t), *t};
    }
    return best;
}

namespace {
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[2] = "Ignore Raycast";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

void Layers::Define(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) LayerNames()[static_cast<size_t>(layer)] = name;
}

int Layers::NameToLayer(const std::string& name) {
    // If two layers share a name, the lowest number wins.
    for (size_t i = 0; i < 32; ++i)
        if (LayerNames()[i] == name) return static_cast<int>(i);
    return -1;
}

int Layers::Mask(std::initializer_list<const char*> names) {
    int m = 0;
    for (const char* n : names) {
        const int l = NameToLayer(n);
        // Unknown names add no bit. "Default" and "UI" give 1 | 32 = 33.
        if (l >= 0) m |= 1 << l;
    }
    return m;
}

}  // namespace Engine
