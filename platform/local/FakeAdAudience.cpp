/*
 * Hands out adverts that do no real work: their calls are logged through Record, and a test plays
 * the network's part by firing the handlers an advert was given. Created objects are kept in
 * creation order, so an event goes to the newest interstitial, or to the rewarded video shown
 * last, falling back to the newest one. Delivery returns false when there is no object, no
 * matching handler or no such event, so true means a handler call was made or queued.
 */
#include "platform/local/FakeAdAudience.h"

namespace Local {

void FakeAdAudienceSdk::Interstitial::Load() { Sdk->Record(Name + ".Load", "Load"); }
void FakeAdAudienceSdk::Interstitial::Show() { Sdk->Record(Name + ".Show", "Show"); }
void FakeAdAudienceSdk::Interstitial::Release() {
    // Record throws if the test lists "Release" in ThrowOn, and Released then stays false.
    Sdk->Record(Name + ".Release", "Release");
    Released = true;
}
void FakeAdAudienceSdk::Rewarded::Load() { Sdk->Record(Name + ".Load", "Load"); }
void FakeAdAudienceSdk::Rewarded::Show() {
    Sdk->Record(Name + ".Show", "Show");
    // Finds the shared pointer that owns this object, so m_lastShown can keep it alive. If Record
    // threw above, the earlier choice stands.
    for (auto& r : Sdk->RewardedVideos)
        if (r.get() == this) Sdk->m_lastShown = r;
}
void FakeAdAudienceSdk::Rewarded::Release() {
    Sdk->Record(Name + ".Release", "Release");
    Released = true;
}

std::shared_ptr<Engine::AudienceSdk::IInterstitialAd> FakeAdAudienceSdk::CreateInterstitial(
    const std::string& placementId, Engine::ObjectRef host) {
    auto o = std::make_shared<Interstitial>();
    o->Sdk = this;
    o->PlacementId = placementId;
    o->Host = host;
    // Taken before the push, so numbering starts at 1: the first object logs its load as
    // "interstitial#1.Load".
    o->Name = "interstitial#" + std::to_string(Interstitials.size() + 1);
    Interstitials.push_back(o);
    Record("CreateInterstitial " + placementId, "CreateInterstitial");
    return o;
}

std::shared_ptr<Engine::AudienceSdk::IRewardedVideoAd> FakeAdAudienceSdk::CreateRewardedVideo(
    const std::string& placementId, Engine::ObjectRef host) {
    auto o = std::make_shared<Rewarded>();
    o->Sdk = this;
    o->PlacementId = placementId;
    o->Host = host;
    o->Name = "rewarded#" + std::to_string(RewardedVideos.size() + 1);
    RewardedVideos.push_back(o);
    // The object is already stored here, so a creation made to throw still leaves its entry in the
    // list and uses up a number.
    Record("CreateRewardedVideo " + placementId, "CreateRewardedVideo");
    return o;
}

std::shared_ptr<FakeAdAudienceSdk::Rewarded> FakeAdAudienceSdk::RewardedFor(const std::string& placementId) const {
    // Several videos may share a placement id; the oldest one wins.
    for (auto& r : RewardedVideos)
        if (r->PlacementId == placementId) return r;
    return nullptr;
}

namespace {
template <class Fn>
bool Send(FakeAdWhen when, const Fn& handler) {
    if (!handler) return false;
    // The handler is captured by copy, so a later SetHandlers does not alter an event already
    // queued.
    DeliverFakeAdEvent(when, [handler] { handler(); });
    return true;
}
}  // namespace

bool FakeAdAudienceSdk::Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when) {
    using E = FakeAdEvent;
    if (format == FakeAdFormat::Interstitial) {
        if (Interstitials.empty()) return false;
        auto& h = Interstitials.back()->Handlers;
        switch (event) {
            case E::Loaded: return Send(when, h.Loaded);
            case E::Failed: {
                // This handler takes a message, which Send cannot pass, so the same check and copy
                // are done here.
                if (!h.Failed) return false;
                auto f = h.Failed;
                DeliverFakeAdEvent(when, [f] { f("No fill"); });
                return true;
            }
            // Both events reach the one impression handler, so delivering opened and then shown
            // calls it twice.
            case E::Opened:
            case E::Shown: return Send(when, h.ImpressionLogged);
            case E::Clicked: return Send(when, h.Clicked);
            case E::Closed: return Send(when, h.Closed);
            case E::Rewarded: return false;
        }
    }
    if (format == FakeAdFormat::Rewarded) {
        if (RewardedVideos.empty()) return false;
        // Once a video has been shown, a newer one gets no events until it is shown itself.
        auto& h = (m_lastShown ? m_lastShown : RewardedVideos.back())->Handlers;
        switch (event) {
            case E::Loaded: return Send(when, h.Loaded);
            case E::Failed: {
                if (!h.Failed) return false;
                auto f = h.Failed;
                DeliverFakeAdEvent(when, [f] { f("No fill"); });
                return true;
            }
            case E::Opened:
            case E::Shown: return Send(when, h.ImpressionLogged);
            case E::Clicked: return Send(when, h.Clicked);
            case E::Closed: return Send(when, h.Closed);
            case E::Rewarded: return Send(when, h.Complete);
        }
    }
    // Banner requests end here, as no banner objects are kept.
    return false;
}

bool FakeAdAudienceSdk::DeliverSucceeded(FakeAdWhen when) {
    if (RewardedVideos.empty()) return false;
    return Send(when, (m_lastShown ? m_lastShown : RewardedVideos.back())->Handlers.Succeeded);
}

}  // namespace Local
