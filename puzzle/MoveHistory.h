#pragma once
// Taking moves back. At the moment a handle starts to rise, the whole puzzle state is saved: the
// rope solver's state, every handle's transform, every rod's stack and whether it waits for a
// match, and the contact tracker's verdicts. When that handle lands on another rod the saved
// state becomes one undo step; when it comes back to its own rod nothing was moved and the state
// is dropped. Undo puts the last saved state back exactly, so the ropes are where they were,
// not dragged back. A match cannot be taken back: once a rope is matched the steps before it
// are gone. A level reset starts an empty history.
//
// The history watches the controller each frame rather than being told by it, so the play
// flow itself is unchanged: a lift is seen in the frame it happens, before the handle's tween
// or the physics step has moved anything.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"

class RopeHandle;
class Stage;

class MoveHistory : public Engine::Component {
public:
    static inline Engine::Ref<MoveHistory> Instance;

    struct MoveRecord {
        int From = -1;  // rod indices in the stage's rod list
        int To = -1;
    };

    // Moves that Undo can take back now.
    int Depth() const { return static_cast<int>(m_steps.size()); }
    // The moves of this level that stand (taken-back moves removed), in order.
    const std::vector<MoveRecord>& Moves() const { return m_moves; }
    // Why Undo would do nothing now; empty when it can take a move back.
    std::string WhyNotUndo() const;
    // Takes the last move back; what stopped it otherwise (nothing changed then).
    std::string Undo();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct HandleState {
        Engine::Ref<RopeHandle> Handle;
        glm::vec3 Position{0.0f};
        glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 Scale{1.0f};
    };
    struct Snapshot {
        RopeSim::Solver::SavedState Solver;
        std::vector<std::vector<Engine::Ref<RopeHandle>>> Stacks;
        std::vector<bool> Waiting;
        std::vector<HandleState> Handles;
        std::vector<Engine::Ref<Engine::RopeActor>> Colliding;
        MoveRecord Move;
    };
    Snapshot Take() const;
    void Restore(const Snapshot& s);
    void Forget();
    int MatchedCount() const;
    int RodIndex(const void* rod) const;

    Engine::Ref<::Stage> m_stage;
    std::vector<Snapshot> m_steps;
    std::optional<Snapshot> m_pending;
    Engine::Ref<RopeHandle> m_pendingHandle;
    std::vector<MoveRecord> m_moves;
    int m_matched = 0;
};
