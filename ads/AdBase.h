#pragma once
// The base of every ad network adapter. A show operation first records the
// task as the adapter's current task of that ad type, then either starts
// showing (returns true and reports on the recorded task later) or passes
// the task on with ReqNextAd (returns false). The base serves nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdTask.h"
#include "ads/AdTypes.h"

class AdDispatcher;

class AdBase {
public:
    virtual ~AdBase() = default;

    // Index in the manager's list of that ad type; -1 while in none.
    int32_t BannerOrder = -1;
    int32_t InterstitialOrder = -1;
    int32_t RewardedVideoOrder = -1;

    virtual ::Advertiser Advertiser() const = 0;
    virtual void Init() = 0;
    virtual bool ShowBanner(std::shared_ptr<AdTask> task);
    virtual bool ShowInterstitial(std::shared_ptr<AdTask> task);
    virtual bool ShowRewardedVideo(std::shared_ptr<AdTask> task);
    virtual bool IsRewardedVideoReady(AdPlacement placement);
    virtual void OnDestroy() {}

    // The manager hands each adapter the door to the main thread before Init.
    void SetDispatcher(std::shared_ptr<AdDispatcher> dispatcher) { m_dispatcher = std::move(dispatcher); }

protected:
    // Runs an SDK event handler on the main thread (see AdDispatcher).
    static void Dispatch(const std::shared_ptr<AdDispatcher>& dispatcher, const std::string& source,
                         std::function<void()> handler);

    std::shared_ptr<AdTask> m_bannerTask;
    std::shared_ptr<AdTask> m_interstitialTask;
    std::shared_ptr<AdTask> m_rewardedTask;
    std::shared_ptr<AdDispatcher> m_dispatcher;
};
