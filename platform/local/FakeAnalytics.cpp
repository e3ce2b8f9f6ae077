/*
 * Keeps a log of analytics calls in memory and answers reads from values a test has set. Calls
 * that leave a trace go through Record, and the readers return copies taken under the same
 * m_mutex, so a test may look while another thread records. Adding or removing listeners and
 * asking for readiness leave no entry. A second lock, m_deliverMutex, is held while listeners run.
 * Where both locks are needed it is taken first, and m_mutex is released before the callbacks
 * start.
 */
#include "platform/local/FakeAnalytics.h"

#include <thread>

namespace Local {

void FakeAnalytics::Record(Call call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

void FakeAnalytics::Initialize() { Record({"Initialize", {}}); }

Engine::IAnalyticsService::ListenerId FakeAnalytics::AddRemoteConfigListener(Listener listener) {
    // Waits for a delivery running on another thread; a listener may still add one from inside its
    // own callback, because this mutex is recursive. Ids count up from 1 and are not reused after
    // removal.
    std::lock_guard deliver(m_deliverMutex);
    std::lock_guard lock(m_mutex);
    m_listeners[++m_lastId] = std::move(listener);
    return m_lastId;
}

void FakeAnalytics::RemoveRemoteConfigListener(ListenerId id) {
    // Once this returns on a thread that is not itself delivering, the listener is neither running
    // nor due to run, so what it captured may be destroyed. An unknown id changes nothing.
    std::lock_guard deliver(m_deliverMutex);
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

bool FakeAnalytics::IsRemoteConfigReady() {
    std::lock_guard lock(m_mutex);
    return m_ready;
}

std::string FakeAnalytics::GetRemoteConfigValue(const std::string& key, const std::string& defaultText) {
    Record({"GetRemote", {key, defaultText}});
    // Taken only after Record has returned, since Record locks the same non-recursive mutex. With
    // "speed" set to "2", a read with default "1" logs "speed" and "1" and returns "2".
    std::lock_guard lock(m_mutex);
    auto it = m_remote.find(key);
    return it == m_remote.end() ? defaultText : it->second;
}

void FakeAnalytics::SetCustomDimension01(const std::string& value) {
    Record({"Dimension01", {value}});
    std::lock_guard lock(m_mutex);
    m_dimension01 = value;
}

void FakeAnalytics::AddDesignEvent(const std::string& eventId) { Record({"Design", {eventId}}); }

void FakeAnalytics::AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                                        const std::string& progression2) {
    Record({"Progression", {Engine::ProgressionStatusName(status), progression1, progression2}});
}

void FakeAnalytics::AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                                        const std::string& progression2, const std::string& progression3) {
    Record({"Progression", {Engine::ProgressionStatusName(status), progression1, progression2, progression3}});
}

void FakeAnalytics::AddResourceEvent(Engine::ResourceFlow flow, const std::string& currency, float amount,
                                     const std::string& itemType, const std::string& itemId) {
    Record({"Resource", {Engine::ResourceFlowName(flow), currency, itemType, itemId}, amount});
}

void FakeAnalytics::SetReady(bool ready) {
    std::lock_guard lock(m_mutex);
    m_ready = ready;
}

void FakeAnalytics::SetRemote(const std::string& key, const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_remote[key] = text;
}

void FakeAnalytics::ClearRemote(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_remote.erase(key);
}

void FakeAnalytics::DeliverRemoteConfigUpdated() {
    std::lock_guard deliver(m_deliverMutex);
    // Walking a copy lets a listener add or remove entries, or call back into the service, without
    // disturbing the loop or locking m_mutex twice. A listener added now first runs at the next
    // delivery.
    std::map<ListenerId, Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_listeners;
    }
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

void FakeAnalytics::DeliverRemoteConfigUpdatedFromThread() {
    // The caller is blocked until the new thread has taken m_deliverMutex and finished, so it must
    // not hold that mutex itself, as a running listener does.
    std::thread([this] { DeliverRemoteConfigUpdated(); }).join();
}

std::vector<FakeAnalytics::Call> FakeAnalytics::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<FakeAnalytics::Call> FakeAnalytics::Events() const {
    std::lock_guard lock(m_mutex);
    std::vector<Call> events;
    for (const auto& call : m_calls)
        if (call.Op != "GetRemote") events.push_back(call);
    return events;
}

std::optional<FakeAnalytics::Call> FakeAnalytics::LastEvent() const {
    // Works on the filtered copy: after a design event and two remote reads this still gives the
    // design event.
    auto events = Events();
    if (events.empty()) return std::nullopt;
    return events.back();
}

std::string FakeAnalytics::Dimension01() const {
    std::lock_guard lock(m_mutex);
    return m_dimension01;
}

size_t FakeAnalytics::ListenerCount() const {
    std::lock_guard lock(m_mutex);
    return m_listeners.size();
}

void FakeAnalytics::ClearCalls() {
    std::lock_guard lock(m_mutex);
    // Only the log is emptied; remote values, listeners, readiness and the dimension stay as they
    // were.
    m_calls.clear();
}

}  // namespace Local
