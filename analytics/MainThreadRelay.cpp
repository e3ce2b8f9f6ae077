#include "analytics/MainThreadRelay.h"

#include <utility>

bool MainThreadRelay::Post(std::function<void()> fn) {
    // Posting under the lock keeps Detach from returning while a post into
    // the world is still under way.
    std::lock_guard lock(m_mutex);
    if (!m_world) return false;
    m_world->Post(std::move(fn));
    return true;
}

void MainThreadRelay::Detach() {
    std::lock_guard lock(m_mutex);
    m_world = nullptr;
}

bool MainThreadRelay::Attached() const {
    std::lock_guard lock(m_mutex);
    return m_world != nullptr;
}
