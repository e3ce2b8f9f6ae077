#pragma once
// Scriptable fake of the audience ad network's SDK for tests: records every
// call, keeps every object with its handlers, and delivers any event to the
// latest object of a format (for rewarded videos, the one shown last).
#include <memory>
#include <string>
#include <vector>

#include "platform/AdsAudienceSdk.h"
#include "platform/local/FakeAdEvents.h"

namespace Local {

class FakeAdAudienceSdk final : public Engine::AudienceSdk::ISdk, public FakeAdCallLog {
public:
    struct Interstitial final : Engine::AudienceSdk::IInterstitialAd {
        FakeAdAudienceSdk* Sdk = nullptr;
        std::string Name, PlacementId;
        Engine::ObjectRef Host;
        Engine::AudienceSdk::InterstitialHandlers Handlers;
        bool Released = false;
        void SetHandlers(Engine::AudienceSdk::InterstitialHandlers h) override { Handlers = std::move(h); }
        void Load() override;
        void Show() override;
        void Release() override;
    };
    struct Rewarded final : Engine::AudienceSdk::IRewardedVideoAd {
        FakeAdAudienceSdk* Sdk = nullptr;
        std::string Name, PlacementId;
        Engine::ObjectRef Host;
        Engine::AudienceSdk::RewardedVideoHandlers Handlers;
        bool Released = false;
        void SetHandlers(Engine::AudienceSdk::RewardedVideoHandlers h) override { Handlers = std::move(h); }
        void Load() override;
        void Show() override;
        void Release() override;
    };

    std::vector<std::shared_ptr<Interstitial>> Interstitials;
    std::vector<std::shared_ptr<Rewarded>> RewardedVideos;

    // Rewarded maps to "complete"; use DeliverSucceeded for the other report.
    bool Deliver(FakeAdFormat format, FakeAdEvent event, FakeAdWhen when = FakeAdWhen::Now());
    bool DeliverSucceeded(FakeAdWhen when = FakeAdWhen::Now());
    // The rewarded video of one placement id, or null.
    std::shared_ptr<Rewarded> RewardedFor(const std::string& placementId) const;

    std::shared_ptr<Engine::AudienceSdk::IInterstitialAd> CreateInterstitial(const std::string& placementId,
                                                                             Engine::ObjectRef host) override;
    std::shared_ptr<Engine::AudienceSdk::IRewardedVideoAd> CreateRewardedVideo(const std::string& placementId,
                                                                               Engine::ObjectRef host) override;

private:
    std::shared_ptr<Rewarded> m_lastShown;
};

}  // namespace Local
