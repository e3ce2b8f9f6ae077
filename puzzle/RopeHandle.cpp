/*
 * Moves a rope end by tweens whose completion callbacks carry the move forward. MoveUpBall raises
 * it and leaves it up; MoveToRod flies it across and then descends through MoveDown to OnLanded,
 * which resets the state. Rod is not assigned here, so callers set it before these motions read
 * it.
 */
#include "puzzle/RopeHandle.h"

#include "haptics/Vibrator.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"

void RopeHandle::LoadFields(Engine::Fields& f) { f.ReadRef("Rope", Rope); }

glm::vec2 RopeHandle::XZ() const {
    const glm::vec3 p = GetTransform().Position();
    return {p.x, p.z};
}

void RopeHandle::MoveUpBall() {
    Knotwork::Rod* rod = Rod.Get();
    if (!rod) return;
    rod->OnHandleMoved();
    IsMovingUp = true;
    const glm::vec3 rodPos = rod->GetTransform().Position();
    const Engine::GameObject* top = rod->TopPos.Get();
    const float y = top ? top->GetTransform().Position().y : rodPos.y;
    const Engine::Ref<RopeHandle> self = RefTo<RopeHandle>();
    m_moveUpTween = Engine::Tweening::Move(ObjectHandle(), {rodPos.x, y, rodPos.z}, MoveUpDuration);
    m_moveUpTween.OnComplete([self] {
        if (RopeHandle* h = self.Get()) h->OnMoveUpFinshid();
    });
}

void RopeHandle::OnMoveUpFinshid() {
    m_moveUpTween = {};
    IsUp = true;
    IsMovingUp = false;
}

// The argument only sets where the flight ends; the descent afterwards uses the Rod field, which
// must name the target by then.
void RopeHandle::MoveToRod(Engine::Ref<Knotwork::Rod> rod, float dura) {
    // A rise still running is killed first, or two tweens would drive the same position.
    if (m_moveUpTween.Id() != 0) {
        m_moveUpTween.Kill(false);
        m_moveUpTween = {};
    }
    IsMovingUp = false;
    Knotwork::Rod* r = rod.Get();
    if (!r) return;
    IsMovingToCup = true;
    const Engine::GameObject* back = r->TopBackPos.Get();
    const glm::vec3 end = back ? back->GetTransform().Position() : r->GetTransform().Position();
    const Engine::Ref<RopeHandle> self = RefTo<RopeHandle>();
    m_moveToCupTween = Engine::Tweening::Move(ObjectHandle(), end, dura);
    m_moveToCupTween.OnComplete([self] {
        if (RopeHandle* h = self.Get()) h->OnMoveToRodFinished();
    });
}

void RopeHandle::OnMoveToRodFinished() {
    m_moveToCupTween = {};
    IsMovingToCup = false;
    MoveDown();
}

void RopeHandle::MoveBall(glm::vec3 pos) {
    GetTransform().SetPosition(pos);
    const Knotwork::Rod* rod = Rod.Get();
    if (!rod) return;
    const Engine::GameObject* top = rod->TopPos.Get();
    const glm::vec3 t = top ? top->GetTransform().Position() : rod->GetTransform().Position();
    const float dx = pos.x - t.x, dz = pos.z - t.z;
    // Height is ignored: offsets of 0.15 and 0.15 give about 0.212 and set the flag, while 0.1 and
    // 0.1 give 0.141 and do not. Coming back near the rod does not clear it; landing does.
    if (std::sqrt(dx * dx + dz * dz) > GoBackDistance) NeedGoBack = true;
}

void RopeHandle::MoveDown() {
    Knotwork::Rod* rod = Rod.Get();
    // With no rod the target is the current position, so the tween still ends in OnLanded and the
    // flags are cleared.
    const glm::vec3 end = rod ? rod->GetTopRopeHandlePos() : GetTransform().Position();
    IsMovingDown = true;
    const Engine::Ref<RopeHandle> self = RefTo<RopeHandle>();
    m_moveDownTween = Engine::Tweening::Move(ObjectHandle(), end, MoveDownDuration);
    m_moveDownTween.OnComplete([self] {
        if (RopeHandle* h = self.Get()) h->OnLanded();
    });
}

void RopeHandle::OnLanded() {
    m_moveDownTween = {};
    if (Knotwork::Rod* rod = Rod.Get()) {
        if (Engine::ParticleEffect* fx = rod->HitFx.Get()) {
            fx->GetTransform().SetPosition(GetTransform().Position());
            fx->Play();
        }
    }
    // Looked up again: the match rule may start a routine that touches other components.
    if (Knotwork::Rod* rod = Rod.Get()) rod->CheckMatch();
    Vibrator::ImpactLight();
    // Cleared after the match check, so CheckMatch still runs with this handle counted as moving.
    IsUp = false;
    IsMovingDown = false;
    if (GamePlay* gp = GamePlay::Instance.Get()) gp->CurrentRopeHandle = {};
    NeedGoBack = false;
}
