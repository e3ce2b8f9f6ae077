#pragma once
// The adapter of the engine maker's ad network, asked second for every ad
// type. It registers itself once as the SDK's listener and learns the end of
// every advert from one finished report naming the placement and the result.
#include <map>
#include <memory>
#include <string>

#include "ads/AdBase.h"
#include "ads/AdSettings.h"
#include "platform/AdsVendorSdk.h"

class VendorAd : public AdBase, public Engine::VendorSdk::IListener, public std::enable_shared_from_this<VendorAd> {
public:
    explicit VendorAd(const AdSettings& settings);

    std::string gameId;
    std::string placementId_banner;
    std::string placementId_video;
    std::map<AdPlacement, std::string> rewardIds;

    ::Advertiser Advertiser() const override { return ::Advertiser::VendorAd; }
    void Init() override;
    bool ShowBanner(std::shared_ptr<AdTask> task) override;
    bool ShowInterstitial(std::shared_ptr<AdTask> task) override;
    bool ShowRewardedVideo(std::shared_ptr<AdTask> task) override;
    bool IsRewardedVideoReady(AdPlacement placement) override;

    // The SDK's listener calls; any thread.
    void OnAdsReady(const std::string& placementId) override;
    void OnAdsDidError(const std::string& message) override;
    void OnAdsDidStart(const std::string& placementId) override;
    void OnAdsDidFinish(const std::string& placementId, Engine::VendorSdk::ShowResult result) override;

    std::string GetPlacementId(AdPlacement placement) const;
    bool IsRewardPlacementId(const std::string& placementId) const;

private:
    void InitSdkParams();
    void HandleFinished(const std::string& placementId, Engine::VendorSdk::ShowResult result);

    AdSettings::VendorIds m_ids;
    std::shared_ptr<Engine::VendorSdk::ISdk> m_sdk;
};
