#pragma once
// A long computation written as straight code that pauses at points of its own choosing
// (`co_yield Pause{}`), so its owner can run it a slice at a time between frames, or all at once,
// and get the same result either way: the pauses only split the work, they change none of it.
// Unlike a routine it belongs to no world and waits for nothing: whoever holds it resumes it.
// Write it as a member function of an object that outlives it, or a free function taking its
// arguments by value (never a capturing lambda: the captures die before the coroutine does).
#include <exception>
#include <utility>

#include "platform/Engine.h"

class SlicedWork {
public:
    struct Pause {};

    struct promise_type {
        std::exception_ptr Failure;

        SlicedWork get_return_object() { return SlicedWork(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Pause) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { Failure = std::current_exception(); }
    };

    SlicedWork() = default;
    SlicedWork(SlicedWork&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    SlicedWork& operator=(SlicedWork&& o) noexcept {
        if (this != &o) {
            Reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    SlicedWork(const SlicedWork&) = delete;
    SlicedWork& operator=(const SlicedWork&) = delete;
    ~SlicedWork() { Reset(); }

    bool Valid() const { return static_cast<bool>(m_handle); }
    bool Done() const { return !m_handle || m_handle.done(); }

    // Runs the work up to its next pause; false once it has finished. What the work threw is
    // thrown here.
    bool Resume() {
        if (Done()) return false;
        m_handle.resume();
        if (m_handle.promise().Failure) std::rethrow_exception(std::exchange(m_handle.promise().Failure, {}));
        return !m_handle.done();
    }
    // Runs it to its end.
    void Finish() {
        while (Resume()) {
        }
    }

private:
    explicit SlicedWork(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    void Reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }

    std::coroutine_handle<promise_type> m_handle;
};
