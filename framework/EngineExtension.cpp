/*
 * Collects stateless helpers that act on the engine object passed in. The clip functions share
 * SelectDefaultClip, which has to run before a time is set; the particle functions walk the node's
 * children, one level for play and stop and the whole tree for scaling. The explosion functions
 * turn the offset from the blast point into a direction and a strength, and each has its own
 * falloff.
 */
#include "framework/EngineExtension.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/Polar.h"

void EngineExtension::SetWidth(Engine::SpriteRenderer& sprite, float w) { sprite.Size = glm::vec2(w, sprite.Size.y); }

glm::vec3 EngineExtension::Multiply(const glm::vec3& a, const glm::vec3& b) { return a * b; }

// Standard rotation matrix: (1, 0) turned by 90 degrees comes out as about (0, 1).
glm::vec2 EngineExtension::Rotate(const glm::vec2& v, float degrees) {
    const float theta = degrees * Polar::rad;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

glm::vec2 EngineExtension::XZ(const glm::vec3& v) { return {v.x, v.z}; }

glm::vec3 EngineExtension::UpdateXZ(const glm::vec3& v, float x, float z) { return {x, v.y, z}; }

glm::vec4 EngineExtension::SetAlpha(const glm::vec4& color, float a) { return {color.r, color.g, color.b, a}; }

namespace {

// Makes the default clip the current one without losing a time set on it.
void SelectDefaultClip(Engine::ClipAnimation& clip) {
    // When the default clip is already current nothing is played or stopped, so its time stays as
    // it was.
    if (clip.CurrentClip() == clip.DefaultClip) return;
    clip.Play(clip.DefaultClip);
    clip.Stop();
}

}  // namespace

void EngineExtension::MoveToNormalizedTime(Engine::ClipAnimation& clip, float t) {
    SelectDefaultClip(clip);
    // Set after the selection, which may play and stop the clip, and before Sample, which applies
    // the pose for this time.
    clip.SetNormalizedTime(t);
    clip.Play(clip.DefaultClip);
    clip.Sample();
    clip.Stop();
}

void EngineExtension::PlayFromStart(Engine::ClipAnimation& clip) {
    // Switching the component off and on drops whatever state it was in.
    clip.SetEnabled(false);
    clip.SetEnabled(true);
    clip.Stop();
    SelectDefaultClip(clip);
    // The rewind is explicit because SelectDefaultClip returns early, with the time untouched,
    // when the default clip is already current.
    clip.SetNormalizedTime(0.0f);
    clip.Play(clip.DefaultClip);
}

namespace {

template <class Fn>
void ForEachChildEffect(Engine::Transform& node, Fn fn) {
    // Walks a copy of the handles, so fn may change the node's children without disturbing the
    // loop.
    const std::vector<Engine::ObjectRef> children = node.Children();
    for (const Engine::ObjectRef& child : children) {
        Engine::GameObject* go = child.Get();
        if (!go) continue;
        if (auto effect = go->GetComponent<Engine::ParticleEffect>()) fn(*effect);
    }
}

}  // namespace

void EngineExtension::PlayParticle(Engine::Transform& node) {
    ForEachChildEffect(node, [](Engine::ParticleEffect& e) { e.Play(); });
}

void EngineExtension::StopParticle(Engine::Transform& node) {
    ForEachChildEffect(node, [](Engine::ParticleEffect& e) { e.Stop(); });
}

void EngineExtension::ScaleParticle(Engine::Transform& node, float scale) {
    // A stack rather than recursion: effect trees can be deep.
    std::vector<Engine::ObjectRef> stack{node.Owner()};
    while (!stack.empty()) {
        Engine::GameObject* go = stack.back().Get();
        // Popped before the test, so that a dead handle is dropped and cannot keep the loop
        // running.
        stack.pop_back();
        if (!go) continue;
        Engine::Transform& t = go->GetTransform();
        if (go->GetComponent<Engine::ParticleEffect>()) t.SetLocalScale(t.LocalScale() * scale);
        // Children are pushed even when this node has no effect, so effects below plain grouping
        // nodes are reached too.
        for (const Engine::ObjectRef& child : t.Children()) stack.push_back(child);
    }
}

void EngineExtension::AddExplosionForce1(Engine::Rigidbody2D& rb, float explosionForce,
                                         const glm::vec2& explosionPosition, float /*explosionRadius*/,
                                         float upwardsModifier, Engine::ForceMode mode) {
    const glm::vec3 p = rb.GetTransform().Position();
    glm::vec2 d = glm::vec2(p.x, p.y) - explosionPosition;
    // Measured before the lift: upwardsModifier turns the push but leaves its strength alone. With
    // offset (0.6, 0), modifier 0.8 and force 10, the direction is (0.6, 0.8), t is 0.4 and the
    // force is (2.4, 3.2).
    const float dist = glm::length(d);
    if (upwardsModifier != 0.0f) d.y += upwardsModifier;
    const float len = glm::length(d);
    // Tested after the lift, so a body at the point with a non-zero modifier is still pushed along
    // the vertical. The negated form also stops a NaN length.
    if (!(len > 0.0f)) return;  // no direction to push in
    d /= len;
    const float t = std::clamp(1.0f - dist, 0.0f, 1.0f);
    rb.AddForce(d * (explosionForce * t), mode);
}

void EngineExtension::AddExplosionForce(Engine::Rigidbody2D& body, float explosionForce,
                                        const glm::vec3& explosionPosition, float explosionRadius,
                                        float upliftModifier) {
    if (!(explosionRadius > 0.0f)) return;
    const glm::vec3 d = body.GetTransform().Position() - explosionPosition;
    const float dist = glm::length(d);
    if (dist > 0.0f) {
        const glm::vec3 dir = d / dist;
        // With force 10 and radius 4, distance 1 gives 7.5 and distance 6 gives -5, a pull towards
        // the point.
        const float strength = explosionForce * (1.0f - dist / explosionRadius);
        // The z part is dropped without renormalising, so depth weakens the push: direction (0.6,
        // 0, 0.8) leaves 0.6 of the strength.
        body.AddForce(glm::vec2(dir.x, dir.y) * strength);
    }
    if (upliftModifier != 0.0f)
        body.AddForce(glm::vec2(0.0f, 1.0f) * (explosionForce * (1.0f - upliftModifier / explosionRadius)));
}

void EngineExtension::AddExplosionForce(Engine::Rigidbody& rig, const glm::vec3& position, const ExplosionForce& ef) {
    rig.AddExplosionForce(ef.explosionForce, position, ef.explosionRadius, ef.upwardsModifier,
                          Engine::ForceMode::Force);
}
