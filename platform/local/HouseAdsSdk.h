/*
 * Declares three adapters, each putting one engine ad interface in front of a HouseAds held by
 * shared pointer. The first two hold no other state: they act as factories, and callers work with
 * the ad objects they hand back. The third hands out no ad objects: callers name a placement id in
 * each call, so it keeps readiness and listeners itself.
 */
#pragma once
// The three ad SDKs on the desktop, all served by one HouseAds stand-in. The
// assembler installs them with Engine::AdNetworks::Install; the placement
// names the third network uses are handed in from the settings.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/AdsAdMobSdk.h"
#include "platform/AdsAudienceSdk.h"
#include "platform/AdsVendorSdk.h"
#include "platform/local/HouseAds.h"

namespace Local {

class HouseAdsAdMob final : public Engine::AdMobSdk::ISdk {
public:
    explicit HouseAdsAdMob(std::shared_ptr<HouseAds> house) : m_house(std::move(house)) {}
    void Initialize(const std::string& appId) override;
    std::shared_ptr<Engine::AdMobSdk::IInterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<Engine::AdMobSdk::IRewardedAd> CreateRewardedAd(const std::string& unitId) override;
    std::shared_ptr<Engine::AdMobSdk::IBannerView> CreateBannerView(const std::string& unitId,
                                                                    Engine::AdMobSdk::AdSize size,
                                                                    Engine::AdMobSdk::AdPosition position) override;
    Engine::AdMobSdk::AdSize AdaptiveBannerSizeFullWidth() const override;

private:
    std::shared_ptr<HouseAds> m_house;
};

class HouseAdsAudience final : public Engine::AudienceSdk::ISdk {
public:
    explicit HouseAdsAudience(std::shared_ptr<HouseAds> house) : m_house(std::move(house)) {}
    std::shared_ptr<Engine::AudienceSdk::IInterstitialAd> CreateInterstitial(const std::string& placementId,
                                                                             Engine::ObjectRef host) override;
    std::shared_ptr<Engine::AudienceSdk::IRewardedVideoAd> CreateRewardedVideo(const std::string& placementId,
                                                                               Engine::ObjectRef host) override;

private:
    std::shared_ptr<HouseAds> m_house;
};

// Inherits enable_shared_from_this, so an instance must already be owned by a shared_ptr before
// shared_from_this is called on it; calling it from the constructor would throw.
class HouseAdsVendor final : public Engine::VendorSdk::ISdk, public std::enable_shared_from_this<HouseAdsVendor> {
public:
    // Both ids are plain strings, so swapping them still compiles; the banner id comes first.
    HouseAdsVendor(std::shared_ptr<HouseAds> house, std::string bannerId, std::string videoId)
        : m_house(std::move(house)), m_bannerId(std::move(bannerId)), m_videoId(std::move(videoId)) {}
    bool IsSupported() const override { return true; }
    void Initialize(const std::string& gameId, bool testMode) override;
    void AddListener(std::weak_ptr<Engine::VendorSdk::IListener> listener) override;
    void Load(const std::string& placementId) override;
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId, const Engine::VendorSdk::ShowOptions& options) override;
    bool IsInitialized() const override { return m_initialized; }
    // The position is dropped, so calling this before or after ShowBanner makes no difference.
    void SetBannerPosition(Engine::VendorSdk::BannerPosition) override {}
    void ShowBanner(const std::string& placementId) override;

private:
    void Finish(const std::string& placementId, Engine::VendorSdk::ShowResult result);

    std::shared_ptr<HouseAds> m_house;
    std::string m_bannerId, m_videoId;
    bool m_initialized = false;
    // Readiness by placement id. IsReady is const, so it has to look ids up with find or count;
    // operator[] would insert and does not compile there.
    std::map<std::string, bool> m_ready;
    // Weak pointers, so registering does not keep a listener alive; lock each one and test the
    // result before calling it.
    std::vector<std::weak_ptr<Engine::VendorSdk::IListener>> m_listeners;
};

}  // namespace Local
