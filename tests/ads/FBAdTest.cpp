// The audience network's adapter on its own: the manager keeps it out of mediation, so here it
// is made by hand, handed the main-thread door, and given tasks through a list that holds only
// it. A task it passes on therefore runs out of networks and fails; one it serves reports from
// the SDK's events.
#include <memory>
#include <string>
#include <vector>

#include "AdsTestFixture.h"
#include "ads/AdDispatcher.h"
#include "ads/AdSettings.h"
#include "ads/FBAd.h"

using namespace AdsTest;
using Local::FakeAdEvent;
using Local::FakeAdFormat;
using Local::FakeAdWhen;

namespace {

// The ids of the shipped settings.
const std::string kInterstitialId = "100000000000000_200000000000002";
const std::string kSkipId = "100000000000000_200000000000003";
const std::string kParkingId = "100000000000000_200000000000004";
const std::string kCoinId = "100000000000000_200000000000005";

class FBAdTest : public AdsFixture {
protected:
    // Starts the manager (for the tasks' frames), then the adapter on the given platform.
    FBAd& StartAdapter(Engine::RuntimePlatform platform = Engine::RuntimePlatform::Android) {
        // The platform has to be set before the adapter is made and initialised, because it
        // decides whether rewarded videos are created.
        Engine::Device::SetPlatform(platform);
        StartAds();
        Audience->Calls.clear();  // the manager never touches this network; start clean anyway
        Adapter = std::make_shared<FBAd>(AdSettings::Load(), AdsObject);
        Adapter->SetDispatcher(std::make_shared<AdDispatcher>(World));
        Adapter->Init();
        // With the adapter as the one entry, a task it passes on has no further network to try,
        // which is how the tests see a pass: one call with Succ false.
        List = std::make_shared<AdBaseList>(AdBaseList{Adapter});
        return *Adapter;
    }
    // Returns after the one frame in which the adapter is asked, so calls on the SDK can be
    // checked at once. The outcome may still be untouched then; tests step three more frames
    // before they expect a failure to have been called back.
    std::shared_ptr<Outcome> Request(AdType type, AdPlacement placement = AdPlacement::SkipReward) {
        auto out = NewOutcome();
        auto task = std::make_shared<AdTask>(type, List, Record(out));
        task->Placement = placement;
        AdsRef->StartTask(task);
        Frames(1);  // the adapter is asked one frame later
        return out;
    }
    // Events of the rewarded video of one placement id, now.
    const Engine::AudienceSdk::RewardedVideoHandlers& Video(const std::string& id) {
        auto v = Audience->RewardedFor(id);
        EXPECT_TRUE(v) << "no rewarded video for " << id;
        // The function returns a reference, so the fallback for a missing video must outlive the
        // call; a static does. The failed expectation above has already marked the test as failed.
        static const Engine::AudienceSdk::RewardedVideoHandlers none;
        return v ? v->Handlers : none;
    }

    std::shared_ptr<FBAd> Adapter;
    std::shared_ptr<AdBaseList> List;
};

// The creation order also fixes the names the other tests use: rewarded#1 is the skip video,
// rewarded#2 parking and rewarded#3 coin. Four objects with one create and one load each make
// eight calls in all.
TEST_F(FBAdTest, OnAndroidInitPreloadsTheInterstitialAndOneVideoPerPlacementInOrder) {
    StartAdapter();
    EXPECT_EQ(Audience->Calls, (std::vector<std::string>{"CreateInterstitial " + kInterstitialId, "interstitial#1.Load",
                                                         "CreateRewardedVideo " + kSkipId, "rewarded#1.Load",
                                                         "CreateRewardedVideo " + kParkingId, "rewarded#2.Load",
                                                         "CreateRewardedVideo " + kCoinId, "rewarded#3.Load"}));
    // Every object is registered with the ads manager's scene object.
    EXPECT_TRUE(Audience->Interstitials[0]->Host == AdsObject);
    for (auto& v : Audience->RewardedVideos) EXPECT_TRUE(v->Host == AdsObject);
}

// Off Android the interstitial is still created, but no rewarded video is, so even the placements
// that have an id are never ready and each request ends in one failed callback.
TEST_F(FBAdTest, ElsewhereNoVideoExistsAndEveryRewardedRequestIsPassedOn) {
    StartAdapter(Engine::RuntimePlatform::Desktop);
    EXPECT_TRUE(Audience->RewardedVideos.empty());
    EXPECT_EQ(Audience->Count("CreateInterstitial"), 1u);
    for (AdPlacement p : {AdPlacement::SkipReward, AdPlacement::Parking, AdPlacement::CoinReward}) {
        EXPECT_FALSE(Adapter->IsRewardedVideoReady(p));
        auto out = Request(AdType::RewardedVideo, p);
        Frames(3);
        EXPECT_EQ(out->Calls, 1) << AdPlacementName(p);
        EXPECT_FALSE(out->Succ) << AdPlacementName(p);
    }
}

TEST_F(FBAdTest, AnInterstitialShowsOnlyOnceLoadedReportsOnCloseAndLoadsTheNext) {
    Engine::ScopedLogCapture log;
    StartAdapter();
    auto& sdk = *Audience->Interstitials[0];

    // Not loaded yet: the same object loads again and the task moves on.
    auto early = Request(AdType::Interstitial);
    // One load comes from Init and the second from this early request, which asks for a load
    // instead of a show.
    EXPECT_EQ(Audience->Count("interstitial#1.Load"), 2u);
    EXPECT_EQ(Audience->Count("interstitial#1.Show"), 0u);
    Frames(3);
    EXPECT_EQ(early->Calls, 1);
    EXPECT_FALSE(early->Succ);

    // Handlers called on the test's own thread act at once, so the log and the loaded state can be
    // checked without a frame in between. A failed load does not stop a later Loaded from making
    // the same object usable.
    sdk.Handlers.Failed("No fill");
    EXPECT_TRUE(log.Contains("Interstitial ad failed to load with error: No fill"));
    sdk.Handlers.Loaded();
    EXPECT_TRUE(log.Contains("Interstitial ad loaded."));
    auto shown = Request(AdType::Interstitial);
    EXPECT_EQ(Audience->Count("interstitial#1.Show"), 1u);
    sdk.Handlers.ImpressionLogged();
    sdk.Handlers.Clicked();
    EXPECT_TRUE(log.Contains("Interstitial ad logged impression."));
    EXPECT_TRUE(log.Contains("Interstitial ad clicked."));
    // Three frames were enough for the early request to fail, so a count of zero here means the
    // task is truly waiting for the close.
    Frames(3);
    EXPECT_EQ(shown->Calls, 0) << "an interstitial being shown reports only when closed";

    // Shown once: a second request before the next load is passed on.
    auto second = Request(AdType::Interstitial);
    Frames(3);
    EXPECT_EQ(second->Calls, 1);
    EXPECT_FALSE(second->Succ);
    EXPECT_EQ(Audience->Count("interstitial#1.Show"), 1u);

    // Counted after the second request, because a request that finds nothing loaded asks for a
    // load as well. The difference of one below then belongs to the close alone.
    const size_t loads = Audience->Count("interstitial#1.Load");
    sdk.Handlers.Closed();
    EXPECT_TRUE(log.Contains("Interstitial ad closed."));
    EXPECT_EQ(Audience->Count("interstitial#1.Load"), loads + 1);
    EXPECT_EQ(Audience->Interstitials.size(), 1u) << "the same object is loaded every time";
}

// Succ means the advert was served, and for an interstitial the close is what reports it. Rewarded
// stays false, since only the video events can grant a reward.
TEST_F(FBAdTest, AClosedInterstitialReportsServedOnItsTask) {
    StartAdapter();
    auto& sdk = *Audience->Interstitials[0];
    sdk.Handlers.Loaded();
    auto out = Request(AdType::Interstitial);
    ASSERT_EQ(Audience->Count("interstitial#1.Show"), 1u);
    sdk.Handlers.Closed();
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_FALSE(out->Rewarded);
}

// The events a shown rewarded video sends, and what the game must hear.
struct VideoCase {
    const char* Name;
    // Sent in this order with one frame after each, so an earlier event can be dealt with before
    // the next one arrives.
    std::vector<const char*> Events;  // "complete", "succeeded", "closed"
    // The reward expected in the callback. Succ is not part of the case because it must be true in
    // all of them, even when the player closes early.
    bool Rewarded;
    // Lines that must appear in the log; a case need not list every line its events write.
    std::vector<std::string> Logs;
};

class FBAdVideo : public FBAdTest, public ::testing::WithParamInterface<VideoCase> {};

// Complete or Succeeded before the close grants the reward, and the events after it add no second
// call. When Closed comes first the task is settled without a reward, and a Complete that follows
// is logged but changes nothing.
TEST_P(FBAdVideo, TheFirstReportWinsAndTheCallbackRunsOnce) {
    const VideoCase& c = GetParam();
    Engine::ScopedLogCapture log;
    StartAdapter();
    Video(kSkipId).Loaded();
    EXPECT_TRUE(log.Contains("RewardedVideo ad loaded."));
    ASSERT_TRUE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward));
    auto out = Request(AdType::RewardedVideo, AdPlacement::SkipReward);
    ASSERT_EQ(Audience->Count("rewarded#1.Show"), 1u);
    EXPECT_FALSE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward)) << "shown: no longer ready";
    // Taken after the show, so the check at the end counts only the loads caused by the events:
    // one for the close and none for Complete or Succeeded.
    const size_t loads = Audience->Count("rewarded#1.Load");
    for (const char* e : c.Events) {
        const std::string event = e;
        if (event == "complete") Video(kSkipId).Complete();
        if (event == "succeeded") Video(kSkipId).Succeeded();
        if (event == "closed") Video(kSkipId).Closed();
        Frames(1);
    }
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(out->Rewarded, c.Rewarded);
    for (auto& line : c.Logs) EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(Audience->Count("rewarded#1.Load"), loads + 1) << "the close loads the same video again";
}

// The generator at the end turns Name into part of the test's name, so each Name must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ads, FBAdVideo,
    ::testing::Values(
        VideoCase{"CompleteSucceededClosed",
                  {"complete", "succeeded", "closed"},
                  true,
                  {"RewardedVideo ad complete.", "RewardedVideo ad Succeed.", "RewardedVideo ad closed."}},
        VideoCase{"SucceededThenClosed", {"succeeded", "closed"}, true, {"RewardedVideo ad Succeed."}},
        VideoCase{"ClosedEarly", {"closed"}, false, {"RewardedVideo ad closed."}},
        VideoCase{"ClosedThenLateComplete", {"closed", "complete"}, false, {"RewardedVideo ad complete."}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FBAdTest, EachPlacementHasItsOwnVideoAndPlacementsWithoutOnePassAtOnce) {
    StartAdapter();
    Video(kParkingId).Loaded();
    EXPECT_TRUE(Adapter->IsRewardedVideoReady(AdPlacement::Parking));
    EXPECT_FALSE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward)) << "another placement's load";
    auto parking = Request(AdType::RewardedVideo, AdPlacement::Parking);
    EXPECT_EQ(Audience->Count("rewarded#2.Show"), 1u);
    EXPECT_EQ(Audience->Count("rewarded#1.Show"), 0u);

    // Counts every kind of SDK call, so a create or a load made for these placements would show up
    // as well as a show.
    const size_t before = Audience->Calls.size();
    for (AdPlacement p : {AdPlacement::ReviveReward, AdPlacement::SkinReward}) {
        EXPECT_FALSE(Adapter->IsRewardedVideoReady(p));
        auto out = Request(AdType::RewardedVideo, p);
        Frames(3);
        EXPECT_EQ(out->Calls, 1) << AdPlacementName(p);
        EXPECT_FALSE(out->Succ) << AdPlacementName(p);
    }
    EXPECT_EQ(Audience->Calls.size(), before) << "nothing asked of the SDK for a placement without an id";
    // The parking video was shown but never closed, so its task is still open. The other requests
    // failing around it must not settle it.
    EXPECT_EQ(parking->Calls, 0);
}

// No Closed event is sent here, so nothing has reloaded the video after its show. The second
// request has to start that load itself, and it fails its own task instead of waiting for the
// load.
TEST_F(FBAdTest, AVideoAskedForAgainBeforeItReloadedIsLoadedAgainAndTheTaskPassedOn) {
    Engine::ScopedLogCapture log;
    StartAdapter();
    Video(kCoinId).Failed("No fill");
    EXPECT_TRUE(log.Contains("RewardedVideo ad failed to load with error: No fill"));
    Video(kCoinId).Loaded();
    auto shown = Request(AdType::RewardedVideo, AdPlacement::CoinReward);
    ASSERT_EQ(Audience->Count("rewarded#3.Show"), 1u);
    Video(kCoinId).ImpressionLogged();
    Video(kCoinId).Clicked();
    EXPECT_TRUE(log.Contains("RewardedVideo ad logged impression."));
    EXPECT_TRUE(log.Contains("RewardedVideo ad clicked."));

    const size_t loads = Audience->Count("rewarded#3.Load");
    auto again = Request(AdType::RewardedVideo, AdPlacement::CoinReward);
    // The hex escapes can run straight into the S because S is not a hex digit; a letter from A to
    // F in that place would be read as part of the last escape.
    EXPECT_TRUE(log.Contains("FBADS\xE2\x80\x94ShowRewardedVideo,isLoad false,request again..."));
    EXPECT_EQ(Audience->Count("rewarded#3.Load"), loads + 1);
    EXPECT_EQ(Audience->Count("rewarded#3.Show"), 1u);
    Frames(3);
    EXPECT_EQ(again->Calls, 1);
    EXPECT_FALSE(again->Succ);
}

// Handlers may run on a thread of the SDK, so the adapter hands the work to the dispatcher it got
// in StartAdapter. Readiness changes when the world steps, not when the event arrives, which is
// why it is checked both before and after the frame.
TEST_F(FBAdTest, ALoadReportedFromAnotherThreadCountsFromTheNextFrame) {
    StartAdapter();
    auto v = Audience->RewardedFor(kSkipId);
    ASSERT_TRUE(v);
    Local::DeliverFakeAdEvent(FakeAdWhen::FromThread(), v->Handlers.Loaded);
    EXPECT_FALSE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward)) << "nothing of the game ran on that thread";
    Frames(1);
    EXPECT_TRUE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward));
}

TEST_F(FBAdTest, EveryBannerTaskIsPassedOnAndTheCallStillSaysTrue) {
    StartAdapter();
    auto out = NewOutcome();
    auto task = std::make_shared<AdTask>(AdType::Banner, List, Record(out));
    AdsRef->StartTask(task);  // asks the adapter next frame
    // One frame until the adapter is asked and three for the failure to come back, the same wait
    // as Request followed by Frames(3).
    Frames(4);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_FALSE(out->Succ);
    // Directly: the answer is true even though nothing is shown.
    auto direct = NewOutcome();
    auto t2 = std::make_shared<AdTask>(AdType::Banner, List, Record(direct));
    // The return value therefore says nothing about whether a banner was served; the task's
    // callback is what reports the failure. A null task gets the same answer.
    EXPECT_TRUE(Adapter->ShowBanner(t2));
    EXPECT_TRUE(Adapter->ShowBanner(nullptr));
    Frames(4);
    EXPECT_EQ(direct->Calls, 1);
    // The eight calls are the preloads from Init, a create and a load for the interstitial and for
    // each of the three videos.
    EXPECT_EQ(Audience->Calls.size(), 8u) << "no banner call reaches the SDK";
}

TEST_F(FBAdTest, DestroyReleasesEverythingItMadeAndSaysSo) {
    Engine::ScopedLogCapture log;
    StartAdapter();
    Adapter->OnDestroy();
    EXPECT_TRUE(log.Contains("FBAd was destroyed!"));
    EXPECT_TRUE(Audience->Interstitials[0]->Released);
    for (auto& v : Audience->RewardedVideos) EXPECT_TRUE(v->Released) << v->Name;
    // None of the videos had loaded, so this checks that asking after the release is still
    // answered with a plain no.
    EXPECT_FALSE(Adapter->IsRewardedVideoReady(AdPlacement::SkipReward));
    // A request after that finds nothing to show and passes on.
    auto out = Request(AdType::Interstitial);
    // The task still ends in a callback after the adapter is destroyed, so a caller waiting on it
    // is not left hanging.
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_FALSE(out->Succ);
}

}  // namespace
