#pragma once
// The adapter of the first ad network, asked first for every ad type. It
// preloads one interstitial and the SkipReward rewarded video at start-up,
// reloads each after it closes, and creates a banner at the bottom of the
// screen on demand (each request replaces the previous banner).
#include <map>
#include <memory>
#include <string>

#include "ads/AdBase.h"
#include "ads/AdSettings.h"
#include "platform/AdsAdMobSdk.h"

class AdMob : public AdBase, public std::enable_shared_from_this<AdMob> {
public:
    explicit AdMob(const AdSettings& settings);

    std::string appid;
    std::string unitid_banner;
    std::string unitid_interstitial;
    std::map<AdPlacement, std::string> rewardUnitIds;
    std::shared_ptr<Engine::AdMobSdk::IBannerView> bannerView;
    std::shared_ptr<Engine::AdMobSdk::IInterstitialAd> interstitial;
    std::map<AdPlacement, std::shared_ptr<Engine::AdMobSdk::IRewardedAd>> rewards;

    ::Advertiser Advertiser() const override { return ::Advertiser::AdMob; }
    void Init() override;
    bool ShowBanner(std::shared_ptr<AdTask> task) override;
    bool ShowInterstitial(std::shared_ptr<AdTask> task) override;
    bool ShowRewardedVideo(std::shared_ptr<AdTask> task) override;
    bool IsRewardedVideoReady(AdPlacement placement) override;
    void OnDestroy() override;

private:
    void InitSdkParams();
    void RequestInterstitial();
    void RequestRewardAd(AdPlacement placement);
    void HandleInterstitialClosed(const std::string& sender, const std::string& args);
    void HandleRewardedClosed(AdPlacement placement);
    void HandleUserEarnedReward(const Engine::AdMobSdk::Reward& reward);

    AdSettings::AdMobIds m_ids;
    std::shared_ptr<Engine::AdMobSdk::ISdk> m_sdk;
};
