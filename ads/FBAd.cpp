/*
 * Wraps the audience SDK's ad objects and turns their events into reports on the task last given
 * to a Show method. Init reads the ids, then creates and loads the interstitial and one video per
 * configured placement. Events pass through Dispatch, and those that touch the adapter hold it
 * weakly. A Loaded event sets a flag that the next show uses up; without the flag the task goes on
 * to the next network. A shared_ptr must own the object before Init, because the handlers rely on
 * weak_from_this.
 */
#include "ads/FBAd.h"

#include "platform/AdNetworks.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace Sdk = Engine::AudienceSdk;

FBAd::FBAd(const AdSettings& settings, Engine::ObjectRef host)
    : m_ids(settings.Audience), m_host(host), m_sdk(Engine::AdNetworks::Audience()) {}

void FBAd::InitSdkParams() {
    id_banner = m_ids.BannerPlacementId;
    id_interstitial = m_ids.InterstitialPlacementId;
    rewardIds.clear();
    // On other platforms rewardIds stays empty, so no video is created and every rewarded request
    // is passed on.
    if (Engine::Device::Platform() == Engine::RuntimePlatform::Android)
        for (auto p : {AdPlacement::SkipReward, AdPlacement::Parking, AdPlacement::CoinReward}) {
            auto it = m_ids.RewardedPlacementIds.find(p);
            if (it != m_ids.RewardedPlacementIds.end()) rewardIds[p] = it->second;
        }
}

void FBAd::Init() {
    InitSdkParams();
    InitInterstitial();
    LoadInterstitial();
    InitRewardAdVideoAll();
}

void FBAd::InitInterstitial() {
    interstitialAd = m_sdk->CreateInterstitial(id_interstitial, m_host);
    std::weak_ptr<FBAd> self = weak_from_this();
    auto d = m_dispatcher;
    // Builds a handler in two layers: the SDK calls the outer one, which only hands the inner one
    // to Dispatch. The adapter is locked inside the inner one, so an event still waiting when the
    // adapter dies does nothing. The dispatcher is copied here, so m_dispatcher must be set before
    // Init.
    auto on = [self, d](std::function<void(FBAd&)> fn) {
        return [self, d, fn] {
            Dispatch(d, "FBAd", [self, fn] {
                if (auto me = self.lock()) fn(*me);
            });
        };
    };
    Sdk::InterstitialHandlers h;
    h.Loaded = on([](FBAd& me) {
        Engine::Log::Info("Interstitial ad loaded.");
        me.isInterstitialLoaded = true;
    });
    h.Failed = [d](const std::string& error) {
        Dispatch(d, "FBAd", [error] { Engine::Log::Info("Interstitial ad failed to load with error: " + error); });
    };
    h.ImpressionLogged = on([](FBAd&) { Engine::Log::Info("Interstitial ad logged impression."); });
    h.Clicked = on([](FBAd&) { Engine::Log::Info("Interstitial ad clicked."); });
    // Closing is what completes an interstitial request. The reload follows because the show used
    // up the loaded ad.
    h.Closed = on([](FBAd& me) {
        Engine::Log::Info("Interstitial ad closed.");
        if (me.m_interstitialTask) me.m_interstitialTask->OnAdCompletedSuccess();
        me.LoadInterstitial();
    });
    interstitialAd->SetHandlers(std::move(h));
}

void FBAd::LoadInterstitial() {
    if (interstitialAd) interstitialAd->Load();
}

void FBAd::InitRewardAdVideoAll() {
    for (auto p : {AdPlacement::SkipReward, AdPlacement::Parking, AdPlacement::CoinReward}) {
        auto it = rewardIds.find(p);
        if (it != rewardIds.end()) rewards[p] = InitRewardedVideoOne(p, it->second);
    }
}

std::shared_ptr<Sdk::IRewardedVideoAd> FBAd::InitRewardedVideoOne(AdPlacement adsPos,
                                                                  std::string rewardedvideo_placement_id) {
    auto video = m_sdk->CreateRewardedVideo(rewardedvideo_placement_id, m_host);
    std::weak_ptr<FBAd> self = weak_from_this();
    // The video keeps these handlers, so a shared_ptr to it inside one of them would form a cycle
    // and it would never be freed.
    std::weak_ptr<Sdk::IRewardedVideoAd> weakVideo = video;
    auto d = m_dispatcher;
    auto on = [self, d](std::function<void(FBAd&)> fn) {
        return [self, d, fn] {
            Dispatch(d, "FBAd", [self, fn] {
                if (auto me = self.lock()) fn(*me);
            });
        };
    };
    Sdk::RewardedVideoHandlers h;
    h.Loaded = on([adsPos](FBAd& me) {
        Engine::Log::Info("RewardedVideo ad loaded.");
        me.IsVideoLoadDict[adsPos] = true;
    });
    h.Failed = [d](const std::string& error) {
        Dispatch(d, "FBAd", [error] { Engine::Log::Info("RewardedVideo ad failed to load with error: " + error); });
    };
    h.ImpressionLogged = on([](FBAd&) { Engine::Log::Info("RewardedVideo ad logged impression."); });
    h.Clicked = on([](FBAd&) { Engine::Log::Info("RewardedVideo ad clicked."); });
    h.Complete = on([](FBAd& me) {
        if (me.m_rewardedTask) me.m_rewardedTask->OnAdCompletedSuccess(true);
        Engine::Log::Info("RewardedVideo ad complete.");
    });
    h.Succeeded = on([](FBAd& me) {
        if (me.m_rewardedTask) me.m_rewardedTask->OnAdCompletedSuccess(true);
        Engine::Log::Info("RewardedVideo ad Succeed.");
    });
    // Closing by itself reports no reward. The reload prepares this placement for its next
    // request.
    h.Closed = on([weakVideo](FBAd& me) {
        if (me.m_rewardedTask) me.m_rewardedTask->OnAdCompletedSuccess(false);
        Engine::Log::Info("RewardedVideo ad closed.");
        if (auto v = weakVideo.lock()) v->Load();
    });
    video->SetHandlers(std::move(h));
    video->Load();
    return video;
}

bool FBAd::ShowBanner(std::shared_ptr<AdTask> task) {
    m_bannerTask = task;
    if (task) task->ReqNextAd();
    return true;
}

bool FBAd::ShowInterstitial(std::shared_ptr<AdTask> task) {
    // Stored before Show, since the Closed handler reports on whatever task is held here.
    m_interstitialTask = task;
    if (isInterstitialLoaded && interstitialAd) {
        interstitialAd->Show();
        // One load pays for one show: until Loaded sets the flag again, requests take the path
        // below, which asks for a load and passes the task on.
        isInterstitialLoaded = false;
        return true;
    }
    LoadInterstitial();
    if (m_interstitialTask) m_interstitialTask->ReqNextAd();
    return false;
}

bool FBAd::ShowRewardedVideo(std::shared_ptr<AdTask> task) {
    m_rewardedTask = task;
    // A null task counts as ReviveReward, for which InitSdkParams stores no id, so nothing is
    // shown and the result is false.
    const AdPlacement p = task ? task->Placement : AdPlacement::ReviveReward;
    auto video = rewards.find(p);
    auto loaded = IsVideoLoadDict.find(p);
    // The flag entry appears with the first Loaded event. A SkipReward request before that finds
    // no entry and passes on without a second Load, as the one from Init was already asked for.
    // After a show the entry exists but is false, so the same request loads again and then passes
    // on.
    if (video != rewards.end() && loaded != IsVideoLoadDict.end() && video->second) {
        if (loaded->second) {
            video->second->Show();
            loaded->second = false;
            return true;
        }
        Engine::Log::Info("FBADS\xE2\x80\x94ShowRewardedVideo,isLoad false,request again...");
        video->second->Load();
    }
    if (m_rewardedTask) m_rewardedTask->ReqNextAd();
    return false;
}

bool FBAd::IsRewardedVideoReady(AdPlacement placement) {
    // Uses find because indexing the map would add a false entry for a placement that has never
    // loaded.
    auto loaded = IsVideoLoadDict.find(placement);
    return rewards.count(placement) > 0 && loaded != IsVideoLoadDict.end() && loaded->second;
}

void FBAd::HideBanner() {
    if (bannerAdView) {
        bannerAdView->Release();
        bannerAdView.reset();
    }
}

void FBAd::OnDestroy() {
    HideBanner();
    if (interstitialAd) {
        interstitialAd->Release();
        interstitialAd.reset();
    }
    // Clearing rewards also makes IsRewardedVideoReady answer false for placements whose loaded
    // flag is still true.
    for (auto& [p, video] : rewards)
        if (video) video->Release();
    rewards.clear();
    Engine::Log::Info("FBAd was destroyed!");
}
