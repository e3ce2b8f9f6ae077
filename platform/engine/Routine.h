#pragma once
// Frame-stepped routines as C++20 coroutines. A routine runs its first step
// at once when started, up to its first wait, and is resumed by the world's
// routine phase:
//   co_await NextFrame();          the next frame
//   co_await Seconds(t);           once t seconds of game time have passed
//   co_await RealSeconds(t);       once t seconds of unscaled time have passed
//   co_await Until(predicate);     the first frame (after this one) it holds
//   co_await otherRoutine;         runs it now as a child and waits for it
// The Routine object is move-only: one owner resumes it. Write routines as
// member functions or free functions taking their arguments by value; never
// as capturing lambdas (the captures die before the routine does).
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include "platform/engine/Coroutine.h"

namespace Engine {

using RoutineId = uint64_t;

enum class RoutineWait : uint8_t { None, NextFrame, GameSeconds, RealSeconds, Until, Child };

class Routine {
public:
    struct promise_type {
        RoutineWait Wait = RoutineWait::None;
        double ResumeAt = 0.0;   // game or unscaled time, by Wait
        uint64_t WaitFrame = 0;  // the frame the wait began in
        std::function<bool()> Predicate;
        std::coroutine_handle<promise_type> Child;  // owned by this promise
        std::exception_ptr Failure;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { Failure = std::current_exception(); }
        ~promise_type() {
            if (Child) Child.destroy();
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.done(); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a routine from another routine runs it as a child.
    struct ChildAwaiter {
        Handle ChildHandle;
        bool await_ready();
        void await_suspend(Handle parent) noexcept;
        void await_resume();
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct Seconds {
    explicit Seconds(double s) : Duration(s) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct RealSeconds {
    explicit RealSeconds(double s) : Duration(s) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct Until {
    explicit Until(std::function<bool()> p) : Predicate(std::move(p)) {}
    std::function<bool()> Predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

// Advances one routine (and its child chain) if its wait is over. Returns
// true when the routine has finished. Used by the world's routine phase.
bool StepRoutine(Routine::Handle h, double gameTime, double realTime, uint64_t frame);

}  // namespace Engine
