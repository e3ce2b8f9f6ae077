#include "ads/AdBase.h"

#include "ads/AdDispatcher.h"

bool AdBase::ShowBanner(std::shared_ptr<AdTask> task) {
    if (task) task->ReqNextAd();
    return false;
}

bool AdBase::ShowInterstitial(std::shared_ptr<AdTask> task) {
    if (task) task->ReqNextAd();
    return false;
}

bool AdBase::ShowRewardedVideo(std::shared_ptr<AdTask> task) {
    if (task) task->ReqNextAd();
    return false;
}

bool AdBase::IsRewardedVideoReady(AdPlacement) { return false; }

void AdBase::Dispatch(const std::shared_ptr<AdDispatcher>& dispatcher, const std::string& source,
                      std::function<void()> handler) {
    // Without a manager (an adapter used on its own) there is no frame to
    // hand over to; the handler runs where it was called.
    if (dispatcher)
        dispatcher->Run(source, std::move(handler));
    else if (handler)
        handler();
}
