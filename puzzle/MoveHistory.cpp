/*
 * Watches the play controller frame by frame and turns each lift of a handle that ends on another
 * rod into one undo step. Update has Take save the state when a lift begins, keeps it in m_pending
 * until the handle rests, then moves it to m_steps or drops it. Undo gives the newest step to
 * Restore. The saved data belongs to m_stage, so everything is thrown out as soon as the
 * controller holds a different stage.
 */
#include "puzzle/MoveHistory.h"

#include "analytics/GAWrapper.h"
#include "framework/PlayAidSettings.h"
#include "puzzle/GamePlay.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"
#include "puzzle/RopeHandle.h"
#include "puzzle/Stage.h"

void MoveHistory::Awake() {
    if (Instance && Instance != RefTo<MoveHistory>()) return;
    Instance = RefTo<MoveHistory>();
}

void MoveHistory::OnDestroy() {
    // A duplicate that Awake turned away must not clear the slot of the component in use, hence
    // the comparison.
    if (Instance == RefTo<MoveHistory>()) Instance = {};
}

int MoveHistory::MatchedCount() const {
    int n = 0;
    if (const ::Stage* stage = m_stage.Get())
        for (const auto& rope : stage->Ropes) n += rope && rope->IsMatched ? 1 : 0;
    return n;
}

int MoveHistory::RodIndex(const void* rod) const {
    if (const ::Stage* stage = m_stage.Get())
        for (size_t i = 0; i < stage->Rods.size(); ++i)
            if (stage->Rods[i].Get() == rod) return static_cast<int>(i);
    return -1;
}

// m_moves and m_matched stay as they are. After a match, Depth is therefore 0 while Moves still
// lists the moves that led to it.
void MoveHistory::Forget() {
    m_steps.clear();
    m_pending.reset();
    m_pendingHandle = {};
}

void MoveHistory::Update() {
    GamePlay* gp = GamePlay::Instance.Get();
    if (!gp || gp->Stage != m_stage) {
        // A new stage (a reset, the next level): a history of its own.
        Forget();
        m_moves.clear();
        m_stage = gp ? gp->Stage : Engine::Ref<::Stage>{};
        // Must follow the assignment of m_stage, because MatchedCount reads the ropes of that
        // stage.
        m_matched = MatchedCount();
    }
    if (!m_stage) return;

    // The handle lifted earlier has come down: on another rod that was a move.
    if (m_pending) {
        RopeHandle* h = m_pendingHandle.Get();
        if (!h) {
            m_pending.reset();
        } else if (!h->IsMoving() && !h->IsUp) {
            // With From 2, coming down on rod 2 records nothing, while coming down on rod 0
            // records {2, 0}. An index of -1, a rod outside the stage's list, is not recorded
            // either.
            const int to = RodIndex(h->Rod.Get());
            if (to >= 0 && to != m_pending->Move.From) {
                m_pending->Move.To = to;
                m_moves.push_back(m_pending->Move);
                m_steps.push_back(std::move(*m_pending));
            }
            m_pending.reset();
            m_pendingHandle = {};
        }
    }
    // Checked after the landing above, so the move that made a match is not kept either.
    if (const int matched = MatchedCount(); matched != m_matched) {
        m_matched = matched;
        Forget();
    }
    // Never while a rope is being matched: a lift begun just before a waiting pair came free is
    // still rising when the match ends the history, and a state saved then would bring the
    // matched rope's ends back with the move.
    if (!m_pending && gp->GameState == GameState::Gaming && !gp->IsMatching) {
        RopeHandle* cur = gp->CurrentRopeHandle.Get();
        // With the undo aid off, the lift is not saved, so its landing adds nothing to m_moves
        // either.
        if (cur && cur->IsMovingUp && PlayAidSettings::Current().Undo) {
            m_pending = Take();
            // Rod::Pop does not clear the handle's Rod, so this names the rod it came from even if
            // it is already off the stack.
            m_pending->Move.From = RodIndex(cur->Rod.Get());
            m_pendingHandle = gp->CurrentRopeHandle;
        }
    }
}

MoveHistory::Snapshot MoveHistory::Take() const {
    Snapshot s;
    if (auto solver = Engine::RopeSolver::Find(GetWorld()); solver && solver->Sim())
        s.Solver = solver->Sim()->SaveState();
    const ::Stage& stage = *m_stage.Get();
    for (const auto& rod : stage.Rods) {
        // A missing rod still gets an entry here and in Waiting, so that index i means
        // stage.Rods[i] when Restore walks the lists.
        s.Stacks.push_back(rod ? rod->Handles() : std::vector<Engine::Ref<RopeHandle>>{});
        s.Waiting.push_back(rod && rod->IsWaitingForMatch());
    }
    for (const auto& rope : stage.Ropes) {
        if (!rope) continue;
        for (const auto& end : rope->Handles) {
            auto h = end ? end->GetComponent<RopeHandle>() : Engine::Ref<RopeHandle>{};
            if (!h) continue;
            const Engine::Transform& t = h->GetTransform();
            s.Handles.push_back({h, t.LocalPosition(), t.LocalRotation(), t.LocalScale()});
        }
    }
    if (GamePlay* gp = GamePlay::Instance.Get())
        if (auto cm = gp->RopeCollisionManager ? gp->RopeCollisionManager
                                               : GetWorld().FindComponent<::RopeCollisionManager>())
            s.Colliding = cm->CollidingRope;
    return s;
}

std::string MoveHistory::WhyNotUndo() const {
    if (!PlayAidSettings::Current().Undo) return PlayAidSettings::SwitchedOff("undo");
    const GamePlay* gp = GamePlay::Instance.Get();
    // Until Update has taken up a new stage, undo is refused, so a snapshot is not applied to a
    // stage it was not taken from.
    if (!gp || !m_stage || gp->Stage != m_stage) return "no level is being played";
    if (gp->GameState != GameState::Gaming) return "the level is over";
    if (gp->IsMatching) return "a rope is being matched";
    if (gp->IsPressed()) return "a handle is held";
    if (const RopeHandle* h = gp->CurrentRopeHandle.Get(); h && h->IsMoving()) return "a handle is moving";
    if (m_steps.empty()) return "there is no move to take back";
    return {};
}

std::string MoveHistory::Undo() {
    // An empty answer also guarantees that the controller and m_stage exist, which Restore and the
    // lines below rely on.
    if (std::string why = WhyNotUndo(); !why.empty()) return why;
    Restore(m_steps.back());
    m_steps.pop_back();
    // Update pushes a step and its move together, so the last entry here belongs to the step just
    // removed.
    if (!m_moves.empty()) m_moves.pop_back();
    m_pending.reset();
    m_pendingHandle = {};
    GamePlay* gp = GamePlay::Instance.Get();
    if (GAWrapper* ga = GAWrapper::Instance.Get()) ga->DE_Undo(gp->CurrentLevel);
    return {};
}

void MoveHistory::Restore(const Snapshot& s) {
    GamePlay* gp = GamePlay::Instance.Get();
    const ::Stage& stage = *m_stage.Get();
    gp->CurrentRopeHandle = {};
    for (const HandleState& hs : s.Handles) {
        RopeHandle* h = hs.Handle.Get();
        if (!h) continue;
        Engine::Transform& t = h->GetTransform();
        t.SetLocalPosition(hs.Position);
        t.SetLocalRotation(hs.Rotation);
        t.SetLocalScale(hs.Scale);
        h->IsMovingUp = h->IsMovingToCup = h->IsMovingDown = false;
        h->IsUp = false;
        h->NeedGoBack = false;
    }
    for (size_t i = 0; i < stage.Rods.size() && i < s.Stacks.size(); ++i) {
        Knotwork::Rod* rod = stage.Rods[i].Get();
        if (!rod) continue;
        while (rod->HasHandle()) rod->Pop();
        // Adding bottom first rebuilds the order. If a handle went from rod 0 to rod 1, rod 0 gets
        // it back while rod 1 still lists it, until rod 1 is emptied in its own turn.
        for (const auto& h : s.Stacks[i]) rod->Add(h);
        rod->ResetLight();
    }
    if (auto solver = Engine::RopeSolver::Find(GetWorld()); solver && solver->Sim() && s.Solver)
        solver->Sim()->RestoreState(s.Solver);
    if (auto cm =
            gp->RopeCollisionManager ? gp->RopeCollisionManager : GetWorld().FindComponent<::RopeCollisionManager>())
        cm->CollidingRope = s.Colliding;
    // Waiting pairs wait again, and a pair that did not wait before the move does not now.
    for (size_t i = 0; i < stage.Rods.size() && i < s.Waiting.size(); ++i) {
        Knotwork::Rod* rod = stage.Rods[i].Get();
        // Needs the rebuilt stacks, since CheckMatch reads them. A rod whose waiting state already
        // agrees keeps its routine.
        if (!rod || rod->IsWaitingForMatch() == s.Waiting[i]) continue;
        if (s.Waiting[i])
            rod->CheckMatch();
        else
            rod->OnHandleMoved();
    }
}
