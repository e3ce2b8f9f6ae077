// The banner requester: one request at start when adverts are on, a retry
// half a second of game time after each failure, none after a success.
#include "AdsTestFixture.h"
#include "ads/BannerAd.h"

using namespace AdsTest;

namespace {

class BannerRequester : public AdsFixture {
protected:
    BannerRequester() { BannerAd::Instance = {}; }
    ~BannerRequester() override { BannerAd::Instance = {}; }
    void StartBanner() { World.CreateObject("Banner")->AddComponent<BannerAd>(); }
};

}  // namespace

TEST_F(BannerRequester, WithoutFillItAsksAgainEveryHalfSecondPlusTheMediationFrames) {
    StartAds();
    StartBanner();
    Frames(2);  // started, and the request step asked the first network
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 1u);
    // Each round: AdMob's view fails at once (null fill in the fake means we
    // deliver it), VendorAd is not ready, the failure is called back, then
    // 0.5 s later the next request.
    for (int round = 1; round <= 3; ++round) {
        AdMob->Deliver(Local::FakeAdFormat::Banner, Local::FakeAdEvent::Failed);
        Frames(3 + 30 + 2);
        EXPECT_EQ(AdMob->Count("CreateBannerView"), static_cast<size_t>(round + 1)) << "round " << round;
    }
    // Game time frozen (pause): the retry waits.
    AdMob->Deliver(Local::FakeAdFormat::Banner, Local::FakeAdEvent::Failed);
    World.SetTimeScale(0.0);
    Frames(120);
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 4u);
    World.SetTimeScale(1.0);
    Frames(36);
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 5u);
    // Served: no further requests.
    AdMob->Deliver(Local::FakeAdFormat::Banner, Local::FakeAdEvent::Loaded);
    Frames(120);
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 5u);
    EXPECT_FALSE(BannerAd::Instance->IsRequiring());
}

TEST_F(BannerRequester, WithAdvertsSwitchedOffNoBannerIsEverRequested) {
    Remote->Values["show_ad"] = "0";
    StartAds();
    StartBanner();
    Frames(120);
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 0u);
    EXPECT_EQ(Vendor->Count("ShowBanner"), 0u);
}

// A banner slower than every timeout fills the view it was given: nothing
// gives up on it, so no retry comes to replace the view while it loads.
TEST_F(BannerRequester, ASlowBannerFillsItsViewAndIsNeverAskedForAgain) {
    StartAds();
    StartBanner();
    Frames(60 * 45);  // 45 s of loading, past the 30 s banner timeout
    ASSERT_EQ(AdMob->Count("CreateBannerView"), 1u);
    EXPECT_FALSE(AdMob->Banners[0]->Destroyed);
    EXPECT_TRUE(BannerAd::Instance->IsRequiring());
    AdMob->Deliver(Local::FakeAdFormat::Banner, Local::FakeAdEvent::Loaded);
    Frames(120);
    EXPECT_FALSE(BannerAd::Instance->IsRequiring());
    EXPECT_EQ(AdMob->Count("CreateBannerView"), 1u);
    EXPECT_FALSE(AdMob->Banners[0]->Destroyed);
}
