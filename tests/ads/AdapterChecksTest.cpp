// The first network's adapter where mediation tests do not reach (handlers added once however
// often a video is watched, a banner that both loads and opens, the tablet banner size), and
// the third network on a device its SDK does not support.
#include <memory>
#include <string>
#include <vector>

#include "AdsTestFixture.h"
#include "ads/AdMob.h"
#include "ads/VendorAd.h"

using namespace AdsTest;
using Local::FakeAdEvent;
using Local::FakeAdFormat;

namespace {

class AdMobChecks : public AdsFixture {};

size_t Lines(const Engine::ScopedLogCapture& log, const std::string& text) {
    size_t n = 0;
    for (auto& l : log.Lines()) n += l.Text == text;
    return n;
}

TEST_F(AdMobChecks, RepeatedRewardedViewsNeverAddHandlersAndEachCloseReloadsAndReportsOnce) {
    Engine::ScopedLogCapture log;
    Ads& ads = StartAds();
    ASSERT_EQ(AdMob->RewardedAds.size(), 1u);
    auto& video = *AdMob->RewardedAds[0];
    for (int view = 1; view <= 3; ++view) {
        ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Loaded));
        auto out = NewOutcome();
        ads.ShowRewardedVideo(Record(out), AdPlacement::SkipReward);
        Frames(1);
        ASSERT_EQ(AdMob->Count("rewarded#1.Show"), static_cast<size_t>(view));
        const size_t loads = AdMob->Count("rewarded#1.Load");
        const size_t closes = Lines(log, "ads Close");
        ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Rewarded));
        ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Closed));
        Frames(3);
        EXPECT_EQ(out->Calls, 1) << "view " << view;
        EXPECT_TRUE(out->Rewarded) << "view " << view;
        EXPECT_EQ(AdMob->Count("rewarded#1.Load"), loads + 1) << "view " << view;
        EXPECT_EQ(Lines(log, "ads Close"), closes + 1) << "view " << view;
        EXPECT_TRUE(log.Contains("User rewarded with: 10 coins"));
    }
    EXPECT_EQ(video.ClosedHandlers.size(), 1u);
    EXPECT_EQ(video.RewardHandlers.size(), 1u);
    EXPECT_EQ(AdMob->RewardedAds.size(), 1u) << "the same object is reloaded";
}

TEST_F(AdMobChecks, ABannerThatBothLoadsAndOpensAnswersOnce) {
    Engine::ScopedLogCapture log;
    Ads& ads = StartAds();
    auto out = NewOutcome();
    ads.ShowBanner(Record(out));
    Frames(1);
    ASSERT_EQ(AdMob->Banners.size(), 1u);
    EXPECT_TRUE(log.Contains("admob-showbanner"));
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Loaded));
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Opened));
    Frames(1);
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Opened));
    Frames(4);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_FALSE(out->Rewarded);
    EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
    // The fake reports three pixels a point; the adaptive size is 360 x 56 points.
    EXPECT_TRUE(log.Contains("Ad Height: 168, width: 1080"));
    EXPECT_EQ(Vendor->Count("ShowBanner"), 0u) << "served: the next network is not asked";
}

struct ModelCase {
    const char* Model;
    bool Standard;
};

class AdMobBannerSize : public AdsFixture, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(AdMobBannerSize, TabletsGetTheStandardSizeAndPhonesTheAdaptiveOne) {
    Engine::Device::SetModel(GetParam().Model);
    Ads& ads = StartAds();
    ads.ShowBanner(Record(NewOutcome()));
    Frames(1);
    ASSERT_EQ(AdMob->Banners.size(), 1u);
    const auto& size = AdMob->Banners[0]->Size;
    if (GetParam().Standard)
        EXPECT_EQ(size, (Engine::AdMobSdk::AdSize{320, 50, false})) << GetParam().Model;
    else
        EXPECT_TRUE(size.Adaptive) << GetParam().Model;
    EXPECT_TRUE(AdMob->Has(std::string("CreateBannerView ca-app-pub-0000000000000000/0000000002 ") +
                           (GetParam().Standard ? "standard" : "adaptive") + " bottom"));
}

INSTANTIATE_TEST_SUITE_P(Ads, AdMobBannerSize,
                         ::testing::Values(ModelCase{"iPad8,1", true}, ModelCase{"IPAD13,4", true},
                                           ModelCase{"  iPad Pro\t", true}, ModelCase{"iPhone14,2", false},
                                           ModelCase{"Pixel 7", false}, ModelCase{"My iPad", false},
                                           ModelCase{"", false}));

// The third network on a device its SDK does not support: nothing is started, every request
// it is given moves on, whatever the type.
class VendorUnsupported : public AdsFixture {};

TEST_F(VendorUnsupported, ItSaysSoStartsNothingAndPassesEveryTaskOn) {
    Engine::ScopedLogCapture log;
    Vendor->Supported = false;
    Vendor->FillOnLoad = true;
    Ads& ads = StartAds();
    EXPECT_TRUE(log.Contains("Advertisement.isSupported: False"));
    EXPECT_FALSE(log.Contains("1000002")) << "no game id logged: the SDK is not started";
    EXPECT_EQ(Vendor->Count("Initialize"), 0u);
    EXPECT_EQ(Vendor->Count("AddListener"), 0u);
    EXPECT_EQ(Vendor->Count("Load"), 0u);
    EXPECT_FALSE(ads.IsRewardedVideoReady(AdPlacement::SkipReward));

    // The first network has nothing either, so each request ends after the third network.
    std::vector<std::shared_ptr<Outcome>> outs;
    for (int i = 0; i < 3; ++i) outs.push_back(NewOutcome());
    ads.ShowBanner(Record(outs[0]));
    ads.ShowInterstitial(Record(outs[1]));
    ads.ShowRewardedVideo(Record(outs[2]), AdPlacement::SkipReward);
    // The banner's first network "shows" and waits for the SDK: make its load fail.
    Frames(1);
    ASSERT_TRUE(AdMob->Deliver(FakeAdFormat::Banner, FakeAdEvent::Failed));
    Frames(6);
    for (auto& o : outs) {
        EXPECT_EQ(o->Calls, 1);
        EXPECT_FALSE(o->Succ);
    }
    EXPECT_TRUE(log.Contains("[ShowInterstitial] Advertisement.IsReady: False"));
    EXPECT_TRUE(log.Contains("[ShowRewardedVideo] Advertisement.IsReady: False"));
    EXPECT_EQ(Vendor->Count("Show"), 0u);
    EXPECT_EQ(ads.PendingTaskCount(), 0u);
}

}  // namespace
