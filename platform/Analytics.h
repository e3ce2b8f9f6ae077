#pragma once
// The analytics service: events (design, progression, resource), custom
// dimension 01 and remote configuration (text values by key). Which service
// is used is chosen once where the scene is assembled (Install); until then a
// null service that sends nothing and never has remote configuration ready.
//
// Threading: every call is made on the main thread. The remote-configuration-
// updated notification may be delivered on any thread; a subscriber that
// touches game state hands it to the main thread (World::Post) first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Engine {

enum class ProgressionStatus { Start, Complete, Fail };
enum class ResourceFlow { Source, Sink };

inline const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Complete: return "complete";
        case ProgressionStatus::Fail: return "fail";
    }
    return "unknown";
}

inline const char* ResourceFlowName(ResourceFlow flow) { return flow == ResourceFlow::Source ? "source" : "sink"; }

class IAnalyticsService {
public:
    using ListenerId = uint64_t;
    using Listener = std::function<void()>;

    virtual ~IAnalyticsService() = default;

    virtual void Initialize() = 0;
    // Subscribes to the remote-configuration-updated notification. Ids start
    // at 1; 0 is never handed out.
    virtual ListenerId AddRemoteConfigListener(Listener listener) = 0;
    // After this returns the listener is never called again.
    virtual void RemoveRemoteConfigListener(ListenerId id) = 0;
    virtual bool IsRemoteConfigReady() = 0;
    // The key's value as text, or defaultText when the key has none.
    virtual std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultText) = 0;

    virtual void SetCustomDimension01(const std::string& value) = 0;
    virtual void AddDesignEvent(const std::string& eventId) = 0;
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                     const std::string& progression2) = 0;
    virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                     const std::string& progression2, const std::string& progression3) = 0;
    virtual void AddResourceEvent(ResourceFlow flow, const std::string& currency, float amount,
                                  const std::string& itemType, const std::string& itemId) = 0;
};

// Sends nothing; remote configuration is never ready.
class NullAnalyticsService final : public IAnalyticsService {
public:
    void Initialize() override {}
    ListenerId AddRemoteConfigListener(Listener) override { return ++m_lastId; }
    void RemoveRemoteConfigListener(ListenerId) override {}
    bool IsRemoteConfigReady() override { return false; }
    std::string GetRemoteConfigValue(const std::string&, const std::string& defaultText) override {
        return defaultText;
    }
    void SetCustomDimension01(const std::string&) override {}
    void AddDesignEvent(const std::string&) override {}
    void AddProgressionEvent(ProgressionStatus, const std::string&, const std::string&) override {}
    void AddProgressionEvent(ProgressionStatus, const std::string&, const std::string&, const std::string&) override {}
    void AddResourceEvent(ResourceFlow, const std::string&, float, const std::string&, const std::string&) override {}

private:
    ListenerId m_lastId = 0;
};

// The install point. Install(nullptr) restores the null service. Installing
// happens once at assembly (and between tests), never while the game runs.
class Analytics {
public:
    using ListenerId = IAnalyticsService::ListenerId;
    static void Install(std::shared_ptr<IAnalyticsService> service) {
        Slot() = service ? std::move(service) : std::make_shared<NullAnalyticsService>();
    }
    static IAnalyticsService& Service() { return *Slot(); }

private:
    static std::shared_ptr<IAnalyticsService>& Slot() {
        static std::shared_ptr<IAnalyticsService> service = std::make_shared<NullAnalyticsService>();
        return service;
    }
};

}  // namespace Engine
