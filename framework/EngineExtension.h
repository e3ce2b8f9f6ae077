#pragma once
// Small helpers over engine types: vector arithmetic, colours, clip and
// particle playback, and explosion pushes on rigid bodies.
#include <glm/glm.hpp>

#include "framework/ExplosionForce.h"
#include "platform/Engine.h"

class EngineExtension {
public:
    // The sprite's drawn size becomes (w, its height).
    static void SetWidth(Engine::SpriteRenderer& sprite, float w);
    static glm::vec3 Multiply(const glm::vec3& a, const glm::vec3& b);
    // Turned counter-clockwise by degrees.
    static glm::vec2 Rotate(const glm::vec2& v, float degrees);
    static glm::vec2 XZ(const glm::vec3& v);
    static glm::vec3 UpdateXZ(const glm::vec3& v, float x, float z);
    static glm::vec4 SetAlpha(const glm::vec4& color, float a);

    // Shows the default clip's pose at normalized time t and leaves it stopped.
    static void MoveToNormalizedTime(Engine::ClipAnimation& clip, float t);
    // Restarts the default clip from its first frame.
    static void PlayFromStart(Engine::ClipAnimation& clip);

    // Play or stop the particle effect of each direct child that has one.
    static void PlayParticle(Engine::Transform& node);
    static void StopParticle(Engine::Transform& node);
    // Multiplies the local scale of the node and of every descendant that
    // carries a particle effect.
    static void ScaleParticle(Engine::Transform& node, float scale);

    // Push of a 2D body away from a point: direction from the point to the
    // body (lifted by upwardsModifier and renormalised when it is not 0),
    // strength explosionForce x (1 - distance) clamped to 0..1. The radius is
    // taken for symmetry with the other forms but does not enter. A body
    // exactly at the point gets no push, as it has no direction to go.
    static void AddExplosionForce1(Engine::Rigidbody2D& rb, float explosionForce, const glm::vec2& explosionPosition,
                                   float explosionRadius, float upwardsModifier = 0.0f,
                                   Engine::ForceMode mode = Engine::ForceMode::Force);
    // Push of a 2D body from a point in space: the (x, y) of the direction to
    // the body x explosionForce x (1 - distance / radius), not clamped (a body
    // beyond the radius is drawn in); with upliftModifier not 0 also a push up
    // of explosionForce x (1 - upliftModifier / radius). A radius of 0 or
    // less pushes nothing; a body exactly at the point gets only the lift.
    static void AddExplosionForce(Engine::Rigidbody2D& body, float explosionForce, const glm::vec3& explosionPosition,
                                  float explosionRadius, float upliftModifier = 0.0f);
    // The physics engine's own explosion force with the record's tuning.
    static void AddExplosionForce(Engine::Rigidbody& rig, const glm::vec3& position, const ExplosionForce& ef);
};
