#pragma once
// Scriptable fake of the first ad network's SDK for tests: records every
// call, keeps every object it made, and lets a test deliver any event to the
// latest object of a format, now, at a later frame or from another thread.
#include <memory>
#include <string>
#include <vector>

#include "platform/AdsAdMobSdk.h"
#include "platform/local/FakeAdEvents.h"

namespace Local {

class FakeAdMobSdk final : public Engine::AdMobSdk::ISdk, public FakeAdCallLog {
public:
    struct Interstitial;
    struct Rewarded;
    struct Banner;

    // Loads complete at once (full-screen adverts become loaded in Load).
    bool FillOnLoad = false;

    std::vector<std::shared_ptr<Interstitial>> Interstitials;
    std::vector<std::shared_ptr<Rewarded>> RewardedAds;
    std::vector<std::shared_ptr<Banner>> Banners;

    // Delivers an event to the latest object of the format (for rewarded
    // adverts, the one shown last, else the latest made). False when the
    // format has no such event in this SDK or no object exists yet.
    bool Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when = FakeAdWhen::Now());

    void Initialize(const std::string& appId) override;
    std::shared_ptr<Engine::AdMobSdk::IInterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<Engine::AdMobSdk::IRewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::shared_ptr<Engine::AdMobSdk::IBannerView> CreateBannerView(const std::string& unitId,
                                                                    Engine::AdMobSdk::AdSize size,
                                                                    Engine::AdMobSdk::AdPosition position) override;
    Engine::AdMobSdk::AdSize AdaptiveBannerSizeFullWidth() const override;

    struct Interstitial final : Engine::AdMobSdk::IInterstitialAd {
        FakeAdMobSdk* Sdk = nullptr;
        std::string Name, UnitId;
        bool Loaded = false, Destroyed = false;
        std::vector<Engine::AdMobSdk::SenderArgsHandler> ClosedHandlers;
        void SubscribeClosed(Engine::AdMobSdk::SenderArgsHandler handler) override;
        void Load(const Engine::AdMobSdk::AdRequest&) override;
        bool IsLoaded() const override { return Loaded; }
        void Show() override;
        void Destroy() override;
    };
    struct Rewarded final : Engine::AdMobSdk::IRewardedAd {
        FakeAdMobSdk* Sdk = nullptr;
        std::string Name, UnitId;
        bool Loaded = false;
        std::vector<Engine::AdMobSdk::PlainHandler> ClosedHandlers;
        std::vector<Engine::AdMobSdk::RewardHandler> RewardHandlers;
        void SubscribeClosed(Engine::AdMobSdk::PlainHandler handler) override;
        void SubscribeUserEarnedReward(Engine::AdMobSdk::RewardHandler handler) override;
        void Load(const Engine::AdMobSdk::AdRequest&) override;
        bool IsLoaded() const override { return Loaded; }
        void Show() override;
    };
    struct Banner final : Engine::AdMobSdk::IBannerView {
        FakeAdMobSdk* Sdk = nullptr;
        std::string Name, UnitId;
        Engine::AdMobSdk::AdSize Size;
        bool Destroyed = false;
        std::vector<Engine::AdMobSdk::PlainHandler> Closed, Loaded, Opening;
        std::vector<Engine::AdMobSdk::MessageHandler> Failed;
        void SubscribeClosed(Engine::AdMobSdk::PlainHandler h) override { Closed.push_back(std::move(h)); }
        void SubscribeFailedToLoad(Engine::AdMobSdk::MessageHandler h) override { Failed.push_back(std::move(h)); }
        void SubscribeLoaded(Engine::AdMobSdk::PlainHandler h) override { Loaded.push_back(std::move(h)); }
        void SubscribeOpening(Engine::AdMobSdk::PlainHandler h) override { Opening.push_back(std::move(h)); }
        void Load(const Engine::AdMobSdk::AdRequest&) override;
        void Show() override;
        void Destroy() override;
        float HeightInPixels() const override { return static_cast<float>(Size.Height) * 3.0f; }
        float WidthInPixels() const override { return static_cast<float>(Size.Width) * 3.0f; }
    };

private:
    friend struct Interstitial;
    friend struct Rewarded;
    friend struct Banner;
    std::shared_ptr<Rewarded> m_lastShownRewarded;
};

}  // namespace Local
