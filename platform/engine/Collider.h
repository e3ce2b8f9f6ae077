#pragma once
// Shapes for ray casts (picking rods, buttons in 3D). A collider takes its
// layer from its object; Physics::Raycast tests the layers of a mask.
#include <glm/glm.hpp>
#include <optional>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"

namespace Engine {

class Collider : public Component {
public:
    glm::vec3 Center{0.0f};  // local
    // Distance along the ray to the first hit, if any (world space).
    virtual std::optional<float> Intersect(const Ray& ray, float maxDistance) const = 0;
};

class BoxCollider : public Collider {
public:
    glm::vec3 Size{1.0f};
    std::optional<float> Intersect(const Ray& ray, float maxDistance) const override;
    void LoadFields(Fields& f) override;
};

class SphereCollider : public Collider {
public:
    float Radius = 0.5f;
    std::optional<float> Intersect(const Ray& ray, float maxDistance) const override;
    void LoadFields(Fields& f) override;
};

class CapsuleCollider : public Collider {
public:
    float Radius = 0.5f;
    float Height = 2.0f;  // end to end, caps included
    int Direction = 1;    // 0 x, 1 y, 2 z (local axis)
    std::optional<float> Intersect(const Ray& ray, float maxDistance) const override;
    void LoadFields(Fields& f) override;
    // World-space segment ends and radius.
    void WorldSegment(glm::vec3& a, glm::vec3& b, float& radius) const;
};

struct RaycastHit {
    Ref<Collider> Hit;
    glm::vec3 Point{0.0f};
    float Distance = 0.0f;
};

class Physics {
public:
    static constexpr int AllLayers = ~0;
    // The nearest hit among enabled colliders on active objects whose layer
    // is in the mask; ties go to the collider created first.
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = 1e30f, int layerMask = AllLayers);
};

// Layer names, so data files and code can say "Rod" instead of a number.
class Layers {
public:
    static void Define(int layer, const std::string& name);
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static int Mask(std::initializer_list<const char*> names);
};

}  // namespace Engine
