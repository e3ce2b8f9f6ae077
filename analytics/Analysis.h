#pragma once
// The analytics bootstrap: on its first frame starts every analytics module
// (at present the social SDK's FBWrapper) and then tells the service locator
// that analytics is up. One per run; a second copy destroys its own object.
#include <memory>
#include <vector>

#include "analytics/IAnalysis.h"
#include "analytics/MainThreadRelay.h"
#include "platform/Engine.h"

class Analysis : public Engine::Component {
public:
    Analysis() = default;
    ~Analysis() override;

    static inline Engine::Ref<Analysis> Instance;

    // The modules, in the order they are started.
    std::vector<std::shared_ptr<IAnalysis>> list;

    // Appends FBWrapper and starts every module in list order. A module that
    // fails stops the start: the failure is logged as an error naming the
    // module's place in the list, and IsAnalysisInited stays false.
    void Init();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<MainThreadRelay> m_relay;
};
