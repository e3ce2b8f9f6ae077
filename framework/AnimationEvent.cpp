/*
 * Keeps subscribers in a vector under increasing ids and calls them from a snapshot of those ids,
 * so the list may change during the calls.
 */
#include "framework/AnimationEvent.h"

#include <algorithm>
#include <exception>
#include <string>

AnimationEvent::Callbacks::Id AnimationEvent::Callbacks::Subscribe(std::function<void()> callback) {
    // Ids start at 1 and are not reused after a removal, so an old id cannot remove a later
    // subscriber.
    m_entries.push_back(Entry{++m_lastId, std::move(callback)});
    return m_lastId;
}

bool AnimationEvent::Callbacks::Unsubscribe(Id id) {
    return std::erase_if(m_entries, [id](const Entry& e) { return e.Key == id; }) != 0;
}

void AnimationEvent::OnAnimFinished() {
    std::vector<Callbacks::Id> ids;
    for (const auto& e : onAnimFinished.m_entries) ids.push_back(e.Key);
    for (Callbacks::Id id : ids) {
        // Look each one up again: an earlier subscriber may have removed it.
        std::function<void()> callback;
        // The callback is copied out because it may unsubscribe itself or grow the vector while
        // running, which would destroy or move the stored one.
        for (const auto& e : onAnimFinished.m_entries)
            if (e.Key == id) callback = e.Callback;
        if (!callback) continue;
        try {
            callback();
        } catch (const std::exception& ex) {
            Engine::Log::Error("animation-finished subscriber of \"" + Object().Name() + "\" failed: " + ex.what());
        } catch (...) {
            Engine::Log::Error("animation-finished subscriber of \"" + Object().Name() + "\" failed");
        }
    }
}

void AnimationEvent::LoadFields(Engine::Fields& fields) { Engine::Component::LoadFields(fields); }
