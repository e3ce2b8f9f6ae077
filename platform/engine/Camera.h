#pragma once
// A perspective camera on its object's transform, looking down its +z axis.
// Screen points are pixels with the origin at the bottom left.
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace Engine {

struct Ray {
    glm::vec3 Origin{0.0f};
    glm::vec3 Direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 At(float t) const { return Origin + Direction * t; }
};

class Camera : public Component {
public:
    float FieldOfView = 60.0f;  // vertical, degrees
    float NearClip = 0.1f;
    float FarClip = 100.0f;
    bool IsMain = true;

    // The first enabled main camera, roots first.
    static Ref<Camera> Main();

    float Aspect() const;
    glm::mat4 View() const;
    glm::mat4 Projection() const;
    Ray ScreenPointToRay(glm::vec2 pixel) const;
    // x, y in pixels (origin bottom left), z the distance along the view axis.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;

    void LoadFields(Fields& f) override;
};

}  // namespace Engine
