#pragma once
// The audience ad network's SDK, as far as the game uses it: interstitial and
// rewarded-video objects created for a placement id and a host scene object,
// given one set of handlers, loaded, shown and released.
//
// Threads: the SDK may call handlers on any thread. Receivers hand them to
// the main thread themselves.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Handle.h"

namespace Engine::AudienceSdk {

struct InterstitialHandlers {
    std::function<void()> Loaded;
    std::function<void(const std::string& error)> Failed;
    std::function<void()> ImpressionLogged;
    std::function<void()> Clicked;
    std::function<void()> Closed;
};

struct RewardedVideoHandlers {
    std::function<void()> Loaded;
    std::function<void(const std::string& error)> Failed;
    std::function<void()> ImpressionLogged;
    std::function<void()> Clicked;
    std::function<void()> Complete;
    std::function<void()> Succeeded;
    std::function<void()> Closed;
};

class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;
    virtual void SetHandlers(InterstitialHandlers handlers) = 0;
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Release() = 0;
};

class IRewardedVideoAd {
public:
    virtual ~IRewardedVideoAd() = default;
    virtual void SetHandlers(RewardedVideoHandlers handlers) = 0;
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Release() = 0;
};

class IBannerView {
public:
    virtual ~IBannerView() = default;
    virtual void Release() = 0;
};

class ISdk {
public:
    virtual ~ISdk() = default;
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& placementId, ObjectRef host) = 0;
    virtual std::shared_ptr<IRewardedVideoAd> CreateRewardedVideo(const std::string& placementId, ObjectRef host) = 0;
};

}  // namespace Engine::AudienceSdk
