/*
 * Keeps one banner request going for the copy that Awake publishes. Require asks the ads manager,
 * Callback hears the outcome, and a failure schedules the next Require, so the loop ends at the
 * first success or when no manager exists.
 */
#include "ads/BannerAd.h"

#include "ads/Ads.h"
#include "analytics/GAWrapper.h"

void BannerAd::Awake() {
    if (Instance && Instance.Get() != this) {
        GetWorld().Destroy(ObjectHandle());
        return;
    }
    Instance = RefTo<BannerAd>();
    m_isLive = true;
}

void BannerAd::Start() {
    // A duplicate never sets m_isLive, so it sends no request even if its Start still runs.
    if (!m_isLive) return;
    if (GAWrapper::ShowAd()) Require();
}

void BannerAd::Require() {
    Ads* ads = Ads::Instance.Get();
    if (!ads) {
        Engine::Log::Warning("banner requested without an ads manager");
        return;
    }
    m_isRequiring = true;
    // The callback may come after this requester is gone: reach it by handle.
    Engine::Ref<BannerAd> self = RefTo<BannerAd>();
    ads->ShowBanner([self](bool succ, bool reward) {
        if (BannerAd* me = self.Get()) me->Callback(succ, reward);
    });
}

void BannerAd::Callback(bool succ, bool /*reward*/) {
    m_isRequiring = false;
    if (!succ) Invoke([this] { Require(); }, 0.5f);
}

void BannerAd::OnDestroy() {
    if (Instance.Get() == this) Instance = {};
}
