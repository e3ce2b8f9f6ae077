#pragma once
// A list of listeners a UI element calls when something happens to it (a
// button's click, an animator state reaching its end). Listeners run in the
// order added. A failing listener is logged and the others still run, so one
// broken handler cannot swallow the click for everyone else. Listeners added
// while the event is being raised run from the next raise on; listeners
// removed meanwhile are skipped at once.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"

namespace Engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    ListenerId AddListener(Listener fn) {
        const ListenerId id = m_nextId++;
        m_entries.push_back({id, std::move(fn), false});
        return id;
    }
    void RemoveListener(ListenerId id) {
        for (auto& e : m_entries)
            if (e.Id == id) e.Removed = true;
        Sweep();
    }
    void RemoveAllListeners() {
        for (auto& e : m_entries) e.Removed = true;
        Sweep();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& e : m_entries)
            if (!e.Removed) ++n;
        return n;
    }

    // what names the event in the log line of a failing listener.
    void Invoke(const std::string& what, Args... args) {
        ++m_depth;
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_entries[i].Removed || !m_entries[i].Fn) continue;
            Listener fn = m_entries[i].Fn;  // the list may grow while it runs
            try {
                fn(args...);
            } catch (const std::exception& ex) {
                Log::Error("listener of " + what + " failed: " + ex.what());
            } catch (...) {
                Log::Error("listener of " + what + " failed");
            }
        }
        --m_depth;
        Sweep();
    }

private:
    struct Entry {
        ListenerId Id;
        Listener Fn;
        bool Removed;
    };
    void Sweep() {
        if (m_depth == 0) std::erase_if(m_entries, [](const Entry& e) { return e.Removed; });
    }
    std::vector<Entry> m_entries;
    ListenerId m_nextId = 1;
    int m_depth = 0;
};

}  // namespace Engine
