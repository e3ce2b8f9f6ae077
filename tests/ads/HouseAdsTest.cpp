// The desktop stand-in, driven through the real ads manager: the fallback
// from the first network to the second, cards that count down, a reward
// paid only when watched to the end, and scripted events.
#include "AdsTestFixture.h"
#include "platform/local/HouseAds.h"
#include "platform/local/HouseAdsSdk.h"

using namespace AdsTest;

namespace {

// Puts one simulated advert service behind all three network interfaces. The base constructor has
// already installed its own fakes, so the install here replaces them, and StartAds must come
// afterwards for the manager to start with these.
class HouseAdsStandIn : public AdsFixture {
protected:
    HouseAdsStandIn() {
        // The three SDK objects share this one instance, so fills, the open card and scripted
        // events are controlled in a single place.
        House = std::make_shared<Local::HouseAds>(World);
        Engine::AdNetworks::Install(std::make_shared<Local::HouseAdsAdMob>(House),
                                    std::make_shared<Local::HouseAdsAudience>(House),
                                    std::make_shared<Local::HouseAdsVendor>(House, "banner", "video"));
        House->AddObserver([this](const Local::HouseAdView& v) { Views.push_back(v); });
    }
    // Adding a half rounds to the nearest frame before the cast cuts the fraction off: 0.1 s gives
    // 6.5 and so 6 frames, and 5.5 s gives 330.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    std::shared_ptr<Local::HouseAds> House;
    std::vector<Local::HouseAdView> Views;
};

}  // namespace

TEST_F(HouseAdsStandIn, ABannerFallsBackToTheSecondNetworkWhenTheFirstHasNoFill) {
    House->SetFill("admob", Local::HouseAdFill::NoFill);
    Ads& ads = StartAds();
    auto out = NewOutcome();
    ads.ShowBanner(Record(out));
    Seconds(1.0);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(House->View().BannerNetwork, "vendor");
}

TEST_F(HouseAdsStandIn, AnInterstitialCountsDownAndOnlyThenShowsItsCloseButton) {
    // With automatic closing off, the card stays until the test closes it, so the moment of the
    // close is the test's choice.
    House->AutoClose = false;
    Ads& ads = StartAds();
    Seconds(1.0);  // preloads done
    auto out = NewOutcome();
    ads.ShowInterstitial(Record(out));
    Seconds(0.1);
    ASSERT_EQ(House->View().Card, Local::HouseAdCard::Interstitial);
    EXPECT_EQ(House->View().CardNetwork, "admob");
    EXPECT_FALSE(House->View().CloseButton);
    // A refused Close leaves the card open and the countdown running, as the successful one below
    // shows.
    EXPECT_FALSE(House->Close());
    Seconds(5.0);
    EXPECT_TRUE(House->View().CloseButton);
    EXPECT_EQ(House->View().SecondsLeft, 0.0);
    EXPECT_TRUE(House->Close());
    Seconds(0.1);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
}

struct RewardWatch {
    const char* Name;
    // Comes on top of the 0.1 s stepped before it, so the two cases close after about 2.1 and 5.6
    // seconds.
    double WatchSeconds;
    bool Rewarded;
};

class HouseRewarded : public HouseAdsStandIn, public ::testing::WithParamInterface<RewardWatch> {};

TEST_P(HouseRewarded, PaysOnlyWhenWatchedToTheEnd) {
    House->AutoClose = false;
    House->SetFill("admob", Local::HouseAdFill::FailToLoad);  // served by the second network
    Ads& ads = StartAds();
    Seconds(1.0);
    auto out = NewOutcome();
    ads.ShowRewardedVideo(Record(out), AdPlacement::SkipReward);
    Seconds(0.1);
    ASSERT_EQ(House->View().Card, Local::HouseAdCard::Rewarded);
    EXPECT_EQ(House->View().CardNetwork, "vendor");
    // A rewarded card can be closed from the beginning, unlike an interstitial. Closing early is
    // allowed and still counts as served; it only costs the reward.
    EXPECT_TRUE(House->View().CloseButton);
    Seconds(GetParam().WatchSeconds);
    EXPECT_TRUE(House->Close());
    Seconds(0.1);
    EXPECT_EQ(out->Calls, 1);
    EXPECT_TRUE(out->Succ);
    EXPECT_EQ(out->Rewarded, GetParam().Rewarded);
}

INSTANTIATE_TEST_SUITE_P(Ads, HouseRewarded,
                         ::testing::Values(RewardWatch{"ClosedEarly", 2.0, false},
                                           RewardWatch{"WatchedToTheEnd", 5.5, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// One second is not enough for a slow load to arrive, so the request goes on to the next network
// instead of waiting for it.
TEST_F(HouseAdsStandIn, ASlowFirstNetworkIsPassedOverUntilItsAdvertArrives) {
    House->SetFill("admob", Local::HouseAdFill::Slow);
    Ads& ads = StartAds();
    Seconds(1.0);
    auto out = NewOutcome();
    ads.ShowInterstitial(Record(out));
    Seconds(0.1);
    EXPECT_EQ(House->View().CardNetwork, "vendor");
}

TEST_F(HouseAdsStandIn, ScriptedEventsActAndUnknownNamesAreRefusedWithAReason) {
    House->AutoClose = false;
    House->SetFill("admob", Local::HouseAdFill::Slow);
    Ads& ads = StartAds();
    std::string error;
    EXPECT_TRUE(House->ScriptEvent("admob", "loaded", &error));  // the slow preloads arrive now
    EXPECT_TRUE(ads.IsRewardedVideoReady(AdPlacement::SkipReward));
    auto out = NewOutcome();
    ads.ShowInterstitial(Record(out));
    Seconds(0.1);
    // The scripted close works after 0.1 s, when the card's own Close would still be refused by
    // the countdown, and it settles the request like a normal close.
    EXPECT_TRUE(House->ScriptEvent("admob", "closed", &error));  // closes at once
    Seconds(0.1);
    EXPECT_EQ(out->Calls, 1);
    // Both names are checked, and the error quotes the one that was not recognised, so a mistake
    // in a script can be found from the message.
    EXPECT_FALSE(House->ScriptEvent("unity", "closed", &error));
    EXPECT_NE(error.find("unknown network \"unity\""), std::string::npos);
    EXPECT_FALSE(House->ScriptEvent("admob", "exploded", &error));
    EXPECT_NE(error.find("unknown event \"exploded\""), std::string::npos);
    EXPECT_FALSE(Views.empty());
}
