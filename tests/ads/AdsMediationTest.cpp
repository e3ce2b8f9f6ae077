// The ads manager's mediation: network order, walking the list, the first
// report winning, one callback per request whatever the networks do.
#include <stdexcept>

#include "AdsTestFixture.h"
#include "ads/AdBase.h"

using namespace AdsTest;
using Local::FakeAdEvent;
using Local::FakeAdFormat;
using Local::FakeAdWhen;

namespace {
// Checks how the ads manager walks its networks for a request and how it answers the caller. A
// test starts a manager on fake SDKs, makes requests whose callbacks write into an Outcome, then
// plays the networks' part by delivering events and stepping frames. An adapter either serves a
// task or the walk moves on to the next network, and the callback comes in a later frame than the
// report that settled the task. The exact number of stepped frames is therefore part of what is
// tested, and extra frames at the end of a test give a second callback the chance to show up.
class AdsMediation : public AdsFixture {};
}  // namespace

// The lists hold weak references, hence the lock() before an adapter is read. Their order is the
// order in which networks are asked, so swapping the two would change who is offered a request
// first.
TEST_F(AdsMediation, EveryTypeAsksAdMobThenVendorAndTheAudienceNetworkIsNeverStarted) {
    Ads& ads = StartAds();
    ASSERT_EQ(ads.Adapters().size(), 2u);
    for (AdType type : {AdType::Banner, AdType::Interstitial, AdType::RewardedVideo}) {
        auto list = ads.ListOf(type);
        ASSERT_EQ(list->size(), 2u) << AdTypeName(type);
        EXPECT_EQ((*list)[0].lock()->Advertiser(), Advertiser::AdMob);
        EXPECT_EQ((*list)[1].lock()->Advertiser(), Advertiser::VendorAd);
    }
    // Orders count from zero: the second adapter carries 1, the same as its index in the lists
    // above.
    EXPECT_EQ(ads.Adapters()[1]->InterstitialOrder, 1);
    EXPECT_TRUE(Audience->Calls.empty());
    EXPECT_TRUE(AdMob->Has("Initialize ca-app-pub-0000000000000000~0000000001"));
}

// With no network to ask, the request must still be answered, and not from inside StartTask. If it
// is asked in frame 10, frame 11 passes without a call and the failure arrives in frame 12.
TEST_F(AdsMediation, EmptyListFailsTwoFramesLater) {
    Ads& ads = StartAds();
    auto out = NewOutcome();
    const uint64_t asked = World.FrameCount();
    // StartTask is called directly because the Show methods take no list from the caller, so they
    // could not be given an empty one.
    ads.StartTask(std::make_shared<AdTask>(AdType::Interstitial, std::make_shared<AdBaseList>(), Record(out)));
    Frames(1);
    EXPECT_EQ(out->Calls, 0);
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_EQ(out->Frame, asked + 2);
    EXPECT_FALSE(out->Succ);
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
}

// No Loaded event or SetReady comes first, so both networks turn the request down. The first is
// asked in frame one and the second in frame two.
TEST_F(AdsMediation, NeitherNetworkCanServeEachIsAskedOneFrameApartAndOneFailureComes) {
    Engine::ScopedLogCapture log;
    Ads& ads = StartAds();
    auto out = NewOutcome();
    ads.ShowInterstitial(Record(out));
    Frames(1);
    EXPECT_TRUE(log.Contains("load Interstitial fail RequestIntrstitial"));
    // Pins the pace of the walk: after one frame the second network must not have been asked yet.
    EXPECT_FALSE(log.Contains("[ShowInterstitial] Advertisement.IsReady: False"));
    Frames(1);
    EXPECT_TRUE(log.Contains("[ShowInterstitial] Advertisement.IsReady: False"));
    Frames(5);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_FALSE(out->Succ);
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
}

// Which reports a network sends for a shown rewarded video, and what the
// game must hear.
struct RewardCase {
    // Becomes the test's name suffix, so it must be unique and a valid identifier part.
    const char* Name;
    // Chooses which fake gets an ad ready and later sends the events.
    bool ViaVendor;
    // Sent in this order, one per frame.
    std::vector<FakeAdEvent> Events;
    // The two arguments the callback must receive; Succ can be true without a reward.
    bool Succ, Rewarded;
};

class RewardOutcomes : public AdsFixture, public ::testing::WithParamInterface<RewardCase> {};

// Only one network has a video ready. In the vendor cases AdMob is asked first, has nothing, and
// the walk goes on.
TEST_P(RewardOutcomes, FirstReportWinsAndTheCallbackRunsOnce) {
    const RewardCase& c = GetParam();
    Ads& ads = StartAds();
    if (c.ViaVendor)
        Vendor->SetReady("rewardedVideo", true);
    else
        ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Loaded));
    EXPECT_TRUE(ads.IsRewardedVideoReady(AdPlacement::SkipReward));
    auto out = NewOutcome();
    ads.ShowRewardedVideo(Record(out), AdPlacement::SkipReward);
    // The vendor is second in the list and is reached in the second frame; AdMob is reached in the
    // first. Delivering earlier would find no shown ad to report on.
    Frames(c.ViaVendor ? 2 : 1);
    for (FakeAdEvent e : c.Events) {
        if (c.ViaVendor)
            ASSERT_TRUE(Vendor->Deliver(FakeAdFormat::Rewarded, e));
        else
            ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Rewarded, e));
        // Separates the events, so that in AdMobCloseThenLateReward the close has been acted on
        // before the reward arrives and the outcome stays unrewarded.
        Frames(1);
    }
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_EQ(out->Succ, c.Succ);
    EXPECT_EQ(out->Rewarded, c.Rewarded);
}

// Closing a video early is still a success, just without a reward. In the last row the vendor
// fails and no network follows it, so the walk ends with Succ false.
INSTANTIATE_TEST_SUITE_P(
    Ads, RewardOutcomes,
    ::testing::Values(
        RewardCase{"AdMobRewardThenClose", false, {FakeAdEvent::Rewarded, FakeAdEvent::Closed}, true, true},
        RewardCase{"AdMobCloseOnly", false, {FakeAdEvent::Closed}, true, false},
        RewardCase{"AdMobCloseThenLateReward", false, {FakeAdEvent::Closed, FakeAdEvent::Rewarded}, true, false},
        RewardCase{"VendorFinished", true, {FakeAdEvent::Rewarded}, true, true},
        RewardCase{"VendorSkipped", true, {FakeAdEvent::Closed}, true, false},
        RewardCase{"VendorFailedToShowRunsOutOfNetworks", true, {FakeAdEvent::Failed}, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A task may go on to the next network after it was answered, but its callback is spent.
TEST_F(AdsMediation, LateFailureOnAFinishedBannerAsksTheNextNetworkWithoutASecondCallback) {
    Ads& ads = StartAds();
    Vendor->SetReady("banner", true);
    auto out = NewOutcome();
    ads.ShowBanner(Record(out));
    Frames(1);
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Loaded));
    Frames(2);
    ASSERT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(Vendor->Count("ShowBanner"), 0u);
    // The banner's refresh fails later: the second network takes over.
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Failed));
    // Time for the late failure to be acted on and for the vendor to be asked.
    Frames(2);
    EXPECT_EQ(Vendor->Count("ShowBanner banner"), 1u);
    // Rewarded is the event with which the vendor's fake reports a completed ad of other types
    // too. This second success must leave the count at 1.
    ASSERT_TRUE(Vendor->Deliver(FakeAdFormat::Banner, FakeAdEvent::Rewarded));
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
}

// A callback that throws and one that is null both end as a log line, and both tasks must still
// leave the pending list.
TEST_F(AdsMediation, AFailingOrMissingCallbackIsLoggedAndTheManagerCarriesOn) {
    Engine::ScopedLogCapture log;
    Ads& ads = StartAds();
    ads.ShowBanner([](bool, bool) { throw std::runtime_error("boom"); });
    ads.ShowInterstitial(nullptr);
    Frames(1);
    // AdMob's banner would otherwise stay open and wait. Its failure sends the walk past the
    // vendor, which has no banner, to the final failure that runs the throwing callback. The
    // interstitial needs no such push, as neither network has one.
    AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Failed);
    Frames(6);
    EXPECT_TRUE(log.ContainsSubstring("ad callback of Banner failed: boom"));
    EXPECT_TRUE(log.ContainsSubstring("ad callback of Interstitial failed: the request has no callback"));
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
    auto out = NewOutcome();
    // A fresh request after both failures shows that callbacks are still being run.
    ads.ShowInterstitial(Record(out));
    Frames(5);
    EXPECT_EQ(out->Calls, 1);
}

// Asking for a second banner destroys the first one's view. No report can come for the first
// request any more, yet it must not stay pending.
TEST_F(AdsMediation, ABannerRequestReplacedByANewerOneStillGetsItsAnswer) {
    Ads& ads = StartAds();
    // One second is 60 frames, so the 90 frames below reach past it.
    ads.BannerTimeout = 1.0;
    auto first = NewOutcome(), second = NewOutcome();
    ads.ShowBanner(Record(first));
    Frames(1);
    ads.ShowBanner(Record(second));
    Frames(1);  // the first banner view is gone, and its reports with it
    ASSERT_TRUE(AdMob->Banners[0]->Destroyed);
    // Answers the view that is left, which belongs to the second request; the first has to end in
    // failure.
    AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Loaded);
    Frames(90);
    EXPECT_EQ(second->Calls, 1);
    EXPECT_TRUE(second->Succ);
    EXPECT_EQ(first->Calls, 1);
    EXPECT_FALSE(first->Succ);
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
}

// An SDK may raise its events on a thread of its own, while game code must run within a frame.
TEST_F(AdsMediation, EventsFromAnotherThreadReachTheTaskOnlyAtTheNextFrame) {
    Ads& ads = StartAds();
    auto out = NewOutcome();
    AdMob->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Loaded);
    ads.ShowInterstitial(Record(out));
    Frames(1);
    // The ad has to be on screen before its close is sent, or the close would have no request to
    // settle.
    ASSERT_EQ(AdMob->Count("interstitial#1.Show"), 1u);
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Closed, FakeAdWhen::FromThread()));
    // Handed over, not yet acted on: nothing of the game ran on that thread.
    EXPECT_EQ(AdMob->Count("CreateInterstitial"), 1u);
    // The frame that picks the event up. If it was sent after frame 7, the task is settled in
    // frame 8 and the callback runs in frame 9.
    const uint64_t handedOver = World.FrameCount() + 1;
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(out->Frame, handedOver + 1);
    EXPECT_EQ(AdMob->Count("CreateInterstitial"), 2u);  // the next one preloads
}

// A network that takes a request without showing anything or passing it on:
// it is still loading, and reports (if ever) only when the test says so.
namespace {
class LoadingNetwork : public AdBase {
public:
    // Keeps the task alive and reachable, so a test can report through it after the manager has
    // given up.
    std::shared_ptr<AdTask> Taken;
    ::Advertiser Advertiser() const override { return ::Advertiser::VendorAd; }
    void Init() override {}
    bool ShowBanner(std::shared_ptr<AdTask> task) override { return Take(std::move(task)); }
    bool ShowInterstitial(std::shared_ptr<AdTask> task) override { return Take(std::move(task)); }
    bool ShowRewardedVideo(std::shared_ptr<AdTask> task) override { return Take(std::move(task)); }

private:
    // Returning false without touching the task leaves it neither open nor finished nor passed on,
    // the state that the loading timeout has to end.
    bool Take(std::shared_ptr<AdTask> task) {
        Taken = std::move(task);
        return false;
    }
};

// Builds a request whose list holds just this network, so there is no other one to fall back on.
std::shared_ptr<AdTask> LoadingRequest(const std::shared_ptr<LoadingNetwork>& network, AdType type,
                                       AdCallback callback) {
    // The list refers to the network weakly; the calling test must hold its own shared_ptr for as
    // long as the request runs.
    auto list = std::make_shared<AdBaseList>(AdBaseList{network});
    return std::make_shared<AdTask>(type, list, std::move(callback));
}
}  // namespace

// The timeout covers loading only: a network that never finishes loading is
// given up on after its ad type's timeout, and its late report changes nothing.
TEST_F(AdsMediation, ANetworkThatNeverFinishesLoadingIsGivenUpOnAfterItsTimeout) {
    struct Case {
        AdType Type;
        const char* Warning;
    };
    // The warnings name type and seconds, so a timeout applied to the wrong type fails the test.
    const std::vector<Case> cases = {
        {AdType::Banner, "ad request timed out: VendorAd did not report on its Banner within 2 s"},
        {AdType::Interstitial, "ad request timed out: VendorAd did not report on its Interstitial within 3 s"},
        {AdType::RewardedVideo, "ad request timed out: VendorAd did not report on its RewardedVideo within 4 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AdTypeName(c.Type));
        Engine::ScopedLogCapture log;
        Ads& ads = StartAds();
        // Three different values tell the settings apart. The waits below fit them all: 1.5 s is
        // short of the smallest, and 1.5 + 4 = 5.5 s is past the largest.
        ads.BannerTimeout = 2.0;
        ads.InterstitialTimeout = 3.0;
        ads.RewardedVideoTimeout = 4.0;
        auto network = std::make_shared<LoadingNetwork>();
        auto out = NewOutcome();
        ads.StartTask(LoadingRequest(network, c.Type, Record(out)));
        Frames(90);  // a second and a half: still loading
        ASSERT_TRUE(network->Taken);
        EXPECT_EQ(out->Calls, 0);
        Frames(60 * 4);
        EXPECT_EQ(out->Calls, 1);
        EXPECT_FALSE(out->Succ);
        EXPECT_TRUE(log.ContainsSubstring(c.Warning));
        // Reports success on a request that was already answered with failure; the count must stay
        // at 1.
        network->Taken->OnAdCompletedSuccess(true);
        Frames(3);
        EXPECT_EQ(out->Calls, 1);
        EXPECT_EQ(ads.PendingTaskCount(), 0u);
        // The next round starts its own manager, which would remove itself if this one were still
        // there.
        World.Destroy(AdsObject);
        Frames(1);
    }
}

// A timeout counted in scaled time would stand still at scale 0 and the caller would wait for
// good. The 90 frames are 1.5 s of real time against a timeout of 1 s.
TEST_F(AdsMediation, TheTimeoutRunsOnRealTimeSoAPausedGameStillGetsItsAnswer) {
    Ads& ads = StartAds();
    ads.InterstitialTimeout = 1.0;
    auto network = std::make_shared<LoadingNetwork>();
    auto out = NewOutcome();
    ads.StartTask(LoadingRequest(network, AdType::Interstitial, Record(out)));
    World.SetTimeScale(0.0);
    Frames(90);
    EXPECT_EQ(out->Calls, 1);
}

// A banner view on screen is open like a full-screen ad: however slowly it
// fills, its network's report decides, and the view is left to load.
TEST_F(AdsMediation, ABannerViewLoadingPastItsTimeoutIsLeftToFill) {
    Ads& ads = StartAds();
    ads.BannerTimeout = 1.0;
    auto out = NewOutcome();
    ads.ShowBanner(Record(out));
    Frames(300);  // five times the timeout
    EXPECT_EQ(out->Calls, 0);
    ASSERT_EQ(AdMob->Banners.size(), 1u);
    EXPECT_FALSE(AdMob->Banners[0]->Destroyed);
    AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Loaded);
    Frames(3);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
}

// An open full-screen ad is watched as long as the player likes: far past
// every timeout, its outcome (the reward above all) still counts.
TEST_F(AdsMediation, AnOpenAdIsWaitedForPastItsTimeout) {
    struct Case {
        AdType Type;
        FakeAdFormat Format;
        // Sent back to back with no frame in between; the reward must survive the close that
        // follows at once.
        std::vector<FakeAdEvent> Ending;
        bool Rewarded;
    };
    const std::vector<Case> cases = {
        {AdType::RewardedVideo, FakeAdFormat::Rewarded, {FakeAdEvent::Rewarded, FakeAdEvent::Closed}, true},
        {AdType::Interstitial, FakeAdFormat::Interstitial, {FakeAdEvent::Closed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AdTypeName(c.Type));
        Ads& ads = StartAds();
        ads.InterstitialTimeout = ads.RewardedVideoTimeout = 1.0;
        AdMob->Deliver(c.Format, FakeAdEvent::Loaded);
        auto out = NewOutcome();
        if (c.Type == AdType::RewardedVideo)
            ads.ShowRewardedVideo(Record(out), AdPlacement::SkipReward);
        else
            ads.ShowInterstitial(Record(out));
        Frames(300);  // five times the timeout, the ad still on screen
        EXPECT_EQ(out->Calls, 0);
        for (FakeAdEvent e : c.Ending) AdMob->Deliver(c.Format, e);
        Frames(3);
        EXPECT_EQ(out->Calls, 1);
        EXPECT_TRUE(out->Succ);
        EXPECT_EQ(out->Rewarded, c.Rewarded);
        EXPECT_EQ(ads.PendingTaskCount(), 0u);
        // Clears the way for the next round's manager, as only one can exist.
        World.Destroy(AdsObject);
        Frames(1);
    }
}

// An exception out of an SDK call must not escape into the frame; it is logged and treated like a
// refusal.
TEST_F(AdsMediation, AnAdapterThatThrowsCountsAsUnableToServe) {
    Engine::ScopedLogCapture log;
    Ads& ads = StartAds();
    AdMob->ThrowOn = {"Show"};
    // With an ad loaded, AdMob gets as far as Show and throws there, where it would otherwise
    // decline for lack of an ad.
    AdMob->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Loaded);
    Vendor->SetReady("video", true);
    auto out = NewOutcome();
    ads.ShowInterstitial(Record(out));
    // AdMob throws in the first frame and the vendor is asked in the second.
    Frames(2);
    EXPECT_TRUE(log.ContainsSubstring("Show of AdMob failed: fake SDK failure in Show"));
    EXPECT_EQ(Vendor->Count("Show video"), 1u);
    Vendor->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Rewarded);
    Frames(2);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
}

// Three requests at different stages are pending when the manager goes: one with its ad open, one
// still with a network, one that has run out of networks.
TEST_F(AdsMediation, DestroyingTheManagerFailsEveryPendingRequestOnceOnTheNextFrame) {
    Ads& ads = StartAds();
    AdMob->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Loaded);
    auto shown = NewOutcome(), walking = NewOutcome(), finishing = NewOutcome();
    ads.ShowInterstitial(Record(shown));
    Frames(1);  // AdMob shows it
    ads.ShowBanner(Record(walking));
    ads.ShowInterstitial(Record(finishing));
    Frames(2);  // the second interstitial runs out of networks; callback due next frame
    World.Destroy(AdsObject);
    // The object goes away in the next frame. If the count is 20 here, that is frame 21, and the
    // three failures are due in frame 22.
    const uint64_t destroyedIn = World.FrameCount() + 1;
    Frames(1);
    // The static handle is already empty before the callbacks run, so a callback must not count on
    // finding a manager.
    EXPECT_FALSE(static_cast<bool>(Ads::Instance));
    Frames(1);
    for (auto* o : {shown.get(), walking.get(), finishing.get()}) {
        EXPECT_EQ(o->Calls, 1);
        EXPECT_FALSE(o->Succ);
        EXPECT_EQ(o->Frame, destroyedIn + 1);
    }
    // The network's late report finds nobody.
    AdMob->Deliver(FakeAdFormat::Interstitial, FakeAdEvent::Closed, FakeAdWhen::FromThread());
    // A report for a destroyed manager must neither crash nor call back again.
    Frames(3);
    EXPECT_EQ(shown->Calls, 1);
}

TEST_F(AdsMediation, ASecondManagerRemovesItselfAndTheFirstKeepsServing) {
    StartAds();
    auto first = AdsRef;
    auto other = World.CreateObject("Ads2");
    other->AddComponent<Ads>();
    Frames(1);
    // The whole object goes, not just the extra component.
    EXPECT_FALSE(static_cast<bool>(other));
    EXPECT_TRUE(Ads::Instance == first);
    // Still 1: the second manager must step aside before it starts the SDKs again.
    EXPECT_EQ(AdMob->Count("Initialize"), 1u);
}

TEST_F(AdsMediation, RewardedReadinessAsksTheNetworksInOrder) {
    Ads& ads = StartAds();
    EXPECT_FALSE(ads.IsRewardedVideoReady(AdPlacement::SkipReward));
    EXPECT_FALSE(ads.IsRewardedVideoReady(AdPlacement::CoinReward));
    // Set after start-up, so readiness is asked of the networks at the time of the call.
    Vendor->SetReady("rewardedVideo", true);
    // The third network has one rewarded placement; every placement maps to it.
    EXPECT_TRUE(ads.IsRewardedVideoReady(AdPlacement::CoinReward));
}
