// Drives thousands of random sequences of requests and SDK behaviour
// (events now, later, from other threads, duplicated, missing or late;
// throwing SDKs; the manager destroyed mid-request) through the fakes and
// checks that every request's callback ran exactly once, one frame after its
// outcome was fixed, and that the pending list drains.
//
// The seed is printed; set KW_ADS_SEED to replay one run.
#include <cstdlib>
#include <iostream>
#include <random>

#include "AdsTestFixture.h"

using namespace AdsTest;
using Local::FakeAdEvent;
using Local::FakeAdFormat;
using Local::FakeAdWhen;

namespace {

// Runs 1500 random sequences, each with its own world, fake SDKs and manager. A sequence takes 20
// to 49 random steps, then 40 quiet frames in which timeouts can expire, and finally destroys the
// manager if it is still there. The recorded Outcome of a request is then compared with the state
// of its AdTask, which is kept for that purpose. All choices draw from one seeded generator, so
// adding, removing or reordering a draw changes what an old seed plays.
struct Request {
    std::shared_ptr<AdTask> Task;
    std::shared_ptr<Outcome> Out;
    bool Throws = false;  // the caller's callback fails
};

class AdsProperty : public AdsFixture {};

// Text that is not a number reads as 0, which is then used as the seed.
uint64_t SeedFromEnvironment() {
    if (const char* s = std::getenv("KW_ADS_SEED")) return std::strtoull(s, nullptr, 10);
    return std::random_device{}();
}

}  // namespace

TEST_F(AdsProperty, EveryCallbackRunsOnceOneFrameAfterItsOutcomeWhateverTheNetworksDo) {
    const uint64_t seed = SeedFromEnvironment();
    std::cout << "ads property seed: " << seed << " (replay with KW_ADS_SEED=" << seed << ")\n";
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };

    Engine::ScopedLogCapture quiet;
    constexpr int kSequences = 1500;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence) + " of seed " + std::to_string(seed));
        Engine::World world;
        auto adMob = std::make_shared<Local::FakeAdMobSdk>();
        auto vendor = std::make_shared<Local::FakeAdVendorSdk>();
        vendor->BannerId = "banner";
        vendor->VideoId = "video";
        vendor->RewardedId = "rewardedVideo";
        // Unsupported in one sequence out of eight.
        vendor->Supported = pick(8) != 0;
        adMob->FillOnLoad = pick(3) == 0;
        vendor->FillOnLoad = pick(3) == 0;
        Engine::AdNetworks::Install(adMob, std::make_shared<Local::FakeAdAudienceSdk>(), vendor);
        // The handle is static and outlives a sequence; a manager left in it would make the new
        // one remove itself.
        Ads::Instance = {};
        auto object = world.CreateObject("Ads");
        Ads& ads = *object->AddComponent<Ads>();
        // A quarter of a second is 15 frames, well inside the 40 that follow the random steps.
        ads.BannerTimeout = ads.InterstitialTimeout = ads.RewardedVideoTimeout = 0.25;

        std::vector<Request> requests;
        bool destroyed = false;
        const int steps = 20 + pick(30);
        for (int step = 0; step < steps; ++step) {
            // One draw picks the step: 20% requests, 50% events, 8% readiness, 4% throwing, 2%
            // destruction, 16% a frame. Once the manager is gone, a draw for a request sends an
            // event and a draw for destruction steps a frame.
            const int op = pick(100);
            if (op < 20 && !destroyed) {
                const auto type = static_cast<AdType>(pick(3));
                auto out = std::make_shared<Outcome>();
                auto task = std::make_shared<AdTask>(type, ads.ListOf(type), [out, &world](bool s, bool r) {
                    ++out->Calls;
                    out->Succ = s;
                    out->Rewarded = r;
                    out->Frame = world.FrameCount();
                });
                task->Placement = static_cast<AdPlacement>(pick(5));
                const bool throws = pick(10) == 0;
                if (throws) {
                    // The recording callback runs first, so the call is counted even though the
                    // wrapper then throws.
                    auto recorded = task->Callback;
                    task->Callback = [recorded](bool s, bool r) {
                        recorded(s, r);
                        throw std::runtime_error("caller failed");
                    };
                }
                ads.StartTask(task);
                // Callers may rely on their callback never running before StartTask returns.
                ASSERT_EQ(out->Calls, 0) << "a callback ran inside the request";
                requests.push_back({task, out, throws});
            } else if (op < 70) {
                const auto format = static_cast<FakeAdFormat>(pick(3));
                const auto event = static_cast<FakeAdEvent>(pick(7));
                const int w = pick(4);
                const FakeAdWhen when = w == 0   ? FakeAdWhen::Now()
                                        : w == 1 ? FakeAdWhen::Later(1 + pick(3))
                                        : w == 2 ? FakeAdWhen::FromThread()
                                                 : FakeAdWhen::FromThread(1 + pick(2));
                const int times = pick(5) == 0 ? 2 : 1;  // duplicates
                for (int t = 0; t < times; ++t) {
                    // The result is ignored, as there may be no ad of that format to report on.
                    if (pick(2) == 0)
                        adMob->Deliver(format, event, when);
                    else
                        vendor->Deliver(format, event, when);
                }
            } else if (op < 78) {
                vendor->SetReady(pick(3) == 0 ? "banner" : pick(2) ? "video" : "rewardedVideo", pick(2) == 0);
            } else if (op < 82) {
                // Each draw replaces the previous setting, which lasts until the next such step.
                adMob->ThrowOn = pick(2) ? std::vector<std::string>{} : std::vector<std::string>{"Show"};
                vendor->ThrowOn = pick(3) ? std::vector<std::string>{} : std::vector<std::string>{"Show", "IsReady"};
            } else if (op < 84 && !destroyed) {
                world.Destroy(object);
                destroyed = true;
            } else {
                world.Step(1.0 / 60.0);
            }
        }
        // Long enough for every timeout, with late events still arriving.
        for (int i = 0; i < 40; ++i) {
            // Six late events, at i = 0, 7, 14, 21, 28 and 35.
            if (i % 7 == 0) adMob->Deliver(static_cast<FakeAdFormat>(pick(3)), static_cast<FakeAdEvent>(pick(7)));
            world.Step(1.0 / 60.0);
        }
        // Only an open ad may still be waiting (a full-screen ad for its
        // viewer, a banner view for its fill); the manager going away answers
        // it like every other pending request.
        if (!destroyed) {
            // Counted from the tasks themselves, so the pending list is checked against an
            // independent figure.
            size_t open = 0;
            for (const Request& r : requests)
                if (!r.Task->IsFinished()) {
                    ASSERT_TRUE(r.Task->IsOpen()) << "a request neither open nor answered";
                    ++open;
                }
            ASSERT_EQ(ads.PendingTaskCount(), open) << "the pending list holds only open ads";
            world.Destroy(object);
            destroyed = true;
            // The first step removes the manager, the second runs the callbacks it owes.
            world.Step(1.0 / 60.0);
            world.Step(1.0 / 60.0);
        }
        for (size_t i = 0; i < requests.size(); ++i) {
            const Request& r = requests[i];
            ASSERT_EQ(r.Out->Calls, 1) << "request " << i << (r.Throws ? " (failing callback)" : "");
            ASSERT_TRUE(r.Task->IsFinished());
            // Holds for reports, timeouts and destruction alike: settled in frame 30, called in
            // frame 31.
            ASSERT_EQ(r.Out->Frame, r.Task->FinishedFrame() + 1) << "request " << i;
            ASSERT_EQ(r.Out->Succ, r.Task->IsReqSucc());
            ASSERT_EQ(r.Out->Rewarded, r.Task->IsRewarded());
            // A reward without success would be a contradiction.
            if (r.Out->Rewarded) {
                ASSERT_TRUE(r.Out->Succ);
            }
        }
    }
}
