/*
 * Creates interstitials, rewarded adverts and banners that log their calls and collect subscribed
 * handlers, without fetching or drawing anything. Deliver picks the target object when it is
 * called, but the queued work reads that object's handler lists only when it runs, so
 * subscriptions made in between still count. Full-screen adverts signal loading through a flag
 * that the caller polls with IsLoaded, whereas banners report it to handlers. A true result means
 * the event exists for the format and an object was found, even if nobody has subscribed.
 */
#include "platform/local/FakeAdMob.h"

namespace Local {

namespace Sdk = Engine::AdMobSdk;

void FakeAdMobSdk::Initialize(const std::string& appId) { Record("Initialize " + appId, "Initialize"); }

std::shared_ptr<Sdk::IInterstitialAd> FakeAdMobSdk::CreateInterstitial(const std::string& unitId) {
    auto o = std::make_shared<Interstitial>();
    o->Sdk = this;
    o->UnitId = unitId;
    // The size is read before the push, so the first object is "interstitial#1" and its calls are
    // logged under that name.
    o->Name = "interstitial#" + std::to_string(Interstitials.size() + 1);
    Interstitials.push_back(o);
    Record("CreateInterstitial " + unitId, "CreateInterstitial");
    return o;
}

std::shared_ptr<Sdk::IRewardedAd> FakeAdMobSdk::CreateRewardedAd(const std::string& unitId) {
    auto o = std::make_shared<Rewarded>();
    o->Sdk = this;
    o->UnitId = unitId;
    o->Name = "rewarded#" + std::to_string(RewardedAds.size() + 1);
    RewardedAds.push_back(o);
    // The advert is in the list by now, so if Record throws, the test can still reach it although
    // the caller gets nothing.
    Record("CreateRewardedAd " + unitId, "CreateRewardedAd");
    return o;
}

std::shared_ptr<Sdk::IBannerView> FakeAdMobSdk::CreateBannerView(const std::string& unitId, Sdk::AdSize size,
                                                                 Sdk::AdPosition position) {
    auto o = std::make_shared<Banner>();
    o->Sdk = this;
    o->UnitId = unitId;
    o->Size = size;
    o->Name = "banner#" + std::to_string(Banners.size() + 1);
    Banners.push_back(o);
    // An adaptive banner at the bottom for unit "u1" is logged as "CreateBannerView u1 adaptive
    // bottom", while the operation matched against ThrowOn stays "CreateBannerView".
    Record("CreateBannerView " + unitId + (size.Adaptive ? " adaptive" : " standard") +
               (position == Sdk::AdPosition::Bottom ? " bottom" : " top"),
           "CreateBannerView");
    return o;
}

// The banner multiplies its size by 3 for pixels, so this one reports 1080 wide and 168 high.
Sdk::AdSize FakeAdMobSdk::AdaptiveBannerSizeFullWidth() const { return Sdk::AdSize{360, 56, true}; }

void FakeAdMobSdk::Interstitial::SubscribeClosed(Sdk::SenderArgsHandler handler) {
    ClosedHandlers.push_back(std::move(handler));
}
void FakeAdMobSdk::Interstitial::Load(const Sdk::AdRequest&) {
    Sdk->Record(Name + ".Load", "Load");
    // Without FillOnLoad the flag keeps its value until Deliver sends loaded or failed.
    if (Sdk->FillOnLoad) Loaded = true;
}
void FakeAdMobSdk::Interstitial::Show() {
    Sdk->Record(Name + ".Show", "Show");
    // Showing uses the advert up, so it must be loaded again before IsLoaded returns true. If
    // Record throws, it stays loaded.
    Loaded = false;
}
void FakeAdMobSdk::Interstitial::Destroy() {
    Sdk->Record(Name + ".Destroy", "Destroy");
    Destroyed = true;
}

void FakeAdMobSdk::Rewarded::SubscribeClosed(Sdk::PlainHandler handler) {
    ClosedHandlers.push_back(std::move(handler));
}
void FakeAdMobSdk::Rewarded::SubscribeUserEarnedReward(Sdk::RewardHandler handler) {
    RewardHandlers.push_back(std::move(handler));
}
void FakeAdMobSdk::Rewarded::Load(const Sdk::AdRequest&) {
    Sdk->Record(Name + ".Load", "Load");
    if (Sdk->FillOnLoad) Loaded = true;
}
void FakeAdMobSdk::Rewarded::Show() {
    Sdk->Record(Name + ".Show", "Show");
    Loaded = false;
    // Only the raw this is at hand, so the owning shared pointer is looked up in the list for
    // Deliver to hold.
    for (auto& r : Sdk->RewardedAds)
        if (r.get() == this) Sdk->m_lastShownRewarded = r;
}

void FakeAdMobSdk::Banner::Load(const Sdk::AdRequest&) { Sdk->Record(Name + ".Load", "Load"); }
void FakeAdMobSdk::Banner::Show() { Sdk->Record(Name + ".Show", "Show"); }
void FakeAdMobSdk::Banner::Destroy() {
    Sdk->Record(Name + ".Destroy", "Destroy");
    Destroyed = true;
}

bool FakeAdMobSdk::Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when) {
    using E = FakeAdEvent;
    switch (format) {
        case FakeAdFormat::Banner: {
            if (Banners.empty()) return false;
            auto b = Banners.back();
            // Stays null for events that are not plain banner callbacks; failed is handled apart
            // because its handlers take a message.
            std::vector<Sdk::PlainHandler>* plain = nullptr;
            if (event == E::Loaded) plain = &b->Loaded;
            if (event == E::Opened) plain = &b->Opening;
            if (event == E::Closed) plain = &b->Closed;
            if (plain) {
                // The pointer refers to a list inside the banner, so b is captured too, to keep
                // that list alive until a later frame.
                DeliverFakeAdEvent(when, [b, plain] {
                    for (auto& h : *plain) h();
                });
                return true;
            }
            if (event == E::Failed) {
                DeliverFakeAdEvent(when, [b] {
                    for (auto& h : b->Failed) h("No fill");
                });
                return true;
            }
            return false;
        }
        case FakeAdFormat::Interstitial: {
            if (Interstitials.empty()) return false;
            auto o = Interstitials.back();
            // No handler is called here: the outcome shows only in IsLoaded, and it changes when
            // the event is delivered, not when it is queued.
            if (event == E::Loaded || event == E::Failed) {
                const bool loaded = event == E::Loaded;
                DeliverFakeAdEvent(when, [o, loaded] { o->Loaded = loaded; });
                return true;
            }
            if (event == E::Closed) {
                DeliverFakeAdEvent(when, [o] {
                    for (auto& h : o->ClosedHandlers) h(o->Name, "EventArgs");
                });
                return true;
            }
            return false;
        }
        case FakeAdFormat::Rewarded: {
            if (RewardedAds.empty()) return false;
            // The choice sticks after the first Show: with #1 shown and #2 newly made, events go
            // to #1 until #2 is shown.
            auto o = m_lastShownRewarded ? m_lastShownRewarded : RewardedAds.back();
            if (event == E::Loaded || event == E::Failed) {
                const bool loaded = event == E::Loaded;
                DeliverFakeAdEvent(when, [o, loaded] { o->Loaded = loaded; });
                return true;
            }
            if (event == E::Closed) {
                DeliverFakeAdEvent(when, [o] {
                    for (auto& h : o->ClosedHandlers) h();
                });
                return true;
            }
            // Earning the reward and closing are separate events, so a test sends both, in
            // whichever order it wants to try.
            if (event == E::Rewarded) {
                DeliverFakeAdEvent(when, [o] {
                    for (auto& h : o->RewardHandlers) h(Sdk::Reward{"coins", 10.0});
                });
                return true;
            }
            // Opened, shown and clicked have no counterpart among this advert's subscriptions.
            return false;
        }
    }
    return false;
}

}  // namespace Local
