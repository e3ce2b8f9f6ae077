/*
 * Swaps the outside services that the ads code looks up globally for ones the test owns: the
 * clock, the remote values, the three networks and the current level. The constructor installs
 * them and the destructor takes them out again, so the next test begins with its own. A test sets
 * its values first, then creates the manager, then steps the world frame by frame. Results come
 * back through the callback made by Record, which writes into an Outcome the test holds.
 */
#pragma once
// A headless world with the three ad network fakes installed, remote values
// a test can set, a level it can set, and a recorder for request outcomes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/Ads.h"
#include "analytics/GAWrapper.h"
#include "platform/AdNetworks.h"
#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/local/FakeAdAudience.h"
#include "platform/local/FakeAdMob.h"
#include "platform/local/FakeAdVendor.h"
#include "player/Game.h"
#include "tests/support/HeadlessWorld.h"

namespace AdsTest {

// Remote configuration as a map; ready from the start.
class RemoteValues final : public Engine::IAnalyticsService {
public:
    std::map<std::string, std::string> Values;
    void Initialize() override {}
    ListenerId AddRemoteConfigListener(Listener) override { return 1; }
    void RemoveRemoteConfigListener(ListenerId) override {}
    bool IsRemoteConfigReady() override { return true; }
    std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultText) override {
        // An entry with an empty text is returned as it is; just a missing key gives the caller's
        // default.
        auto it = Values.find(key);
        return it == Values.end() ? defaultText : it->second;
    }
    void SetCustomDimension01(const std::string&) override {}
    void AddDesignEvent(const std::string&) override {}
    void AddProgressionEvent(Engine::ProgressionStatus, const std::string&, const std::string&) override {}
    void AddProgressionEvent(Engine::ProgressionStatus, const std::string&, const std::string&,
                             const std::string&) override {}
    void AddResourceEvent(Engine::ResourceFlow, const std::string&, float, const std::string&,
                          const std::string&) override {}
};

// What one request's callback saw.
struct Outcome {
    int Calls = 0;
    bool Succ = false;
    bool Rewarded = false;
    uint64_t Frame = 0;
};

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture() {
        // The clock and level lambdas read the members at each call, so a test may change either
        // one even after the manager has started.
        Engine::LocalClock::SetProvider([this] { return Clock; });
        Engine::Analytics::Install(Remote);
        GAWrapper::ResetWarningsForTests();
        Vendor->BannerId = "banner";
        Vendor->VideoId = "video";
        Vendor->RewardedId = "rewardedVideo";
        Engine::AdNetworks::Install(AdMob, Audience, Vendor);
        Ads::SetCurrentLevelSource([this] { return Level; });
        Ads::Instance = {};
    }
    ~AdsFixture() override {
        // The installed lambdas hold this fixture's address, so they are removed here, before the
        // members they read are destroyed.
        Ads::SetCurrentLevelSource(nullptr);
        Engine::AdNetworks::Reset();
        Engine::Analytics::Install(nullptr);
        Engine::LocalClock::SetProvider(nullptr);
        Ads::Instance = {};
    }

    // Creates the manager (its start-up runs at once).
    Ads& StartAds() {
        AdsObject = World.CreateObject("Ads");
        AdsRef = AdsObject->AddComponent<Ads>();
        return *AdsRef;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) World.Step(1.0 / 60.0);
    }
    // The callback shares ownership of the outcome, so a late call still has somewhere to write.
    // Calls adds up, while the other fields keep the last call's values.
    AdCallback Record(std::shared_ptr<Outcome> out) {
        return [out, this](bool succ, bool rewarded) {
            ++out->Calls;
            out->Succ = succ;
            out->Rewarded = rewarded;
            out->Frame = World.FrameCount();
        };
    }
    std::shared_ptr<Outcome> NewOutcome() { return std::make_shared<Outcome>(); }
    // Moves the wall clock without running a frame. From 12:00:00, adding 90 leaves Second at 90
    // and the minute at 0.
    void AdvanceClock(int seconds) {
        Clock.Second += seconds;  // normalised by the ads manager's arithmetic
    }

    // Declared before World, so it is built before the world and destroyed after it.
    KwTest::GameProcessState m_state{{.Resources = KW_TEST_RESOURCES_DIR}};
    Engine::World World;
    std::shared_ptr<Local::FakeAdMobSdk> AdMob = std::make_shared<Local::FakeAdMobSdk>();
    std::shared_ptr<Local::FakeAdAudienceSdk> Audience = std::make_shared<Local::FakeAdAudienceSdk>();
    std::shared_ptr<Local::FakeAdVendorSdk> Vendor = std::make_shared<Local::FakeAdVendorSdk>();
    std::shared_ptr<RemoteValues> Remote = std::make_shared<RemoteValues>();
    Engine::LocalTime Clock{2026, 3, 14, 12, 0, 0, 0};
    int Level = 1;
    Engine::ObjectRef AdsObject;
    Engine::Ref<Ads> AdsRef;
};

}  // namespace AdsTest
