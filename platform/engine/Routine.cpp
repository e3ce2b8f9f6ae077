/*
 * Implements the waits and the stepping of routines. Each awaiter writes what it waits for into
 * the routine's promise, and StepRoutine later tests that record and resumes the coroutine once it
 * is met. A child is stepped through its parent, whose promise owns it. Timed waits start from the
 * current world's clocks, so they must be compared with times of that same world.
 */
#include "platform/engine/Routine.h"

#include "platform/engine/World.h"

namespace Engine {
namespace {
World& CurrentWorld() { return World::Current(); }

// Rethrows a routine's failure into the caller of its step so the world can
// log it and end that routine alone.
void Rethrow(Routine::Handle h) {
    if (h.promise().Failure) std::rethrow_exception(std::exchange(h.promise().Failure, nullptr));
}
}  // namespace

bool Routine::ChildAwaiter::await_ready() {
    if (!ChildHandle) return true;
    ChildHandle.resume();  // the child's first step runs at once
    if (ChildHandle.done()) {
        // Copied out first, because destroying the child frees the promise that holds it.
        auto failure = ChildHandle.promise().Failure;
        ChildHandle.destroy();
        ChildHandle = {};
        if (failure) std::rethrow_exception(failure);
        return true;
    }
    return false;
}

void Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& p = parent.promise();
    p.Wait = RoutineWait::Child;
    // The parent's promise takes ownership, so destroying the parent also destroys the child.
    p.Child = std::exchange(ChildHandle, {});
}

void Routine::ChildAwaiter::await_resume() {}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.Wait = RoutineWait::NextFrame;
    p.WaitFrame = CurrentWorld().FrameCount();
}

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    auto& w = CurrentWorld();
    auto& p = h.promise();
    p.Wait = RoutineWait::GameSeconds;
    p.WaitFrame = w.FrameCount();
    // Seconds(0.5) begun at game time 10 is over at the first step with a gameTime of 10.5 or
    // more.
    p.ResumeAt = w.GameTime() + Duration;
}

void RealSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& w = CurrentWorld();
    auto& p = h.promise();
    p.Wait = RoutineWait::RealSeconds;
    p.WaitFrame = w.FrameCount();
    p.ResumeAt = w.UnscaledTime() + Duration;
}

void Until::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.Wait = RoutineWait::Until;
    p.WaitFrame = CurrentWorld().FrameCount();
    p.Predicate = std::move(Predicate);
}

bool StepRoutine(Routine::Handle h, double gameTime, double realTime, uint64_t frame) {
    auto& p = h.promise();
    if (h.done()) return true;
    // A wait never ends in the frame it began: a routine started or resumed
    // in this frame's walk is not resumed again by it.
    if (p.WaitFrame >= frame && p.Wait != RoutineWait::Child) return false;
    bool ready = false;
    switch (p.Wait) {
        case RoutineWait::None:
        case RoutineWait::NextFrame: ready = true; break;
        case RoutineWait::GameSeconds: ready = gameTime >= p.ResumeAt; break;
        case RoutineWait::RealSeconds: ready = realTime >= p.ResumeAt; break;
        case RoutineWait::Until: ready = !p.Predicate || p.Predicate(); break;
        // The child's own wait decides here, and when the child finishes the parent resumes in
        // this same step.
        case RoutineWait::Child: {
            if (!p.Child) {
                ready = true;
                break;
            }
            bool childDone = false;
            try {
                childDone = StepRoutine(p.Child, gameTime, realTime, frame);
            } catch (...) {
                // A failure in a later child step leaves StepRoutine without resuming the parent's
                // body. The handle is cleared so that the promise does not destroy the child
                // twice.
                p.Child.destroy();
                p.Child = {};
                throw;
            }
            if (childDone) {
                p.Child.destroy();
                p.Child = {};
                ready = true;
            }
            break;
        }
    }
    if (!ready) return false;
    // Cleared before resuming, as the body may record its next wait during the resume, which a
    // later reset would wipe out.
    p.Wait = RoutineWait::None;
    p.Predicate = nullptr;
    h.resume();
    Rethrow(h);
    return h.done();
}

}  // namespace Engine
