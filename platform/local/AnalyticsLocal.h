#pragma once
// The desktop's analytics service: events go to the event log
// (events.jsonl, see AnalyticsEventLog) with the custom dimension set at the
// time, and remote configuration comes from RemoteConfig (remote_config.json
// and overrides). Remote configuration is ready once the service is
// initialised; a change of the file or of an override is announced to the
// remote-configuration listeners.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Analytics.h"
#include "platform/local/AnalyticsEventLog.h"
#include "platform/local/RemoteConfig.h"

namespace Local {

class AnalyticsLocal final : public Engine::IAnalyticsService {
public:
    explicit AnalyticsLocal(std::filesystem::path dataDir, AnalyticsEventLog::Clock clock = {});

    void Initialize() override;
    ListenerId AddRemoteConfigListener(Listener listener) override;
    void RemoveRemoteConfigListener(ListenerId id) override;
    bool IsRemoteConfigReady() override;
    std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultText) override;
    void SetCustomDimension01(const std::string& value) override;
    void AddDesignEvent(const std::string& eventId) override;
    void AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                             const std::string& progression2) override;
    void AddProgressionEvent(Engine::ProgressionStatus status, const std::string& progression1,
                             const std::string& progression2, const std::string& progression3) override;
    void AddResourceEvent(Engine::ResourceFlow flow, const std::string& currency, float amount,
                          const std::string& itemType, const std::string& itemId) override;

    RemoteConfig& Remote() { return m_remote; }
    AnalyticsEventLog& Events() { return m_events; }

private:
    void Send(const char* kind, const std::string& name, const nlohmann::json& values);
    void NotifyListeners();

    AnalyticsEventLog m_events;
    RemoteConfig m_remote;
    bool m_initialized = false;
    std::string m_dimension01;
    std::recursive_mutex m_listenerMutex;
    std::map<ListenerId, Listener> m_listeners;
    ListenerId m_lastId = 0;
};

}  // namespace Local
