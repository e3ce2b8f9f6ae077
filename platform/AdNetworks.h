#pragma once
// Where the game finds its ad network SDKs. The scene's assembler installs
// one implementation of each once, before the ads manager starts: the real
// SDKs on a device, the house-ad stand-ins on the desktop, the scriptable
// fakes in tests. Until then each slot holds a null SDK that never fills:
// its banners fail to load at once, its full-screen adverts never load and
// the third network says it is unsupported, so every request fails cleanly.
#include <memory>
#include <string>
#include <utility>

#include "platform/AdsAdMobSdk.h"
#include "platform/AdsAudienceSdk.h"
#include "platform/AdsVendorSdk.h"

namespace Engine {

namespace NullAds {

class AdMobInterstitial final : public AdMobSdk::IInterstitialAd {
public:
    void SubscribeClosed(AdMobSdk::SenderArgsHandler) override {}
    void Load(const AdMobSdk::AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
};

class AdMobRewarded final : public AdMobSdk::IRewardedAd {
public:
    void SubscribeClosed(AdMobSdk::PlainHandler) override {}
    void SubscribeUserEarnedReward(AdMobSdk::RewardHandler) override {}
    void Load(const AdMobSdk::AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
};

class AdMobBanner final : public AdMobSdk::IBannerView {
public:
    void SubscribeClosed(AdMobSdk::PlainHandler) override {}
    void SubscribeFailedToLoad(AdMobSdk::MessageHandler h) override { m_failed = std::move(h); }
    void SubscribeLoaded(AdMobSdk::PlainHandler) override {}
    void SubscribeOpening(AdMobSdk::PlainHandler) override {}
    void Load(const AdMobSdk::AdRequest&) override {
        if (m_failed) m_failed("no ad network installed");
    }
    void Show() override {}
    void Destroy() override {}
    float HeightInPixels() const override { return 0; }
    float WidthInPixels() const override { return 0; }

private:
    AdMobSdk::MessageHandler m_failed;
};

class AdMob final : public AdMobSdk::ISdk {
public:
    void Initialize(const std::string&) override {}
    std::shared_ptr<AdMobSdk::IInterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<AdMobInterstitial>();
    }
    std::shared_ptr<AdMobSdk::IRewardedAd> CreateRewardedAd(const std::string&) override {
        return std::make_shared<AdMobRewarded>();
    }
    std::shared_ptr<AdMobSdk::IBannerView> CreateBannerView(const std::string&, AdMobSdk::AdSize,
                                                            AdMobSdk::AdPosition) override {
        return std::make_shared<AdMobBanner>();
    }
    AdMobSdk::AdSize AdaptiveBannerSizeFullWidth() const override { return AdMobSdk::AdSize{320, 50, true}; }
};

class AudienceInterstitial final : public AudienceSdk::IInterstitialAd {
public:
    void SetHandlers(AudienceSdk::InterstitialHandlers) override {}
    void Load() override {}
    void Show() override {}
    void Release() override {}
};

class AudienceRewarded final : public AudienceSdk::IRewardedVideoAd {
public:
    void SetHandlers(AudienceSdk::RewardedVideoHandlers) override {}
    void Load() override {}
    void Show() override {}
    void Release() override {}
};

class Audience final : public AudienceSdk::ISdk {
public:
    std::shared_ptr<AudienceSdk::IInterstitialAd> CreateInterstitial(const std::string&, ObjectRef) override {
        return std::make_shared<AudienceInterstitial>();
    }
    std::shared_ptr<AudienceSdk::IRewardedVideoAd> CreateRewardedVideo(const std::string&, ObjectRef) override {
        return std::make_shared<AudienceRewarded>();
    }
};

class Vendor final : public VendorSdk::ISdk {
public:
    bool IsSupported() const override { return false; }
    void Initialize(const std::string&, bool) override {}
    void AddListener(std::weak_ptr<VendorSdk::IListener>) override {}
    void Load(const std::string&) override {}
    bool IsReady(const std::string&) const override { return false; }
    void Show(const std::string&, const VendorSdk::ShowOptions&) override {}
    bool IsInitialized() const override { return false; }
    void SetBannerPosition(VendorSdk::BannerPosition) override {}
    void ShowBanner(const std::string&) override {}
};

}  // namespace NullAds

class AdNetworks {
public:
    // Any argument left null keeps (or restores) the null SDK of that slot.
    static void Install(std::shared_ptr<AdMobSdk::ISdk> adMob, std::shared_ptr<AudienceSdk::ISdk> audience,
                        std::shared_ptr<VendorSdk::ISdk> vendor) {
        S().AdMob = adMob ? std::move(adMob) : std::make_shared<NullAds::AdMob>();
        S().Audience = audience ? std::move(audience) : std::make_shared<NullAds::Audience>();
        S().Vendor = vendor ? std::move(vendor) : std::make_shared<NullAds::Vendor>();
    }
    static void Reset() { Install(nullptr, nullptr, nullptr); }

    // Adapters take a shared reference at their start-up and keep it, so a
    // later Install never pulls an SDK from under a live adapter.
    static std::shared_ptr<AdMobSdk::ISdk> AdMob() { return S().AdMob; }
    static std::shared_ptr<AudienceSdk::ISdk> Audience() { return S().Audience; }
    static std::shared_ptr<VendorSdk::ISdk> Vendor() { return S().Vendor; }

private:
    struct Slots {
        std::shared_ptr<AdMobSdk::ISdk> AdMob = std::make_shared<NullAds::AdMob>();
        std::shared_ptr<AudienceSdk::ISdk> Audience = std::make_shared<NullAds::Audience>();
        std::shared_ptr<VendorSdk::ISdk> Vendor = std::make_shared<NullAds::Vendor>();
    };
    static Slots& S() {
        static Slots s;
        return s;
    }
};

}  // namespace Engine
