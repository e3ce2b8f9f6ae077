/*
 * Gives the drawable and moving scene components their behaviour: loading fields, tracking effect
 * and clip playback, and moving rigid bodies. Effects store time stamps from the world clock and
 * work out their state when asked, while clips advance in Update. Bodies gather forces between
 * fixed steps and turn them into motion in a handler that Awake adds to the world and OnDestroy
 * removes. RegisterEngineComponents must run before a template naming these types is built.
 */
#include "platform/engine/Renderers.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Engine {

void MeshRenderer::LoadFields(Fields& f) {
    f.Read("Mesh", Mesh);
    f.Read("SharedMaterial", SharedMaterial);
    f.Read("Color", Color);
    f.Read("Visible", Visible);
}

void SpriteRenderer::LoadFields(Fields& f) {
    f.Read("Sprite", Sprite);
    f.Read("Color", Color);
    f.Read("Size", Size);
}

// ---------------------------------------------------------------- particles

void ParticleEffect::Awake() {
    if (PlayOnAwake) Play();
}

// Calling this during playback restarts the clock, and the count still goes up, so a reader
// comparing PlayCount can tell a replay from the same run.
void ParticleEffect::Play() {
    m_playing = true;
    m_cleared = false;
    m_playStart = GetWorld().GameTime();
    ++m_playCount;
}

void ParticleEffect::Stop(bool clear) {
    // The stop time is taken only on the change from playing, so a second Stop does not prolong
    // IsAlive.
    if (m_playing) m_stopTime = GetWorld().GameTime();
    m_playing = false;
    if (clear) m_cleared = true;
}

void ParticleEffect::Clear() { m_cleared = true; }

// m_playing stays true after a one-shot effect runs out; the end is worked out from the clock
// here.
bool ParticleEffect::IsPlaying() const {
    if (!m_playing) return false;
    return Looping || GetWorld().GameTime() - m_playStart < Duration;
}

// With Duration 2 and Play at 10, emission ends at 12 and this holds until 14; a Stop at 11 moves
// that to 13. A looping effect gets an end too far off to reach.
bool ParticleEffect::IsAlive() const {
    if (m_cleared) return false;
    // Particles live about as long as the emission after it ends.
    const double end = m_playing ? (Looping ? 1e300 : m_playStart + Duration) : m_stopTime;
    return GetWorld().GameTime() < end + Duration;
}

void ParticleEffect::LoadFields(Fields& f) {
    f.Read("Style", Style);
    f.Read("Color", Color);
    f.Read("Duration", Duration);
    f.Read("Count", Count);
    f.Read("Looping", Looping);
    f.Read("PlayOnAwake", PlayOnAwake);
    if (Duration < 0) f.Error("Duration", "must not be negative");
    if (Count < 0) f.Error("Count", "must not be negative");
}

// ---------------------------------------------------------------- clips

void ClipAnimation::Play(const std::string& clip) {
    const std::string name = clip.empty() ? DefaultClip : clip;
    // An unknown clip name leaves the current clip as it is, still running if it was.
    if (Clips.find(name) == Clips.end()) return;
    if (name != m_current || !m_playing) {
        // Only a change of clip rewinds; a clip stopped midway and played again goes on from where
        // it stood.
        if (name != m_current) m_normalized = 0.0f;
    }
    m_current = name;
    m_playing = true;
}

void ClipAnimation::Stop() { m_playing = false; }

void ClipAnimation::Sample() {}

void ClipAnimation::SetNormalizedTime(float t) {
    if (m_current.empty()) m_current = DefaultClip;
    m_normalized = std::clamp(t, 0.0f, 1.0f);
}

void ClipAnimation::Update() {
    if (!m_playing) return;
    auto it = Clips.find(m_current);
    if (it == Clips.end()) {
        m_playing = false;
        return;
    }
    const double dt = IgnoreTimeScale ? GetWorld().Time().UnscaledDeltaTime : GetWorld().Time().DeltaTime;
    // The floor keeps a zero-length clip from dividing by zero. A 2 second clip with a 0.1 second
    // frame advances by 0.05.
    const float len = std::max(1e-6f, it->second);
    m_normalized += static_cast<float>(dt / len);
    if (m_normalized >= 1.0f) {
        m_normalized = 1.0f;
        // Cleared before the callback, so that a handler which calls Play is not undone
        // afterwards.
        m_playing = false;
        if (OnClipEnd) OnClipEnd(m_current);
    }
}

void ClipAnimation::LoadFields(Fields& f) {
    if (const nlohmann::json* clips = f.Raw("Clips")) {
        if (!clips->is_object()) {
            f.Error("Clips", "expected an object of clip name to length");
        } else {
            for (auto it = clips->begin(); it != clips->end(); ++it) {
                if (!it->is_number() || it->get<double>() < 0) {
                    f.Error("Clips", "clip \"" + it.key() + "\" needs a length in seconds");
                    continue;
                }
                Clips[it.key()] = it->get<float>();
            }
        }
    }
    f.Read("DefaultClip", DefaultClip);
    f.Read("IgnoreTimeScale", IgnoreTimeScale);
    // Checked after Clips has been read, since the name must be one of its keys.
    if (!DefaultClip.empty() && Clips.find(DefaultClip) == Clips.end())
        f.Error("DefaultClip", "names no clip of this component");
}

// ---------------------------------------------------------------- bodies

void Rigidbody::Awake() {
    // The handler looks the body up through a reference at each step instead of holding this, so a
    // step after the body is gone does nothing.
    auto self = RefTo<Rigidbody>();
    m_hook = GetWorld().AddFixedStepHandler([self](double dt) {
        if (Rigidbody* rb = self.Get()) rb->FixedStep(dt);
    });
}

void Rigidbody::OnDestroy() { GetWorld().RemoveHandler(m_hook); }

namespace {
// Forces and accelerations act over the next fixed step; impulses and
// velocity changes at once. Shared by the 3D and 2D bodies.
template <class V>
void ApplyForce(const V& force, ForceMode mode, float mass, V& pendingAcceleration, V& velocity) {
    // A mass of zero or less, which code can still assign, counts as 1. With mass 2, a Force of 10
    // adds 5 to the pending acceleration, while an Impulse of 10 adds 5 to the velocity at once.
    const float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force: pendingAcceleration += force / m; break;
        case ForceMode::Acceleration: pendingAcceleration += force; break;
        case ForceMode::Impulse: velocity += force / m; break;
        case ForceMode::VelocityChange: velocity += force; break;
    }
}
}  // namespace

// m_pendingForce holds an acceleration, already divided by mass where the mode asks for it.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    ApplyForce(force, mode, Mass, m_pendingForce, Velocity);
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    glm::vec3 centre = position;
    centre.y -= upwardsModifier;  // pushing from below the centre lifts the body
    const glm::vec3 body = GetTransform().Position();
    glm::vec3 d = body - centre;
    // Distance is measured from the true position, not the lowered centre, so the lift alters
    // direction only. Radius 4, distance 1 and force 100 give 75; a radius of zero or less means
    // no limit and no falloff.
    const float dist = glm::length(body - position);
    if (radius > 0 && dist > radius) return;
    const float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
    const float len = glm::length(d);
    d = len > 1e-6f ? d / len : glm::vec3(0, 1, 0);
    AddForce(d * (force * falloff), mode);
}

void Rigidbody::FixedStep(double dt) {
    if (IsKinematic || !Object().ActiveInHierarchy()) {
        // Dropped rather than kept, so forces do not pile up and burst out when the body moves
        // again.
        m_pendingForce = glm::vec3(0.0f);
        return;
    }
    const float h = static_cast<float>(dt);
    Velocity += m_pendingForce * h;
    if (UseGravity) Velocity += glm::vec3(0, -9.81f, 0) * h;
    m_pendingForce = glm::vec3(0.0f);
    // Uses the velocity just updated: from rest under gravity alone, a 0.02 second step gives
    // -0.1962 and then a move of -0.003924.
    GetTransform().SetPosition(GetTransform().Position() + Velocity * h);
}

void Rigidbody::LoadFields(Fields& f) {
    f.Read("Mass", Mass);
    f.Read("UseGravity", UseGravity);
    f.Read("IsKinematic", IsKinematic);
    if (Mass <= 0) f.Error("Mass", "must be positive");
}

void Rigidbody2D::Awake() {
    auto self = RefTo<Rigidbody2D>();
    m_hook = GetWorld().AddFixedStepHandler([self](double dt) {
        if (Rigidbody2D* rb = self.Get()) rb->FixedStep(dt);
    });
}

void Rigidbody2D::OnDestroy() { GetWorld().RemoveHandler(m_hook); }

void Rigidbody2D::AddForce(const glm::vec2& force, ForceMode mode) {
    ApplyForce(force, mode, Mass, m_pendingForce, Velocity);
}

void Rigidbody2D::FixedStep(double dt) {
    if (!Object().ActiveInHierarchy()) return;
    const float h = static_cast<float>(dt);
    Velocity += (m_pendingForce + glm::vec2(0, -9.81f * GravityScale)) * h;
    m_pendingForce = glm::vec2(0.0f);
    glm::vec3 p = GetTransform().Position();
    // Motion stays in the x, y plane; z is written back unchanged.
    GetTransform().SetPosition({p.x + Velocity.x * h, p.y + Velocity.y * h, p.z});
}

void Rigidbody2D::LoadFields(Fields& f) {
    f.Read("Mass", Mass);
    f.Read("GravityScale", GravityScale);
    if (Mass <= 0) f.Error("Mass", "must be positive");
}

void RegisterEngineComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Camera>("Camera");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<SpriteRenderer>("SpriteRenderer");
    r.Register<ParticleEffect>("ParticleEffect");
    r.Register<ClipAnimation>("ClipAnimation");
    r.Register<Rigidbody>("Rigidbody");
    r.Register<Rigidbody2D>("Rigidbody2D");
}

}  // namespace Engine
