/*
 * Turns ad tasks into calls on the AdMob SDK and the SDK's events back into reports on those
 * tasks. Each show method stores its task first, because the event handlers report on whichever
 * task is stored when they run. Events pass through Dispatch with a weak pointer to the adapter,
 * so a late one finds nothing to call once the adapter is gone. The adapter must therefore be
 * owned by a shared_ptr, and SetDispatcher has to come before Init, whose requests copy the
 * dispatcher into their handlers.
 */
#include "ads/AdMob.h"

#include <algorithm>
#include <cctype>

#include "framework/CUtils.h"
#include "platform/AdNetworks.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/NumberText.h"

namespace {

using Engine::ShortestText;

}  // namespace

AdMob::AdMob(const AdSettings& settings) : m_ids(settings.AdMob), m_sdk(Engine::AdNetworks::AdMob()) {}

void AdMob::InitSdkParams() {
    appid = m_ids.AppId;
    unitid_banner = m_ids.BannerUnitId;
    unitid_interstitial = m_ids.InterstitialUnitId;
    auto it = m_ids.RewardedUnitIds.find(AdPlacement::SkipReward);
    // An absent id still makes an entry, with empty text, so RequestRewardAd has something in the
    // map to fall back on.
    rewardUnitIds[AdPlacement::SkipReward] = it != m_ids.RewardedUnitIds.end() ? it->second : std::string();
}

void AdMob::Init() {
    // The ids must be in place first: Initialize and both requests below read them.
    InitSdkParams();
    m_sdk->Initialize(appid);
    RequestInterstitial();
    RequestRewardAd(AdPlacement::SkipReward);
}

void AdMob::RequestInterstitial() {
    // The replaced object is released: nothing will show it again.
    if (interstitial) interstitial->Destroy();
    interstitial = m_sdk->CreateInterstitial(unitid_interstitial);
    std::weak_ptr<AdMob> self = weak_from_this();
    interstitial->SubscribeClosed(
        [self, dispatcher = m_dispatcher](const std::string& sender, const std::string& args) {
            Dispatch(dispatcher, "AdMob", [self, sender, args] {
                if (auto me = self.lock()) me->HandleInterstitialClosed(sender, args);
            });
        });
    interstitial->Load(Engine::AdMobSdk::AdRequest{});
}

void AdMob::HandleInterstitialClosed(const std::string& sender, const std::string& args) {
    // An interstitial counts as served when it closes, not when it appears, so the game's callback
    // comes after the ad has gone.
    if (m_interstitialTask) m_interstitialTask->OnAdCompletedSuccess();
    Engine::Log::Info("HandleAdClosed event received. sender: " + sender + ", args: " + args);
    RequestInterstitial();
}

bool AdMob::ShowInterstitial(std::shared_ptr<AdTask> task) {
    m_interstitialTask = task;
    if (!interstitial) {
        if (task) task->ReqNextAd();
        return false;
    }
    if (interstitial->IsLoaded()) {
        interstitial->Show();
        return true;
    }
    // Nothing is ready to show: start a fresh load for a later request and let the next network
    // try this one.
    RequestInterstitial();
    Engine::Log::Info("load Interstitial fail RequestIntrstitial");
    if (m_interstitialTask) m_interstitialTask->ReqNextAd();
    return false;
}

// Creates the placement's object on first use and only loads it again after that. A placement
// without an id of its own borrows the first one in the map: after Init, which stores SkipReward
// alone, a CoinReward request loads with the SkipReward id.
void AdMob::RequestRewardAd(AdPlacement placement) {
    auto& slot = rewards[placement];
    if (!slot) {
        std::string unitId;
        auto it = rewardUnitIds.find(placement);
        if (it != rewardUnitIds.end())
            unitId = it->second;
        else if (!rewardUnitIds.empty())
            unitId = rewardUnitIds.begin()->second;
        slot = m_sdk->CreateRewardedAd(unitId);
        // Subscribed once per object: reloads reuse it and its handlers.
        std::weak_ptr<AdMob> self = weak_from_this();
        auto dispatcher = m_dispatcher;
        slot->SubscribeClosed([self, dispatcher, placement] {
            Dispatch(dispatcher, "AdMob", [self, placement] {
                if (auto me = self.lock()) me->HandleRewardedClosed(placement);
            });
        });
        slot->SubscribeUserEarnedReward([self, dispatcher](const Engine::AdMobSdk::Reward& reward) {
            Dispatch(dispatcher, "AdMob", [self, reward] {
                if (auto me = self.lock()) me->HandleUserEarnedReward(reward);
            });
        });
    }
    slot->Load(Engine::AdMobSdk::AdRequest{});
}

void AdMob::HandleRewardedClosed(AdPlacement placement) {
    Engine::Log::Info("ads Close");
    RequestRewardAd(placement);
    // If the reward was reported before the close, the task is already finished and this report
    // changes nothing; otherwise the video ends as served but not rewarded.
    if (m_rewardedTask) m_rewardedTask->OnAdCompletedSuccess(false);
}

void AdMob::HandleUserEarnedReward(const Engine::AdMobSdk::Reward& reward) {
    if (m_rewardedTask) m_rewardedTask->OnAdCompletedSuccess(true);
    Engine::Log::Info("User rewarded with: " + ShortestText(reward.Amount) + " " + reward.Type);
}

bool AdMob::ShowRewardedVideo(std::shared_ptr<AdTask> task) {
    m_rewardedTask = task;
    const AdPlacement placement = task ? task->Placement : AdPlacement::ReviveReward;
    auto it = rewards.find(placement);
    // The first request for a placement that was not preloaded finds no slot here, so it starts
    // the load below and moves on; a later request can show the video once it has loaded.
    if (it != rewards.end() && it->second && it->second->IsLoaded()) {
        Engine::Log::Info("rewardBasedVideo.IsLoaded: true");
        it->second->Show();
        return true;
    }
    Engine::Log::Info("ShowRewardedVideo,isLoad false");
    RequestRewardAd(placement);
    if (m_rewardedTask) m_rewardedTask->ReqNextAd();
    return false;
}

bool AdMob::IsRewardedVideoReady(AdPlacement placement) {
    auto it = rewards.find(placement);
    return it != rewards.end() && it->second && it->second->IsLoaded();
}

bool AdMob::ShowBanner(std::shared_ptr<AdTask> task) {
    m_bannerTask = task;
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    const auto size = CUtils::IsIpad() ? m_sdk->StandardBannerSize() : m_sdk->AdaptiveBannerSizeFullWidth();
    bannerView = m_sdk->CreateBannerView(unitid_banner, size, Engine::AdMobSdk::AdPosition::Bottom);
    std::weak_ptr<AdMob> self = weak_from_this();
    // The loaded handler belongs to the view, so a strong pointer to the view inside it would let
    // the view keep itself alive after the reset.
    std::weak_ptr<Engine::AdMobSdk::IBannerView> view = bannerView;
    auto dispatcher = m_dispatcher;
    bannerView->SubscribeClosed([] {});
    bannerView->SubscribeFailedToLoad([self, dispatcher](const std::string& message) {
        Dispatch(dispatcher, "AdMob", [self, message] {
            auto me = self.lock();
            if (!me) return;
            if (me->m_bannerTask) me->m_bannerTask->ReqNextAd();
            Engine::Log::Info("HandleFailedToReceiveAd event received with message: " + message);
        });
    });
    bannerView->SubscribeLoaded([self, view, dispatcher] {
        Dispatch(dispatcher, "AdMob", [self, view] {
            auto me = self.lock();
            if (!me) return;
            if (me->m_bannerTask) me->m_bannerTask->OnAdCompletedSuccess();
            Engine::Log::Info("HandleAdLoaded event received");
            if (auto v = view.lock())
                Engine::Log::Info("Ad Height: " + ShortestText(v->HeightInPixels()) +
                                  ", width: " + ShortestText(v->WidthInPixels()));
        });
    });
    // Loading and opening both report success; whichever comes first fixes the outcome and the
    // other is ignored.
    bannerView->SubscribeOpening([self, dispatcher] {
        Dispatch(dispatcher, "AdMob", [self] {
            auto me = self.lock();
            if (me && me->m_bannerTask) me->m_bannerTask->OnAdCompletedSuccess();
        });
    });
    bannerView->Load(Engine::AdMobSdk::AdRequest{});
    Engine::Log::Info("admob-showbanner");
    bannerView->Show();
    // True is returned before the banner has loaded; the handlers above report the real outcome
    // later.
    return true;
}

void AdMob::OnDestroy() {
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    // The reset leaves a null pointer, which ShowInterstitial answers by passing its task on.
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
}
