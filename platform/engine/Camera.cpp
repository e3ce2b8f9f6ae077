/*
 * Builds the view and projection matrices and converts between screen pixels and world space in
 * both directions. Each call works from the current Transform, lens fields and device screen size,
 * so nothing needs refreshing after a move or a resize. Pixels count from the bottom left, with y
 * up.
 */
#include "platform/engine/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/Device.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Engine {

// The first active camera marked IsMain wins; the Ref is empty when there is none, so test it.
Ref<Camera> Camera::Main() {
    for (auto& c : World::Current().FindComponents<Camera>())
        if (c->IsMain && c->IsActiveAndEnabled()) return c;
    return {};
}

float Camera::Aspect() const {
    return static_cast<float>(Device::ScreenWidth()) / static_cast<float>(Device::ScreenHeight());
}

glm::mat4 Camera::View() const {
    const Transform& t = GetTransform();
    const glm::vec3 eye = t.Position();
    return glm::lookAtRH(eye, eye + t.Forward(), t.Up());
}

glm::mat4 Camera::Projection() const {
    return glm::perspectiveRH_NO(glm::radians(FieldOfView), Aspect(), NearClip, FarClip);
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel) const {
    const float w = static_cast<float>(Device::ScreenWidth());
    const float h = static_cast<float>(Device::ScreenHeight());
    // Maps 0..w to -1..1: at w 1000, pixel 750 gives 0.5.
    const float ndcX = 2.0f * pixel.x / w - 1.0f;
    const float ndcY = 2.0f * pixel.y / h - 1.0f;
    const float tanHalf = std::tan(glm::radians(FieldOfView) * 0.5f);
    const Transform& t = GetTransform();
    // Camera looks down +z in its own frame; +x is screen right, +y is up.
    // With a right-handed look-at the screen's right is forward x up.
    const glm::vec3 fwd = t.Forward();
    const glm::vec3 up = t.Up();
    const glm::vec3 right = glm::normalize(glm::cross(fwd, up));
    const glm::vec3 dir = glm::normalize(fwd + right * (ndcX * tanHalf * Aspect()) + up * (ndcY * tanHalf));
    // The ray starts on the near plane: along a slanted direction, NearClip has to be divided by
    // the cosine to forward. The floor keeps the divisor above zero.
    const glm::vec3 origin = t.Position() + dir * (NearClip / std::max(1e-6f, glm::dot(dir, fwd)));
    return Ray{origin, dir};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec4 clip = Projection() * View() * glm::vec4(world, 1.0f);
    const float w = clip.w != 0.0f ? clip.w : 1e-6f;
    const glm::vec3 ndc = glm::vec3(clip) / w;
    const glm::vec3 toPoint = world - GetTransform().Position();
    // The z returned is the distance along Forward, not a depth-buffer value. It is negative
    // behind the camera, where x and y come out mirrored.
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(Device::ScreenWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(Device::ScreenHeight()),
            glm::dot(toPoint, GetTransform().Forward())};
}

void Camera::LoadFields(Fields& f) {
    f.Read("FieldOfView", FieldOfView);
    f.Read("NearClip", NearClip);
    f.Read("FarClip", FarClip);
    f.Read("IsMain", IsMain);
}

}  // namespace Engine
