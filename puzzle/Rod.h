#pragma once
// One upright rod: the stack of handles on it, where the next handle rests, its drop-target
// highlight, and the match rule: holding exactly the two ends of one rope that touches no other
// rope, the rod pulls that rope away and asks the controller whether the level is won.
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"
#include "puzzle/Path.h"

class RopeHandle;

namespace Knotwork {

// A plane n . x + d = 0 (d = -n . point), as the drag step intersects it.
struct MovePlaneData {
    glm::vec3 Normal{0.0f, 1.0f, 0.0f};
    float Distance = 0.0f;
    // Distance along the ray to the plane's line crossing; false (enter 0) when parallel, false
    // with a negative enter when the crossing lies behind the ray's origin.
    bool Raycast(const Engine::Ray& ray, float& enter) const;
};

// The path of a matched rope as it slides into its rod: the line the rope lay along when the
// match began, and where each particle is once a fraction of that length has been reeled in
// through one end (particles past that end wait on it).
class MatchReel {
public:
    MatchReel(std::vector<glm::vec3> laid, RopeSim::RopeEnd into);
    float Length() const { return m_arc.empty() ? 0.0f : m_arc.back(); }
    std::vector<glm::vec3> At(float fraction) const;

private:
    glm::vec3 PointAt(float arc) const;
    std::vector<glm::vec3> m_laid;
    std::vector<float> m_arc;
    RopeSim::RopeEnd m_into;
};

class Rod : public Engine::Component {
public:
    std::vector<Path> Paths;  // bottom slot first
    Engine::ObjectRef TopPos;
    Engine::ObjectRef TopBackPos;
    MovePlaneData MovePlane;
    Engine::Ref<Engine::MeshRenderer> MeshRenderer;
    std::string NormalMat = "RodNormal";
    std::string LightMat = "RodLight";
    std::string FullMat = "RodFull";                           // hovered while it already holds three handles
    std::vector<Engine::Ref<Engine::ParticleEffect>> MatchFx;  // by RopeColor
    Engine::Ref<Engine::ParticleEffect> HitFx;
    Engine::Ref<Engine::ParticleEffect> ConfettiEffect;

    bool HasHandle() const { return !m_handles.empty(); }
    // Three or more: a rod with two still takes one more.
    bool Full() const { return m_handles.size() > 2; }
    glm::vec2 XZ() const;
    int HandleCount() const { return static_cast<int>(m_handles.size()); }
    // Bottom first.
    const std::vector<Engine::Ref<RopeHandle>>& Handles() const { return m_handles; }

    Engine::Ref<RopeHandle> Peek() const;
    Engine::Ref<RopeHandle> Pop();
    void Add(Engine::Ref<RopeHandle> handle);
    glm::vec3 GetTopRopeHandlePos() const;
    void ResetLight();
    void SetHighLight();
    bool IsHighlighted() const;
    // Hovered by a lifted handle while it cannot take it (full, or pulling a matched rope
    // away): shown as a refused target.
    bool IsHoveredFull() const;
    void OnHandleMoved();
    void CheckMatch();
    // A match routine has started and has not yet finished its wait for the rope to be free.
    bool IsWaitingForMatch() const { return m_matchWaiting; }
    // The matched pair is being pulled away: the stack is emptied when the animation ends.
    bool IsMatchAnimating() const { return m_matchAnimating; }
    // Where a dropped or tapped handle may land: not full, and not in the middle of a match,
    // whose end would erase a handle added now along with the pair.
    bool CanTakeHandle() const { return !Full() && !m_matchAnimating; }

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void Start() override;

private:
    Engine::Routine MatchCo();

    std::vector<Engine::Ref<RopeHandle>> m_handles;  // back = top
    Engine::RoutineId m_matchRoutine = 0;
    bool m_matchWaiting = false;
    bool m_matchAnimating = false;
};

}  // namespace Knotwork
