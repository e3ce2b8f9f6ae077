#pragma once
// The social SDK as an analytics module: starts the SDK and reports the app
// activation to it. Nothing the SDK does (a failure, a late or repeated
// callback, a callback on another thread) reaches the game: failures are
// logged as warnings, and callbacks run on the main thread through the
// owner's relay, or not at all once the owner has gone.
#include <memory>

#include "analytics/IAnalysis.h"
#include "analytics/MainThreadRelay.h"

class FBWrapper : public IAnalysis, public std::enable_shared_from_this<FBWrapper> {
public:
    explicit FBWrapper(std::shared_ptr<MainThreadRelay> relay) : m_relay(std::move(relay)) {}

    void Init() override;
    // The SDK's init-complete callback (main thread).
    void FB_InitCallback();
    // The SDK covers or uncovers the game: the game neither pauses nor resumes.
    void OnHideGame(bool isGameShown);

private:
    std::shared_ptr<MainThreadRelay> m_relay;
};
