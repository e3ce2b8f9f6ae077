#pragma once
// Scriptable fake of the engine maker's ad SDK for tests: records every call,
// keeps which placements are ready, and reports to its listeners any event
// for a placement (or for the placement of a format, once told the ids).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AdsVendorSdk.h"
#include "platform/local/FakeAdEvents.h"

namespace Local {

class FakeAdVendorSdk final : public Engine::VendorSdk::ISdk, public FakeAdCallLog {
public:
    bool Supported = true;
    bool Initialized = false;
    // Placements become ready as soon as they are loaded.
    bool FillOnLoad = false;
    std::map<std::string, bool> Ready;
    std::vector<std::weak_ptr<Engine::VendorSdk::IListener>> Listeners;
    // Which placement a format means, for Deliver(format, ...).
    std::string BannerId, VideoId, RewardedId;

    void SetReady(const std::string& placementId, bool ready) { Ready[placementId] = ready; }

    // loaded: ready + ready report; failed: finished(Failed); closed:
    // finished(Skipped); rewarded: finished(Finished); opened/shown: started.
    bool DeliverFor(const std::string& placementId, FakeAdEvent event, FakeAdWhen when = FakeAdWhen::Now());
    bool Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when = FakeAdWhen::Now());
    // A finished report with any result, also one outside the three values.
    void DeliverFinished(const std::string& placementId, Engine::VendorSdk::ShowResult result,
                         FakeAdWhen when = FakeAdWhen::Now());

    bool IsSupported() const override { return Supported; }
    void Initialize(const std::string& gameId, bool testMode) override;
    void AddListener(std::weak_ptr<Engine::VendorSdk::IListener> listener) override;
    void Load(const std::string& placementId) override;
    bool IsReady(const std::string& placementId) const override;
    void Show(const std::string& placementId, const Engine::VendorSdk::ShowOptions& options) override;
    bool IsInitialized() const override { return Initialized; }
    void SetBannerPosition(Engine::VendorSdk::BannerPosition position) override;
    void ShowBanner(const std::string& placementId) override;
};

}  // namespace Local
