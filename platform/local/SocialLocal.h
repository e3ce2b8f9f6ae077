#pragma once
// The desktop's social SDK: there is no network, so starting and activating
// the app are written to the log. Init completes at once, with the app id of
// the "social.appId" setting given at construction.
#include <string>

#include "platform/Social.h"

namespace Local {

class SocialLocal final : public Engine::ISocialService {
public:
    explicit SocialLocal(std::string appId) : m_appId(std::move(appId)) {}

    bool IsInitialized() override { return m_initialized; }
    void Init(InitCallback onInitComplete, HideGameCallback onHideGame) override;
    void ActivateApp() override;
    std::string AppId() override { return m_appId; }

    int Activations() const { return m_activations; }

    // Reads "social.appId" from the settings resource; empty, with a warning
    // naming what is wrong, when it cannot.
    static std::string LoadAppId();

private:
    std::string m_appId;
    bool m_initialized = false;
    int m_activations = 0;
};

}  // namespace Local
