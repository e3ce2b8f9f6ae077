#pragma once
// What the view draws, held as plain state on scene components: meshes with
// a shared material name and colour, sprites, particle effects and clip
// animations. The core decides everything about them; a front end only reads
// them (and may simulate cosmetic particles from an effect's parameters and
// the time since it was played).
#include <glm/glm.hpp>
#include <map>
#include <string>

#include "platform/engine/Component.h"

namespace Engine {

class MeshRenderer : public Component {
public:
    std::string Mesh = "cube";        // built-in shape name or a mesh resource
    std::string SharedMaterial = "";  // material name; swapping it re-skins the mesh
    glm::vec4 Color{1.0f};
    bool Visible = true;
    void LoadFields(Fields& f) override;
};

class SpriteRenderer : public Component {
public:
    std::string Sprite;
    glm::vec4 Color{1.0f};
    glm::vec2 Size{1.0f, 1.0f};  // drawn size in world units
    void LoadFields(Fields& f) override;
};

// A particle effect: a burst or stream the view shows while playing.
class ParticleEffect : public Component {
public:
    std::string Style = "sparks";  // sparks, confetti, dust, ring...
    glm::vec4 Color{1.0f};
    float Duration = 1.0f;  // seconds of emission
    int Count = 30;         // particles per burst
    bool Looping = false;
    bool PlayOnAwake = false;

    void Play();
    // Stops emitting; with clear also removes particles already shown.
    void Stop(bool clear = false);
    void Clear();
    bool IsPlaying() const;
    bool IsAlive() const;  // playing, or stopped with particles still shown
    double PlayStartTime() const { return m_playStart; }
    uint32_t PlayCount() const { return m_playCount; }
    void LoadFields(Fields& f) override;

protected:
    void Awake() override;

private:
    bool m_playing = false;
    bool m_cleared = true;
    double m_playStart = 0.0;
    double m_stopTime = 0.0;
    uint32_t m_playCount = 0;
};

// A component holding named clips of given lengths with one default clip;
// enough for "move to a normalized time" and "play from the start" and for
// end-of-clip notifications.
class ClipAnimation : public Component {
public:
    std::map<std::string, float> Clips;  // name -> length in seconds
    std::string DefaultClip;
    bool IgnoreTimeScale = false;

    void Play(const std::string& clip = "");
    void Stop();
    void Sample();  // applies the current pose (no-op for the headless core)
    bool IsPlaying() const { return m_playing; }
    const std::string& CurrentClip() const { return m_current; }
    float NormalizedTime() const { return m_normalized; }
    void SetNormalizedTime(float t);
    // Called once each time a clip reaches its end.
    std::function<void(const std::string&)> OnClipEnd;
    void LoadFields(Fields& f) override;

protected:
    void Update() override;

private:
    bool m_playing = false;
    std::string m_current;
    float m_normalized = 0.0f;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// A rigid body moved by forces in the fixed step (gravity optional).
class Rigidbody : public Component {
public:
    float Mass = 1.0f;
    bool UseGravity = true;
    bool IsKinematic = false;
    glm::vec3 Velocity{0.0f};

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // The usual explosion push: falls off linearly with distance inside the
    // radius, optionally lifted by upwardsModifier.
    void AddExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);
    void LoadFields(Fields& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void FixedStep(double dt);
    glm::vec3 m_pendingForce{0.0f};
    uint64_t m_hook = 0;
};

// The 2D counterpart (x, y plane).
class Rigidbody2D : public Component {
public:
    float Mass = 1.0f;
    float GravityScale = 1.0f;
    glm::vec2 Velocity{0.0f};
    void AddForce(const glm::vec2& force, ForceMode mode = ForceMode::Force);
    void LoadFields(Fields& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void FixedStep(double dt);
    glm::vec2 m_pendingForce{0.0f};
    uint64_t m_hook = 0;
};

void RegisterEngineComponents();

}  // namespace Engine
