/*
 * Logs each SDK call and finishes Init synchronously: the completion callback runs before Init
 * returns.
 */
#include "platform/local/SocialLocal.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Resources.h"

namespace Local {

void SocialLocal::Init(InitCallback onInitComplete, HideGameCallback) {
    // Set before the callback, so a callback that asks IsInitialized gets true.
    m_initialized = true;
    Engine::Log::Info("social SDK (desktop): started for app " + m_appId);
    if (onInitComplete) onInitComplete();
}

void SocialLocal::ActivateApp() {
    ++m_activations;
    Engine::Log::Info("social SDK (desktop): app activated");
}

std::string SocialLocal::LoadAppId() {
    const auto text = Engine::Resources::LoadText("settings");
    if (!text) {
        Engine::Log::Warning("social SDK: the settings resource is missing; no app id");
        return {};
    }
    const auto root = nlohmann::json::parse(*text, nullptr, false);
    // The order matters: each contains and type test guards the lookup after it, because
    // operator[] on a const JSON object must not be given a missing key.
    if (root.is_discarded() || !root.is_object() || !root.contains("social") || !root["social"].is_object() ||
        !root["social"].contains("appId") || !root["social"]["appId"].is_string()) {
        Engine::Log::Warning("social SDK: settings file: \"social.appId\" must be a string");
        return {};
    }
    return root["social"]["appId"].get<std::string>();
}

}  // namespace Local
