/*
 * Decides by calling thread and closed state whether a handler runs now, is queued for the world
 * or is dropped; one mutex guards the world pointer, whose null value means closed.
 */
#include "ads/AdDispatcher.h"

#include <exception>

#include "platform/Engine.h"
#include "platform/Log.h"

AdDispatcher::AdDispatcher(Engine::World& world) : m_world(&world), m_mainThread(std::this_thread::get_id()) {}

void AdDispatcher::Run(const std::string& source, std::function<void()> handler) {
    if (!handler) return;
    if (OnMainThread()) {
        // IsClosed releases the mutex before the handler runs, so a handler may itself call Run or
        // Close without a deadlock.
        if (IsClosed()) return;
        Call(source, handler);
        return;
    }
    // Held across the post, so Close cannot return while another thread is still using the world
    // pointer.
    std::lock_guard lock(m_mutex);
    if (!m_world) return;
    // The world's post queue is the one thread-safe door into the frame.
    m_world->Post([source, handler = std::move(handler)] { Call(source, handler); });
}

void AdDispatcher::Close() {
    std::lock_guard lock(m_mutex);
    m_world = nullptr;
}

bool AdDispatcher::IsClosed() const {
    std::lock_guard lock(m_mutex);
    return m_world == nullptr;
}

void AdDispatcher::Call(const std::string& source, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Engine::Log::Warning("ad event of " + source + " failed: " + e.what());
    } catch (...) {
        Engine::Log::Warning("ad event of " + source + " failed");
    }
}
