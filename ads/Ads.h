#pragma once
// The ads manager: the one place the game asks for adverts. It owns one
// adapter per ad network, keeps each ad type's adapters in priority order
// (AdMob first, VendorAd second), turns each request into an AdTask that
// walks that list, and decides whether an interstitial may play now.
//
// Whatever the networks do, a request's callback runs exactly once, one
// frame after its outcome is fixed:
//  - a network that took a request without showing anything or passing it
//    on is still loading, and is given up on after the timeout of its ad
//    type (real time): the request fails. Once an ad is open (a full-screen
//    ad, or a banner view on screen loading in place) its network's report
//    is awaited however long it takes, so a slow banner fills the view it
//    was given instead of being asked for again and replaced;
//  - a network keeps one banner: a newer banner request it serves replaces
//    the view an older one waits on, and the older request fails;
//  - an adapter that throws counts as a network that cannot serve;
//  - when the manager is destroyed, every pending request fails and its
//    callback runs at the start of the next frame.
//
// The pacing rule needs the level the game is on. The gameplay controller
// installs SetCurrentLevelSource when it starts; until then the level is the
// profile's stored level number.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ads/AdBase.h"
#include "ads/AdTask.h"
#include "ads/AdTypes.h"
#include "platform/Device.h"
#include "platform/Engine.h"

class AdDispatcher;

class Ads : public Engine::Component {
public:
    static inline Engine::Ref<Ads> Instance;

    Ads() = default;
    ~Ads() override;

    // A level number on which no interstitial is offered; the scene may set it.
    int32_t LastRewardVideoLevel = 0;
    // Seconds of real time a network that took a request without showing it
    // or passing it on has to report.
    double BannerTimeout = 30.0;
    double InterstitialTimeout = 120.0;
    double RewardedVideoTimeout = 180.0;

    void ShowBanner(AdCallback callback);
    void ShowInterstitial(AdCallback callback);
    void ShowRewardedVideo(AdCallback callback, AdPlacement placement);
    bool IsRewardedVideoReady(AdPlacement placement);
    bool CanPlayInterstitial() const;
    void PlayedInterstitialAds();
    void InitControl();
    void OnTaskCompleted(const std::shared_ptr<AdTask>& task);
    // Enters the task in the pending list and asks its first network.
    void StartTask(std::shared_ptr<AdTask> task);

    // The level the pacing rule reads. Null restores the default (the
    // profile's LevelNum).
    static void SetCurrentLevelSource(std::function<int()> source);
    // Observers of every request as it starts and of its outcome as its
    // callback runs (the trace writer listens here). Null removes it.
    struct RequestEvent {
        bool Outcome = false;  // false: the request started
        AdType Type = AdType::Banner;
        AdPlacement Placement = AdPlacement::ReviveReward;
        bool IsReqSucc = false;
        bool IsRewarded = false;
    };
    static void SetRequestObserver(std::function<void(const RequestEvent&)> observer);
    static int CurrentLevel();

    size_t PendingTaskCount() const { return m_tasks.size(); }
    // The initialised adapters, in creation order, and the list of one type.
    const std::vector<std::shared_ptr<AdBase>>& Adapters() const { return m_ads; }
    std::shared_ptr<const AdBaseList> ListOf(AdType type) const;

    void LoadFields(Engine::Fields& fields) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    friend class AdTask;
    void Init();
    void Sort();
    void ScheduleRequest(std::shared_ptr<AdTask> task);
    void ScheduleCallback(std::shared_ptr<AdTask> task);
    Engine::Routine ReqNextAdCo(std::shared_ptr<AdTask> task);
    Engine::Routine CallbackCo(std::shared_ptr<AdTask> task);
    double TimeoutOf(AdType type) const;
    void EndReplacedBanners(const AdTask& current, const AdBase& ad);

    std::shared_ptr<AdDispatcher> m_dispatcher;
    std::vector<std::shared_ptr<AdBase>> m_ads;
    std::shared_ptr<AdBaseList> m_bannerAds = std::make_shared<AdBaseList>();
    std::shared_ptr<AdBaseList> m_interstitialAds = std::make_shared<AdBaseList>();
    std::shared_ptr<AdBaseList> m_rewardedVideoAds = std::make_shared<AdBaseList>();
    std::vector<std::shared_ptr<AdTask>> m_tasks;
    Engine::LocalTime m_lastInterstitialTime;
    int32_t m_lastInterstitialLevel = -100;
    bool m_isLive = false;  // this copy is the published manager
};
