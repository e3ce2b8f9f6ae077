#pragma once
// An ordered list of callbacks taking one value, the change notification of
// the attribute values. Subscribing returns an id that unsubscribes exactly
// that callback, since std::function cannot be compared.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Log.h"

using ListenerId = uint64_t;

template <typename T>
class ListenerList {
public:
    using Listener = std::function<void(const T&)>;

    // Listeners are called in the order in which they subscribed.
    ListenerId Subscribe(Listener listener) {
        auto entry = std::make_shared<Entry>();
        entry->Id = ++m_lastId;
        entry->Callback = std::move(listener);
        m_entries.push_back(std::move(entry));
        return m_lastId;
    }

    // Returns false when no listener had that id (already gone, or never given).
    bool Unsubscribe(ListenerId id) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if ((*it)->Id == id) {
                (*it)->Alive = false;
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }

    size_t Count() const { return m_entries.size(); }

    // Calls every listener with value. A listener may subscribe or unsubscribe
    // while this runs: the walk is over a snapshot, listeners removed meanwhile
    // are not called, listeners added meanwhile hear the next change. A
    // listener that throws is reported under `owner` and the others still run,
    // because the write that notifies has already happened.
    void Notify(const T& value, std::string_view owner) const {
        const auto snapshot = m_entries;
        for (const auto& entry : snapshot) {
            if (!entry->Alive || !entry->Callback) continue;
            try {
                entry->Callback(value);
            } catch (const std::exception& e) {
                Engine::Log::Error("listener of \"" + std::string(owner) + "\" failed: " + e.what());
            } catch (...) {
                Engine::Log::Error("listener of \"" + std::string(owner) + "\" failed with an unknown exception");
            }
        }
    }

private:
    struct Entry {
        ListenerId Id = 0;
        Listener Callback;
        bool Alive = true;
    };
    std::vector<std::shared_ptr<Entry>> m_entries;
    ListenerId m_lastId = 0;
};
