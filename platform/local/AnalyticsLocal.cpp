/*
 * Funnels design, progression and resource events through Send, which attaches the current custom
 * dimension and appends to the event log, while settings are read straight from the remote
 * configuration. Changes of that configuration reach the registered listeners through
 * NotifyListeners, which stays silent until Initialize has run. Logging events and reading
 * settings do not wait for Initialize.
 */
#include "platform/local/AnalyticsLocal.h"

#include <vector>

#include "platform/Log.h"

namespace Local {

AnalyticsLocal::AnalyticsLocal(std::filesystem::path dataDir, AnalyticsEventLog::Clock clock)
    : m_events(dataDir, std::move(clock)), m_remote(dataDir) {
    // The handler captures this, so the object must stay at its address for as long as m_remote
    // can call back.
    m_remote.SetChangedHandler([this] { NotifyListeners(); });
}

void AnalyticsLocal::Initialize() {
    if (m_initialized) return;
    // Set before NotifyListeners, which would otherwise return at once, and so that listeners
    // already see the configuration as ready.
    m_initialized = true;
    Engine::Log::Info("analytics: desktop event log " + m_events.FilePath().string() + ", remote config " +
                      m_remote.FilePath().string());
    NotifyListeners();
}

Engine::IAnalyticsService::ListenerId AnalyticsLocal::AddRemoteConfigListener(Listener listener) {
    std::lock_guard lock(m_listenerMutex);
    // Ids start at 1 and keep rising after removals; a listener added after Initialize hears
    // nothing until the next change.
    m_listeners[++m_lastId] = std::move(listener);
    return m_lastId;
}

void AnalyticsLocal::RemoveRemoteConfigListener(ListenerId id) {
    std::lock_guard lock(m_listenerMutex);
    m_listeners.erase(id);
}

void AnalyticsLocal::NotifyListeners() {
    if (!m_initialized) return;
    // Held during the calls as well: the mutex is recursive, so a listener may add or remove
    // listeners on this thread, while other threads wait for the round to end.
    std::lock_guard lock(m_listenerMutex);
    // A copy, so a listener may unsubscribe while being told.
    std::vector<Listener> listeners;
    for (const auto& [id, listener] : m_listeners) listeners.push_back(listener);
    // A listener removed during the round is still called this time, and one added waits for the
    // next.
    for (const auto& listener : listeners)
        if (listener) listener();
}

bool AnalyticsLocal::IsRemoteConfigReady() { return m_initialized; }

std::string AnalyticsLocal::GetRemoteConfigValue(const std::string& key, const std::string& defaultText) {
    auto value = m_remote.Get(key);
    // A value that is present but empty is returned as it is; the default covers only a missing
    // one.
    return value ? *value : defaultText;
}

void AnalyticsLocal::SetCustomDimension01(const std::string& value) { m_dimension01 = value; }

void AnalyticsLocal::Send(const char* kind, const std::string& name, const nlohmann::json& values) {
    nlohmann::json dimensions = nlohmann::json::object();
    // Without a dimension the event carries an empty object, not an empty "01" entry.
    if (!m_dimension01.empty()) dimensions["01"] = m_dimension01;
    m_events.Append(kind, name, values, dimensions);
}

void AnalyticsLocal::AddDesignEvent(const std::string& eventId) { Send("design", eventId, nlohmann::json::object()); }

void AnalyticsLocal::AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                                         const std::string& progression2) {
    // For "world1" and "level2" the name is "world1:level2", and the values hold the parts again
    // as a JSON array.
    Send("progression", progression1 + ":" + progression2,
         {{"status", Engine::ProgressionStatusName(status)}, {"progression", {progression1, progression2}}});
}

void AnalyticsLocal::AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                                         const std::string& progression2, const std::string& progression3) {
    Send("progression", progression1 + ":" + progression2 + ":" + progression3,
         {{"status", Engine::ProgressionStatusName(status)},
          {"progression", {progression1, progression2, progression3}}});
}

void AnalyticsLocal::AddResourceEvent(Engine::ResourceFlow flow, const std::string& currency, float amount,
                                      const std::string& itemType, const std::string& itemId) {
    Send("resource", itemType + ":" + itemId,
         {{"flow", Engine::ResourceFlowName(flow)},
          {"currency", currency},
          {"amount", amount},
          {"itemType", itemType},
          {"itemId", itemId}});
}

}  // namespace Local
