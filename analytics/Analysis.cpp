/*
 * Publishes one instance in Awake and starts the modules in Start, raising the service locator's
 * flag only after the whole list has run without an exception. The relay made in Awake is shared
 * with the modules and detached at teardown, as they may outlive this component.
 */
#include "analytics/Analysis.h"

#include <exception>
#include <string>

#include "analytics/FBWrapper.h"
#include "player/Game.h"

Analysis::~Analysis() {
    // Repeats the detach in OnDestroy, covering a component that is destructed without that call.
    if (m_relay) m_relay->Detach();
}

void Analysis::Awake() {
    if (Instance && Instance.Get() != this) {
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    Instance = RefTo<Analysis>();
    m_relay = std::make_shared<MainThreadRelay>(GetWorld());
}

void Analysis::Start() {
    if (Instance.Get() != this) return;
    Init();
}

void Analysis::OnDestroy() {
    if (m_relay) m_relay->Detach();
    if (Instance.Get() == this) Instance = {};
}

void Analysis::Init() {
    // Init is public and may be called before Awake has made the relay.
    if (!m_relay) m_relay = std::make_shared<MainThreadRelay>(GetWorld());
    list.push_back(std::make_shared<FBWrapper>(m_relay));
    for (size_t i = 0; i < list.size(); ++i) {
        // A module's failure must not escape into the engine's frame; it
        // leaves analytics marked as not started, which is what callers see.
        try {
            if (list[i]) list[i]->Init();
        } catch (const std::exception& e) {
            Engine::Log::Error("analytics: module " + std::to_string(i) + " failed to start: " + e.what());
            return;
        } catch (...) {
            Engine::Log::Error("analytics: module " + std::to_string(i) + " failed to start: unknown error");
            return;
        }
    }
    GGame::Game::SetIsAnalysisInited(true);
}
