/*
 * Serves each ad type through one SDK, addressed by placement id. A Show method stores its task
 * and shows the advert if the SDK reports the placement ready; otherwise it passes the task on at
 * once. The outcome arrives later in OnAdsDidFinish, which moves it through Dispatch to
 * HandleFinished, where the id selects the stored task to report on. One task is held per ad type,
 * so a report reaches the latest request of that type. Init must come before rewarded requests,
 * since it fills rewardIds, and a shared_ptr must own the object by then.
 */
#include "ads/VendorAd.h"

#include "platform/AdNetworks.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace Sdk = Engine::VendorSdk;

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

VendorAd::VendorAd(const AdSettings& settings)
    : gameId(settings.Vendor.GameIdAndroid),
      placementId_banner(settings.Vendor.BannerPlacementId),
      placementId_video(settings.Vendor.VideoPlacementId),
      m_ids(settings.Vendor),
      m_sdk(Engine::AdNetworks::Vendor()) {}

void VendorAd::InitSdkParams() {
    gameId = Engine::Device::Platform() == Engine::RuntimePlatform::Android ? m_ids.GameIdAndroid : m_ids.GameIdOther;
    // This is the only entry made, so GetPlacementId resolves every placement to this id.
    rewardIds[AdPlacement::SkipReward] = m_ids.RewardedPlacementId;
}

void VendorAd::Init() {
    InitSdkParams();
    const bool supported = m_sdk->IsSupported();
    Engine::Log::Info(std::string("Advertisement.isSupported: ") + TrueFalse(supported));
    // Leaves before Initialize, so an unsupported device gets no listener and no loads.
    if (!supported) return;
    Engine::Log::Info(gameId);
    m_sdk->Initialize(gameId, false);
    // The SDK is given a weak pointer, so registering does not keep the adapter alive.
    // shared_from_this throws if no shared_ptr owns the object.
    m_sdk->AddListener(std::weak_ptr<Sdk::IListener>(std::static_pointer_cast<Sdk::IListener>(shared_from_this())));
    m_sdk->Load(placementId_video);
    for (auto& [placement, id] : rewardIds) m_sdk->Load(id);
    Engine::Log::Info(TrueFalse(m_sdk->IsInitialized()));
}

std::string VendorAd::GetPlacementId(AdPlacement placement) const {
    auto it = rewardIds.find(placement);
    if (it != rewardIds.end()) return it->second;
    // Falls back to the first entry of the map. CoinReward, for example, is not found and gets the
    // id stored for SkipReward. Before Init the map is empty and so is the result.
    return rewardIds.empty() ? std::string() : rewardIds.begin()->second;
}

bool VendorAd::IsRewardPlacementId(const std::string& placementId) const {
    for (auto& [placement, id] : rewardIds)
        if (id == placementId) return true;
    return false;
}

bool VendorAd::ShowBanner(std::shared_ptr<AdTask> task) {
    // Replaces the task of any earlier banner request, so a later banner report goes to this one.
    m_bannerTask = task;
    if (!m_sdk->IsReady(placementId_banner)) {
        if (m_bannerTask) m_bannerTask->ReqNextAd();
        return false;
    }
    m_sdk->SetBannerPosition(Sdk::BannerPosition::BottomCenter);
    m_sdk->ShowBanner(placementId_banner);
    return true;
}

bool VendorAd::ShowInterstitial(std::shared_ptr<AdTask> task) {
    m_interstitialTask = task;
    const bool ready = m_sdk->IsReady(placementId_video);
    Engine::Log::Info(std::string("[ShowInterstitial] Advertisement.IsReady: ") + TrueFalse(ready));
    // Passing on happens inside this call, so the task may already be with another network when
    // false is returned.
    if (!ready) {
        if (m_interstitialTask) m_interstitialTask->ReqNextAd();
        return false;
    }
    m_sdk->Show(placementId_video, Sdk::ShowOptions{});
    Engine::Log::Info("videoId show ----------------------- ");
    return true;
}

bool VendorAd::ShowRewardedVideo(std::shared_ptr<AdTask> task) {
    m_rewardedTask = task;
    const std::string id = GetPlacementId(task ? task->Placement : AdPlacement::ReviveReward);
    const bool ready = m_sdk->IsReady(id);
    Engine::Log::Info(std::string("[ShowRewardedVideo] Advertisement.IsReady: ") + TrueFalse(ready));
    if (!ready) {
        if (m_rewardedTask) m_rewardedTask->ReqNextAd();
        return false;
    }
    m_sdk->Show(id, Sdk::ShowOptions{});
    Engine::Log::Info("-------------------------------Show_VendorAd");
    return true;
}

// Placements share one id, so after Init the answer is the same for whichever one is asked about.
bool VendorAd::IsRewardedVideoReady(AdPlacement placement) { return m_sdk->IsReady(GetPlacementId(placement)); }

void VendorAd::OnAdsReady(const std::string&) {}
void VendorAd::OnAdsDidError(const std::string&) {}
void VendorAd::OnAdsDidStart(const std::string&) {}

void VendorAd::OnAdsDidFinish(const std::string& placementId, Sdk::ShowResult result) {
    // May run on any thread, so it touches no task here. The id and result are copied into the
    // closure because the reference may not outlive this call, and the weak pointer drops the
    // report if the adapter is gone by then.
    std::weak_ptr<VendorAd> self = weak_from_this();
    Dispatch(m_dispatcher, "VendorAd", [self, placementId, result] {
        if (auto me = self.lock()) me->HandleFinished(placementId, result);
    });
}

// The ids are tested in the order banner, rewarded, interstitial, and the first match wins: a
// video id equal to the rewarded one would be handled as rewarded. An id that matches none is
// ignored.
void VendorAd::HandleFinished(const std::string& id, Sdk::ShowResult result) {
    if (id == placementId_banner) {
        if (!m_bannerTask) return;
        if (result == Sdk::ShowResult::Failed)
            m_bannerTask->ReqNextAd();
        else if (result == Sdk::ShowResult::Skipped || result == Sdk::ShowResult::Finished)
            m_bannerTask->OnAdCompletedSuccess();
        return;
    }
    if (IsRewardPlacementId(id)) {
        // Failed sends the task to the next network. Skipped and Finished both complete it, and
        // differ only in whether the player earns the reward.
        switch (result) {
            case Sdk::ShowResult::Failed:
                Engine::Log::Error("Video failed to show");
                if (m_rewardedTask) m_rewardedTask->ReqNextAd();
                break;
            case Sdk::ShowResult::Skipped:
                Engine::Log::Warning("Video was skipped - Do NOT reward the player");
                if (m_rewardedTask) m_rewardedTask->OnAdCompletedSuccess(false);
                break;
            case Sdk::ShowResult::Finished:
                Engine::Log::Info("Video completed - Offer a reward to the player");
                if (m_rewardedTask) m_rewardedTask->OnAdCompletedSuccess(true);
                break;
        }
        // Loads the next video whatever the result, and even when no task is held, so that a later
        // IsReady can succeed.
        m_sdk->Load(id);
        return;
    }
    if (id == placementId_video) {
        if (m_interstitialTask) {
            if (result == Sdk::ShowResult::Failed)
                m_interstitialTask->ReqNextAd();
            else if (result == Sdk::ShowResult::Skipped || result == Sdk::ShowResult::Finished)
                m_interstitialTask->OnAdCompletedSuccess();
        }
        m_sdk->Load(id);
    }
}
