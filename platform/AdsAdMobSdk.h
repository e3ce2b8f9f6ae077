#pragma once
// The first ad network's SDK, as far as the game uses it: initialise with the
// application id, and interstitial, rewarded and banner objects created for
// an ad unit id, loaded with an (always empty) request, shown and destroyed.
// Handlers are subscribed, not set: subscribing twice means two calls per
// event, so callers subscribe once per object.
//
// Threads: the SDK may call handlers on any thread. Receivers hand them to
// the main thread themselves.
#include <functional>
#include <memory>
#include <string>

namespace Engine::AdMobSdk {

struct AdRequest {};  // no keywords, targeting or test settings

struct AdSize {
    int Width = 320;
    int Height = 50;
    bool Adaptive = false;
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

struct Reward {
    std::string Type;
    double Amount = 0.0;
};

using SenderArgsHandler = std::function<void(const std::string& sender, const std::string& args)>;
using MessageHandler = std::function<void(const std::string& message)>;
using RewardHandler = std::function<void(const Reward& reward)>;
using PlainHandler = std::function<void()>;

class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;
    virtual void SubscribeClosed(SenderArgsHandler handler) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

class IRewardedAd {
public:
    virtual ~IRewardedAd() = default;
    virtual void SubscribeClosed(PlainHandler handler) = 0;
    virtual void SubscribeUserEarnedReward(RewardHandler handler) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class IBannerView {
public:
    virtual ~IBannerView() = default;
    virtual void SubscribeClosed(PlainHandler handler) = 0;
    virtual void SubscribeFailedToLoad(MessageHandler handler) = 0;
    virtual void SubscribeLoaded(PlainHandler handler) = 0;
    virtual void SubscribeOpening(PlainHandler handler) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual float HeightInPixels() const = 0;
    virtual float WidthInPixels() const = 0;
};

class ISdk {
public:
    virtual ~ISdk() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<IRewardedAd> CreateRewardedAd(const std::string& unitId) = 0;
    virtual std::shared_ptr<IBannerView> CreateBannerView(const std::string& unitId, AdSize size,
                                                          AdPosition position) = 0;
    // The anchored adaptive size for the current orientation at full width.
    virtual AdSize AdaptiveBannerSizeFullWidth() const = 0;
    virtual AdSize StandardBannerSize() const { return AdSize{320, 50, false}; }
};

}  // namespace Engine::AdMobSdk
