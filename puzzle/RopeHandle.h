#pragma once
// One end of a rope: the piece the player lifts and sets down. Performs the three timed motions
// of a move (rise 0.1 s, flight to a rod's approach point, descent 0.2 s into the rod's next
// slot), follows the finger while dragged, and on landing plays the hit effect, runs the rod's
// match rule and gives a haptic tap.
#include "platform/Engine.h"
#include "platform/Tweening.h"

namespace Knotwork {
class Rod;
class Rope;
}  // namespace Knotwork

class RopeHandle : public Engine::Component {
public:
    static constexpr float MoveUpDuration = 0.1f;
    static constexpr float MoveDownDuration = 0.2f;
    static constexpr float MoveToRodDuration = 0.2f;   // moves and drag returns
    static constexpr float TapReturnDuration = 0.05f;  // a tap back onto its own rod
    static constexpr float GoBackDistance = 0.2f;

    Engine::Ref<Knotwork::Rope> Rope;
    Engine::Ref<Knotwork::Rod> Rod;
    bool IsMovingUp = false;
    bool IsMovingToCup = false;
    bool IsMovingDown = false;
    bool IsUp = false;
    bool NeedGoBack = false;

    bool IsMoving() const { return IsMovingUp || IsMovingToCup || IsMovingDown; }
    glm::vec2 XZ() const;

    void MoveUpBall();
    void MoveToRod(Engine::Ref<Knotwork::Rod> rod, float dura);
    void MoveBall(glm::vec3 pos);
    void MoveDown();

    void LoadFields(Engine::Fields& f) override;

private:
    void OnMoveUpFinshid();
    void OnMoveToRodFinished();
    void OnLanded();

    Engine::Tween m_moveUpTween;
    Engine::Tween m_moveToCupTween;
    Engine::Tween m_moveDownTween;
};
