#pragma once
// A scriptable social SDK for tests: records every call, keeps the callbacks
// Init was given so a test can run them when it likes (also from another
// thread), and can be told to throw from any call.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Social.h"

namespace Local {

class FakeSocial final : public Engine::ISocialService {
public:
    bool IsInitialized() override;
    void Init(InitCallback onInitComplete, HideGameCallback onHideGame) override;
    void ActivateApp() override;
    std::string AppId() override;

    // ---- scripting ----
    void SetInitialized(bool initialized);
    void SetAppId(std::string appId);
    // The named call ("IsInitialized", "Init", "ActivateApp", "AppId") throws.
    void ThrowFrom(std::string op);
    // Runs the stored init-complete callback, first marking the SDK as
    // initialised or not; on this thread or on a new one (joined).
    void DeliverInitComplete(bool initialized);
    void DeliverInitCompleteFromThread(bool initialized);
    void DeliverHideGame(bool isGameShown);

    // ---- what happened ----
    std::vector<std::string> Calls() const;
    int Count(const std::string& op) const;

private:
    void Record(const std::string& op);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    bool m_initialized = false;
    std::string m_appId = "test-app-id";
    std::string m_throwFrom;
    InitCallback m_onInit;
    HideGameCallback m_onHide;
};

}  // namespace Local
