#pragma once
// The adapter of the audience ad network: interstitials and rewarded videos
// preloaded and reloaded after use; no banner of its own (banner tasks pass
// on). The ads manager keeps it out of mediation: it is made and dropped at
// start-up, so in the game it never serves an advert.
#include <map>
#include <memory>
#include <string>

#include "ads/AdBase.h"
#include "ads/AdSettings.h"
#include "platform/AdsAudienceSdk.h"
#include "platform/Engine.h"

class FBAd : public AdBase, public std::enable_shared_from_this<FBAd> {
public:
    // host: the scene object the SDK's objects are registered with.
    FBAd(const AdSettings& settings, Engine::ObjectRef host);

    std::string id_banner;
    std::string id_interstitial;
    std::map<AdPlacement, std::string> rewardIds;
    std::shared_ptr<Engine::AudienceSdk::IBannerView> bannerAdView;
    std::shared_ptr<Engine::AudienceSdk::IInterstitialAd> interstitialAd;
    std::map<AdPlacement, std::shared_ptr<Engine::AudienceSdk::IRewardedVideoAd>> rewards;
    std::map<AdPlacement, bool> IsVideoLoadDict;
    bool isInterstitialLoaded = false;

    ::Advertiser Advertiser() const override { return ::Advertiser::FBAd; }
    void Init() override;
    bool ShowBanner(std::shared_ptr<AdTask> task) override;
    bool ShowInterstitial(std::shared_ptr<AdTask> task) override;
    bool ShowRewardedVideo(std::shared_ptr<AdTask> task) override;
    bool IsRewardedVideoReady(AdPlacement placement) override;
    void OnDestroy() override;
    void HideBanner();

private:
    void InitSdkParams();
    void InitInterstitial();
    void LoadInterstitial();
    void InitRewardAdVideoAll();
    std::shared_ptr<Engine::AudienceSdk::IRewardedVideoAd> InitRewardedVideoOne(AdPlacement adsPos,
                                                                                std::string rewardedvideo_placement_id);

    AdSettings::AudienceIds m_ids;
    Engine::ObjectRef m_host;
    std::shared_ptr<Engine::AudienceSdk::ISdk> m_sdk;
};
