/*
 * Adapts three ad SDK interfaces to the one HouseAds object they share. Each ad turns Load into
 * StartLoad and Show into ShowCard under its network's name, then translates the results into the
 * handlers or listeners its SDK expects. Callbacks given to HouseAds hold only weak references:
 * ads own HouseAds, so strong ones would form a cycle while a load or card is pending. An ad its
 * user has dropped therefore gets no more events, though its card still runs.
 */
#include "platform/local/HouseAdsSdk.h"

#include "platform/Log.h"

namespace Local {

namespace M = Engine::AdMobSdk;
namespace A = Engine::AudienceSdk;
namespace V = Engine::VendorSdk;

namespace {

// Reports a load only through IsLoaded: the failure message is dropped and no handler is told.
// Instances must be owned by a shared_ptr, since weak_from_this gives an empty pointer otherwise
// and the callbacks would then do nothing.
class MobInterstitial final : public M::IInterstitialAd, public std::enable_shared_from_this<MobInterstitial> {
public:
    explicit MobInterstitial(std::shared_ptr<HouseAds> h) : m_house(std::move(h)) {}
    void SubscribeClosed(M::SenderArgsHandler h) override { m_closed.push_back(std::move(h)); }
    void Load(const M::AdRequest&) override {
        std::weak_ptr<MobInterstitial> self = weak_from_this();
        m_house->StartLoad("admob", [self](bool ok, const std::string&) {
            // A load that ends after Destroy leaves the ad not loaded.
            if (auto me = self.lock()) me->m_loaded = ok && !me->m_destroyed;
        });
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override {
        // One load serves one showing; Load has to be called again before IsLoaded can return
        // true.
        m_loaded = false;
        std::weak_ptr<MobInterstitial> self = weak_from_this();
        m_house->ShowCard("admob", HouseAdCard::Interstitial, nullptr, [self] {
            // The locked pointer keeps the ad alive until all its handlers have run, even if one
            // of them drops the last outside reference.
            if (auto me = self.lock())
                for (auto& h : me->m_closed) h("house interstitial", "closed");
        });
    }
    void Destroy() override { m_destroyed = true; }

private:
    std::shared_ptr<HouseAds> m_house;
    std::vector<M::SenderArgsHandler> m_closed;
    bool m_loaded = false, m_destroyed = false;
};

// Pays and closes through separate handler lists. Watched to the end, the reward handlers run
// first and the closed handlers after them; closed early, only the closed handlers run.
class MobRewarded final : public M::IRewardedAd, public std::enable_shared_from_this<MobRewarded> {
public:
    explicit MobRewarded(std::shared_ptr<HouseAds> h) : m_house(std::move(h)) {}
    void SubscribeClosed(M::PlainHandler h) override { m_closed.push_back(std::move(h)); }
    void SubscribeUserEarnedReward(M::RewardHandler h) override { m_reward.push_back(std::move(h)); }
    void Load(const M::AdRequest&) override {
        std::weak_ptr<MobRewarded> self = weak_from_this();
        m_house->StartLoad("admob", [self](bool ok, const std::string&) {
            if (auto me = self.lock()) me->m_loaded = ok;
        });
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override {
        m_loaded = false;
        std::weak_ptr<MobRewarded> self = weak_from_this();
        m_house->ShowCard(
            "admob", HouseAdCard::Rewarded,
            [self] {
                // The reward is the same for each ad: type "skip", amount 1.
                if (auto me = self.lock())
                    for (auto& h : me->m_reward) h(M::Reward{"skip", 1.0});
            },
            [self] {
                if (auto me = self.lock())
                    for (auto& h : me->m_closed) h();
            });
    }

private:
    std::shared_ptr<HouseAds> m_house;
    std::vector<M::PlainHandler> m_closed;
    std::vector<M::RewardHandler> m_reward;
    bool m_loaded = false;
};

// Puts the strip up as soon as its load succeeds, which is why Show has nothing left to do. Its
// size is fixed at creation and is reported as pixels without any scaling.
class MobBanner final : public M::IBannerView, public std::enable_shared_from_this<MobBanner> {
public:
    MobBanner(std::shared_ptr<HouseAds> h, M::AdSize size) : m_house(std::move(h)), m_size(size) {}
    void SubscribeClosed(M::PlainHandler h) override { m_closedH.push_back(std::move(h)); }
    void SubscribeFailedToLoad(M::MessageHandler h) override { m_failedH.push_back(std::move(h)); }
    void SubscribeLoaded(M::PlainHandler h) override { m_loadedH.push_back(std::move(h)); }
    void SubscribeOpening(M::PlainHandler h) override { m_openingH.push_back(std::move(h)); }
    void Load(const M::AdRequest&) override {
        std::weak_ptr<MobBanner> self = weak_from_this();
        m_house->StartLoad("admob", [self](bool ok, const std::string& message) {
            auto me = self.lock();
            // Covers both ends of an ad's life: dropped by its user, or destroyed while the load
            // was still waiting. Neither may bring up a strip.
            if (!me || me->m_destroyed) return;
            if (!ok) {
                for (auto& h : me->m_failedH) h(message);
                return;
            }
            // Shown before the handlers run, so they find the strip already in place.
            me->m_house->ShowBanner("admob");
            for (auto& h : me->m_loadedH) h();
        });
    }
    void Show() override {}
    void Destroy() override {
        // Set so that a load still under way cannot bring the strip back after it is hidden here.
        m_destroyed = true;
        m_house->HideBanner("admob");
    }
    float HeightInPixels() const override { return static_cast<float>(m_size.Height); }
    float WidthInPixels() const override { return static_cast<float>(m_size.Width); }

private:
    std::shared_ptr<HouseAds> m_house;
    M::AdSize m_size;
    std::vector<M::PlainHandler> m_closedH, m_loadedH, m_openingH;
    std::vector<M::MessageHandler> m_failedH;
    bool m_destroyed = false;
};

// Takes its handlers as one set, and a second SetHandlers replaces them all. They are looked up
// when an event happens, so handlers set after Load but before it finishes still get the result.
// No loaded state is kept; the user has to remember the Loaded event.
class AudInterstitial final : public A::IInterstitialAd, public std::enable_shared_from_this<AudInterstitial> {
public:
    explicit AudInterstitial(std::shared_ptr<HouseAds> h) : m_house(std::move(h)) {}
    void SetHandlers(A::InterstitialHandlers h) override { m_h = std::move(h); }
    void Load() override {
        std::weak_ptr<AudInterstitial> self = weak_from_this();
        m_house->StartLoad("fbad", [self](bool ok, const std::string& message) {
            auto me = self.lock();
            if (!me) return;
            // Any handler in the set may be left empty, hence the test before each call.
            if (ok && me->m_h.Loaded) me->m_h.Loaded();
            if (!ok && me->m_h.Failed) me->m_h.Failed(message);
        });
    }
    void Show() override {
        std::weak_ptr<AudInterstitial> self = weak_from_this();
        // Reported before ShowCard, so it precedes even the closing of a card that is still up.
        if (m_h.ImpressionLogged) m_h.ImpressionLogged();
        m_house->ShowCard("fbad", HouseAdCard::Interstitial, nullptr, [self] {
            if (auto me = self.lock(); me && me->m_h.Closed) me->m_h.Closed();
        });
    }
    void Release() override {}

private:
    std::shared_ptr<HouseAds> m_house;
    A::InterstitialHandlers m_h;
};

// Works like the interstitial above, with Complete as the sign of a reward. With the default 5 s,
// a card watched through gives Complete and then Closed; one closed after 2 s gives Closed alone.
class AudRewarded final : public A::IRewardedVideoAd, public std::enable_shared_from_this<AudRewarded> {
public:
    explicit AudRewarded(std::shared_ptr<HouseAds> h) : m_house(std::move(h)) {}
    void SetHandlers(A::RewardedVideoHandlers h) override { m_h = std::move(h); }
    void Load() override {
        std::weak_ptr<AudRewarded> self = weak_from_this();
        m_house->StartLoad("fbad", [self](bool ok, const std::string& message) {
            auto me = self.lock();
            if (!me) return;
            if (ok && me->m_h.Loaded) me->m_h.Loaded();
            if (!ok && me->m_h.Failed) me->m_h.Failed(message);
        });
    }
    void Show() override {
        std::weak_ptr<AudRewarded> self = weak_from_this();
        if (m_h.ImpressionLogged) m_h.ImpressionLogged();
        m_house->ShowCard(
            "fbad", HouseAdCard::Rewarded,
            [self] {
                if (auto me = self.lock(); me && me->m_h.Complete) me->m_h.Complete();
            },
            [self] {
                if (auto me = self.lock(); me && me->m_h.Closed) me->m_h.Closed();
            });
    }
    void Release() override {}

private:
    std::shared_ptr<HouseAds> m_house;
    A::RewardedVideoHandlers m_h;
};

}  // namespace

// ---- first network ----

void HouseAdsAdMob::Initialize(const std::string& appId) { Engine::Log::Info("house ads: admob started for " + appId); }

// The ad unit id is ignored: fill and load times depend on the network name alone, so ads with
// different ids behave alike.
std::shared_ptr<M::IInterstitialAd> HouseAdsAdMob::CreateInterstitial(const std::string&) {
    return std::make_shared<MobInterstitial>(m_house);
}

std::shared_ptr<M::IRewardedAd> HouseAdsAdMob::CreateRewardedAd(const std::string&) {
    return std::make_shared<MobRewarded>(m_house);
}

std::shared_ptr<M::IBannerView> HouseAdsAdMob::CreateBannerView(const std::string&, M::AdSize size, M::AdPosition) {
    return std::make_shared<MobBanner>(m_house, size);
}

// A constant; no screen or window is measured.
M::AdSize HouseAdsAdMob::AdaptiveBannerSizeFullWidth() const { return M::AdSize{360, 50, true}; }

// ---- audience network ----

std::shared_ptr<A::IInterstitialAd> HouseAdsAudience::CreateInterstitial(const std::string&, Engine::ObjectRef) {
    return std::make_shared<AudInterstitial>(m_house);
}

std::shared_ptr<A::IRewardedVideoAd> HouseAdsAudience::CreateRewardedVideo(const std::string&, Engine::ObjectRef) {
    return std::make_shared<AudRewarded>(m_house);
}

// ---- third network ----

void HouseAdsVendor::Initialize(const std::string& gameId, bool) {
    m_initialized = true;
    Engine::Log::Info("house ads: vendor started for " + gameId);
}

// Held weakly: the caller must keep the listener alive, and one that has gone is skipped when
// events are sent.
void HouseAdsVendor::AddListener(std::weak_ptr<V::IListener> listener) { m_listeners.push_back(std::move(listener)); }

void HouseAdsVendor::Load(const std::string& placementId) {
    std::weak_ptr<HouseAdsVendor> self = weak_from_this();
    m_house->StartLoad("vendor", [self, placementId](bool ok, const std::string&) {
        auto me = self.lock();
        if (!me) return;
        // Stored before the listeners are told, so IsReady already returns true inside OnAdsReady.
        // A failed load only stores false; listeners hear nothing of it.
        me->m_ready[placementId] = ok;
        if (ok)
            for (auto& w : me->m_listeners)
                if (auto l = w.lock()) l->OnAdsReady(placementId);
    });
}

bool HouseAdsVendor::IsReady(const std::string& placementId) const {
    // The banner placement is never loaded explicitly: it is ready whenever
    // the network fills.
    if (placementId == m_bannerId) return m_house->Fill("vendor") == HouseAdFill::Fill;
    auto it = m_ready.find(placementId);
    return it != m_ready.end() && it->second;
}

void HouseAdsVendor::Show(const std::string& placementId, const V::ShowOptions&) {
    // Used up by showing, so the placement must be loaded again before it is ready.
    m_ready[placementId] = false;
    // Any placement other than m_videoId is treated as rewarded.
    const bool rewarded = placementId != m_videoId;
    std::weak_ptr<HouseAdsVendor> self = weak_from_this();
    // HouseAds does not tell the closed callback whether the reward was paid, so the two callbacks
    // share this flag. It lives on the heap because HouseAds copies the reward function before
    // calling it, and a flag captured by value would change only in that copy.
    auto paid = std::make_shared<bool>(false);
    m_house->ShowCard(
        "vendor", rewarded ? HouseAdCard::Rewarded : HouseAdCard::Interstitial, [paid] { *paid = true; },
        [self, placementId, paid, rewarded] {
            // A rewarded card closed at 2 of 5 s gives Skipped, and after the full 5 s Finished.
            // An interstitial gives Finished however it ends.
            if (auto me = self.lock())
                me->Finish(placementId, rewarded && !*paid ? V::ShowResult::Skipped : V::ShowResult::Finished);
        });
}

void HouseAdsVendor::ShowBanner(const std::string& placementId) {
    m_house->ShowBanner("vendor");
    // Reported at once, while the strip is still up; taking it down later sends no event.
    Finish(placementId, V::ShowResult::Finished);
}

void HouseAdsVendor::Finish(const std::string& placementId, V::ShowResult result) {
    // The copy allows a listener to add another from OnAdsDidFinish without upsetting the loop;
    // the new one hears only later results.
    auto listeners = m_listeners;
    for (auto& w : listeners)
        if (auto l = w.lock()) l->OnAdsDidFinish(placementId, result);
}

}  // namespace Local
