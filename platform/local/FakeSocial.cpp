/*
 * Stands in for a social SDK by logging the name of each service call and holding on to the
 * callbacks passed to Init. Service calls start with Record, which may throw before they read or
 * change anything else. The Deliver methods later run the stored callbacks on demand. One mutex
 * guards all the state and is released before a callback runs.
 */
#include "platform/local/FakeSocial.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace Local {

void FakeSocial::Record(const std::string& op) {
    std::string throwFrom;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(op);
        throwFrom = m_throwFrom;
    }
    // The call is logged before it throws, so Count includes failed calls. The setting stays in
    // force until ThrowFrom is given another name.
    if (throwFrom == op) throw std::runtime_error("fake social SDK: " + op + " failed");
}

bool FakeSocial::IsInitialized() {
    Record("IsInitialized");
    std::lock_guard lock(m_mutex);
    return m_initialized;
}

void FakeSocial::Init(InitCallback onInitComplete, HideGameCallback onHideGame) {
    Record("Init");
    // Reached only if Record did not throw: a failing Init leaves the earlier callbacks in place.
    std::lock_guard lock(m_mutex);
    m_onInit = std::move(onInitComplete);
    m_onHide = std::move(onHideGame);
}

void FakeSocial::ActivateApp() { Record("ActivateApp"); }

std::string FakeSocial::AppId() {
    Record("AppId");
    std::lock_guard lock(m_mutex);
    return m_appId;
}

void FakeSocial::SetInitialized(bool initialized) {
    std::lock_guard lock(m_mutex);
    m_initialized = initialized;
}

void FakeSocial::SetAppId(std::string appId) {
    std::lock_guard lock(m_mutex);
    m_appId = std::move(appId);
}

void FakeSocial::ThrowFrom(std::string op) {
    std::lock_guard lock(m_mutex);
    m_throwFrom = std::move(op);
}

void FakeSocial::DeliverInitComplete(bool initialized) {
    InitCallback callback;
    {
        std::lock_guard lock(m_mutex);
        m_initialized = initialized;
        // Copied so that it runs unlocked: a callback that asks IsInitialized takes m_mutex again,
        // and already sees the new flag.
        callback = m_onInit;
    }
    if (callback) callback();
}

void FakeSocial::DeliverInitCompleteFromThread(bool initialized) {
    std::thread([this, initialized] { DeliverInitComplete(initialized); }).join();
}

void FakeSocial::DeliverHideGame(bool isGameShown) {
    HideGameCallback callback;
    {
        std::lock_guard lock(m_mutex);
        callback = m_onHide;
    }
    if (callback) callback(isGameShown);
}

std::vector<std::string> FakeSocial::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int FakeSocial::Count(const std::string& op) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), op));
}

}  // namespace Local
