/*
 * Starts the social SDK and reports the app as active, at once if the SDK is already up, otherwise
 * from its init callback. SDK callbacks are posted through the relay before they touch this
 * object. Exceptions become warnings here, so Analysis::Init goes on as if the module had started.
 */
#include "analytics/FBWrapper.h"

#include <exception>
#include <string>

#include "platform/Log.h"
#include "platform/Social.h"

namespace {

void Warn(const std::string& what, const char* reason) {
    Engine::Log::Warning("social SDK: " + what + " failed: " + reason);
}

}  // namespace

void FBWrapper::Init() {
    try {
        auto& sdk = Engine::Social::Service();
        if (sdk.IsInitialized()) {
            sdk.ActivateApp();
            return;
        }
        std::weak_ptr<FBWrapper> self = weak_from_this();
        // Both pointers are weak because the SDK may hold the callbacks for long: a callback that
        // comes after teardown finds nothing to lock and does nothing.
        std::weak_ptr<MainThreadRelay> relay = m_relay;
        sdk.Init(
            [self, relay] {
                if (auto r = relay.lock())
                    r->Post([self] {
                        if (auto s = self.lock()) s->FB_InitCallback();
                    });
            },
            [self, relay](bool isGameShown) {
                if (auto r = relay.lock())
                    r->Post([self, isGameShown] {
                        if (auto s = self.lock()) s->OnHideGame(isGameShown);
                    });
            });
    } catch (const std::exception& e) {
        Warn("start", e.what());
    } catch (...) {
        Warn("start", "unknown error");
    }
}

void FBWrapper::FB_InitCallback() {
    try {
        auto& sdk = Engine::Social::Service();
        // The callback also arrives when starting failed, so the state is checked again before
        // activation.
        if (sdk.IsInitialized()) {
            sdk.ActivateApp();
            Engine::Log::Info("Facebook analytics: https://www.facebook.com/analytics/" + sdk.AppId());
        } else {
            Engine::Log::Info("Failed to Initialize the Facebook SDK");
        }
    } catch (const std::exception& e) {
        Warn("app activation", e.what());
    } catch (...) {
        Warn("app activation", "unknown error");
    }
}

void FBWrapper::OnHideGame(bool) {}
