/*
 * Works by placement id instead of by advert object: Ready holds the state of each placement, and
 * reports go to the registered listeners with the id attached. Load and Show change that state as
 * the game calls them, and DeliverFor plays the network's side, with closed, failed and rewarded
 * all ending in DeliverFinished. Listeners are held weakly, so registering one does not keep it
 * alive.
 */
#include "platform/local/FakeAdVendor.h"

namespace Local {

namespace Sdk = Engine::VendorSdk;

void FakeAdVendorSdk::Initialize(const std::string& gameId, bool testMode) {
    Record("Initialize " + gameId + (testMode ? " test" : " live"), "Initialize");
    // Reached only if Record did not throw, so a failed start leaves IsInitialized false.
    Initialized = true;
}

void FakeAdVendorSdk::AddListener(std::weak_ptr<Sdk::IListener> listener) {
    Record("AddListener", "AddListener");
    Listeners.push_back(std::move(listener));
}

void FakeAdVendorSdk::Load(const std::string& placementId) {
    Record("Load " + placementId, "Load");
    if (FillOnLoad) Ready[placementId] = true;
}

bool FakeAdVendorSdk::IsReady(const std::string& placementId) const {
    // A lookup with find adds no entry, and a placement never loaded counts as not ready.
    auto it = Ready.find(placementId);
    return it != Ready.end() && it->second;
}

void FakeAdVendorSdk::Show(const std::string& placementId, const Sdk::ShowOptions&) {
    Record("Show " + placementId, "Show");
    // A shown placement has to be loaded again; if Record throws, it stays ready.
    Ready[placementId] = false;
}

void FakeAdVendorSdk::SetBannerPosition(Sdk::BannerPosition position) {
    Record(position == Sdk::BannerPosition::BottomCenter ? "SetBannerPosition bottom-center"
                                                         : "SetBannerPosition top-center",
           "SetBannerPosition");
}

void FakeAdVendorSdk::ShowBanner(const std::string& placementId) { Record("ShowBanner " + placementId, "ShowBanner"); }

void FakeAdVendorSdk::DeliverFinished(const std::string& placementId, Sdk::ShowResult result, FakeAdWhen when) {
    // The list is copied when the event is queued, so listeners added later miss it, and those
    // destroyed before delivery are skipped by lock.
    auto listeners = Listeners;
    DeliverFakeAdEvent(when, [listeners, placementId, result] {
        for (auto& w : listeners)
            if (auto l = w.lock()) l->OnAdsDidFinish(placementId, result);
    });
}

bool FakeAdVendorSdk::DeliverFor(const std::string& placementId, FakeAdEvent event, FakeAdWhen when) {
    using E = FakeAdEvent;
    auto listeners = Listeners;
    switch (event) {
        case E::Loaded:
            DeliverFakeAdEvent(when, [this, listeners, placementId] {
                // Set before the reports, so a listener that asks IsReady from its callback gets
                // true. The lambda uses this, so the fake must outlive a queued event.
                Ready[placementId] = true;
                for (auto& w : listeners)
                    if (auto l = w.lock()) l->OnAdsReady(placementId);
            });
            return true;
        // The three finished reports differ only in their result and leave Ready as it is.
        case E::Failed: DeliverFinished(placementId, Sdk::ShowResult::Failed, when); return true;
        case E::Closed: DeliverFinished(placementId, Sdk::ShowResult::Skipped, when); return true;
        case E::Rewarded: DeliverFinished(placementId, Sdk::ShowResult::Finished, when); return true;
        case E::Opened:
        case E::Shown:
            DeliverFakeAdEvent(when, [listeners, placementId] {
                for (auto& w : listeners)
                    if (auto l = w.lock()) l->OnAdsDidStart(placementId);
            });
            return true;
        case E::Clicked: return false;
    }
    return false;
}

bool FakeAdVendorSdk::Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when) {
    const std::string& id = format == FakeAdFormat::Banner         ? BannerId
                            : format == FakeAdFormat::Interstitial ? VideoId
                                                                   : RewardedId;
    // Until the test has set the id for this format there is no placement to report on.
    if (id.empty()) return false;
    return DeliverFor(id, event, when);
}

}  // namespace Local
