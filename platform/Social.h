#pragma once
// The social network SDK: initialisation and the app-activation event. Which
// SDK is used is chosen once where the scene is assembled (Install); until
// then a null SDK that never becomes initialised.
//
// Threading: calls are made on the main thread. The SDK may run its
// init-complete and hide-game callbacks on any thread; the caller hands them
// to the main thread (World::Post) before they touch game state.
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Engine {

class ISocialService {
public:
    using InitCallback = std::function<void()>;
    using HideGameCallback = std::function<void(bool isGameShown)>;

    virtual ~ISocialService() = default;
    virtual bool IsInitialized() = 0;
    virtual void Init(InitCallback onInitComplete, HideGameCallback onHideGame) = 0;
    virtual void ActivateApp() = 0;
    virtual std::string AppId() = 0;
};

// Never initialises; Init calls nothing back.
class NullSocialService final : public ISocialService {
public:
    bool IsInitialized() override { return false; }
    void Init(InitCallback, HideGameCallback) override {}
    void ActivateApp() override {}
    std::string AppId() override { return {}; }
};

class Social {
public:
    // nullptr restores the null SDK. Called at assembly and between tests.
    static void Install(std::shared_ptr<ISocialService> service) {
        Slot() = service ? std::move(service) : std::make_shared<NullSocialService>();
    }
    static ISocialService& Service() { return *Slot(); }

private:
    static std::shared_ptr<ISocialService>& Slot() {
        static std::shared_ptr<ISocialService> service = std::make_shared<NullSocialService>();
        return service;
    }
};

}  // namespace Engine
