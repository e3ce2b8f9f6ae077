#pragma once
// A scriptable analytics service for tests: records every call in order,
// serves remote values that a test sets, and lets a test deliver the
// remote-configuration-updated notification when it chooses, also from
// another thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Analytics.h"

namespace Local {

class FakeAnalytics final : public Engine::IAnalyticsService {
public:
    struct Call {
        std::string Op;                 // "Initialize", "Design", "Progression", "Resource", "Dimension01", "GetRemote"
        std::vector<std::string> Args;  // texts in the order they were passed (status and flow as names)
        float Amount = 0;               // resource events
        bool operator==(const Call&) const = default;
    };

    // ---- the service ----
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

    // ---- scripting ----
    void SetReady(bool ready);
    void SetRemote(const std::string& key, const std::string& text);
    void ClearRemote(const std::string& key);
    // Calls every listener on this thread / on a new thread (joined before
    // returning), as the real SDK may.
    void DeliverRemoteConfigUpdated();
    void DeliverRemoteConfigUpdatedFromThread();

    // ---- what happened ----
    std::vector<Call> Calls() const;
    // Calls other than remote-value reads, which getters make all the time.
    std::vector<Call> Events() const;
    std::optional<Call> LastEvent() const;
    std::string Dimension01() const;
    size_t ListenerCount() const;
    void ClearCalls();

private:
    void Record(Call call);

    mutable std::mutex m_mutex;
    std::recursive_mutex m_deliverMutex;  // held while listeners run, so removal waits for them
    std::vector<Call> m_calls;
    std::map<std::string, std::string> m_remote;
    std::map<ListenerId, Listener> m_listeners;
    ListenerId m_lastId = 0;
    bool m_ready = false;
    std::string m_dimension01;
};

}  // namespace Local
