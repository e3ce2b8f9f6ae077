// The level HUD: the skip button's rule over levels, remote values and video
// readiness, its polling and pause after a click, the rewarded skip paying
// only for a watched video, and the reset button.
#include <algorithm>

#include "UIFixture.h"

using namespace UITest;
using Local::FakeAdEvent;
using Local::FakeAdFormat;

namespace {

struct SkipCase {
    const char* Name;
    int Level;
    const char* SkipLv;  // remote "skip_lv"; null: not set (default 3)
    const char* ShowAd;  // remote "show_ad"; null: not set (default 1)
    bool VideoReady;
    bool Shown;
};

class SkipRule : public GameSceneTest, public ::testing::WithParamInterface<SkipCase> {};

// The remote values and the video's readiness are set before Start, because the button is checked
// right after the level starts. The second check, three seconds later, catches a periodic refresh
// that follows another rule than the start does.
TEST_P(SkipRule, TheSkipButtonShowsOnlyFromTheRemoteLevelWithAdsOnAndAVideoReady) {
    const SkipCase& c = GetParam();
    if (c.SkipLv) Remote("skip_lv", c.SkipLv);
    if (c.ShowAd) Remote("show_ad", c.ShowAd);
    Vendor->SetReady("rewardedVideo", c.VideoReady);
    Start(c.Level);
    EXPECT_EQ(Ui->GameScreen->IsSkipShown(), c.Shown) << c.Name << " at the level start";
    EXPECT_EQ(Shows("SkipButton"), c.Shown) << c.Name;
    // The periodic check keeps to the same rule.
    Seconds(3.0);
    EXPECT_EQ(Ui->GameScreen->IsSkipShown(), c.Shown) << c.Name << " after the periodic checks";
}

// BrokenRemoteFallsBackTo3 uses level 2 on purpose: if "three" were read as 0, the button would
// show there, just as RemoteStartZero shows it on level 1. The remote start is tested on both
// sides, with level 5 hidden and level 6 shown for "6".
INSTANTIATE_TEST_SUITE_P(UI, SkipRule,
                         ::testing::Values(SkipCase{"Level2Default", 2, nullptr, nullptr, true, false},
                                           SkipCase{"Level3Default", 3, nullptr, nullptr, true, true},
                                           SkipCase{"Level3NoVideo", 3, nullptr, nullptr, false, false},
                                           SkipCase{"AdsOff", 10, nullptr, "0", true, false},
                                           SkipCase{"AnyNonZeroShowAdIsOn", 10, nullptr, "2", true, true},
                                           SkipCase{"BelowRemoteStart", 5, "6", nullptr, true, false},
                                           SkipCase{"AtRemoteStart", 6, "6", nullptr, true, true},
                                           SkipCase{"RemoteStartZero", 1, "0", nullptr, true, true},
                                           SkipCase{"BrokenRemoteFallsBackTo3", 2, "three", nullptr, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

class GameHud : public GameSceneTest {};

TEST_F(GameHud, AfterStartUpTheFirstPeriodicRefreshWaitsForTheGameClockToPassTwoSeconds) {
    Start(3);
    ASSERT_FALSE(Ui->GameScreen->IsSkipShown()) << "no video at the level start";
    // The video becomes ready only after the level has started, so nothing but a periodic refresh
    // can bring the button up.
    Vendor->SetReady("rewardedVideo", true);
    while (W.GameTime() < 1.95) Step();
    EXPECT_FALSE(Ui->GameScreen->IsSkipShown());
    // The clock is now at 2.55 s or a little more: past the two seconds, with half a second left
    // for the next check to come round.
    Seconds(0.6);
    EXPECT_TRUE(Ui->GameScreen->IsSkipShown());
}

TEST_F(GameHud, ClickingSkipHidesItAndItMayComeBackOnlyTwoSecondsLater) {
    Vendor->SetReady("rewardedVideo", true);
    Start(4);
    // Three seconds take the game clock past the wait that follows start-up, so the pause measured
    // below comes from the click alone.
    Seconds(3.0);
    ASSERT_TRUE(Shows("SkipButton"));
    const double clicked = W.GameTime();
    ASSERT_TRUE(Click("SkipButton"));
    EXPECT_FALSE(Ui->GameScreen->IsSkipShown());
    // The player closes the video early: no reward, the level stays.
    Step(2);
    // Closed arrives without Rewarded, so the click must cost the player nothing but the pause.
    ASSERT_TRUE(Vendor->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Closed));
    // With a video ready again, a missing video cannot be what keeps the button hidden; only the
    // pause can.
    Vendor->SetReady("rewardedVideo", true);  // the network has the next video at once
    // The check runs after each step, so a button that flashes up for a single frame is caught as
    // well. The loop ends just short of two seconds to leave room for the length of a frame.
    while (W.GameTime() - clicked < 1.95) {
        Step();
        ASSERT_FALSE(Ui->GameScreen->IsSkipShown()) << "at " << W.GameTime() - clicked << " s after the click";
    }
    Seconds(0.6);
    EXPECT_TRUE(Ui->GameScreen->IsSkipShown()) << "back within half a second once the pause is over";
    // The level is held in two places, by the controller and by the user, and neither may move
    // without a reward.
    EXPECT_EQ(Game->CurrentLevel, 4);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 4);
}

struct RewardCase {
    const char* Name;
    FakeAdEvent Event;  // what the network reports after showing the video
    bool Paid;
};

class RewardedSkip : public GameSceneTest, public ::testing::WithParamInterface<RewardCase> {};

// The click alone must not pay; the event the network delivers afterwards decides. A paid skip
// takes level 9 to 10 for the user, the controller and the caption together, while the other two
// events leave all three at 9.
TEST_P(RewardedSkip, OnlyAWatchedVideoSkipsTheLevel) {
    const RewardCase& c = GetParam();
    Vendor->SetReady("rewardedVideo", true);
    Start(9);
    ASSERT_TRUE(Click("SkipButton"));
    Step(2);
    ASSERT_TRUE(Vendor->Deliver(FakeAdFormat::Rewarded, c.Event));
    Seconds(0.5);
    const int expected = c.Paid ? 10 : 9;
    EXPECT_EQ(GGame::Game::User().LevelNum(), expected) << c.Name;
    EXPECT_EQ(Game->CurrentLevel, expected) << c.Name;
    EXPECT_EQ(TextOf("GameScreen/HUD/LevelText"), "LEVEL " + std::to_string(expected)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(UI, RewardedSkip,
                         ::testing::Values(RewardCase{"Watched", FakeAdEvent::Rewarded, true},
                                           RewardCase{"ClosedEarly", FakeAdEvent::Closed, false},
                                           RewardCase{"FailedToPlay", FakeAdEvent::Failed, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The reward must not depend on the HUD that asked for it. The screen is destroyed between the
// click and the event, and the level still goes from 9 to 10.
TEST_F(GameHud, ARewardArrivingAfterTheHudHasGoneIsStillPaid) {
    Vendor->SetReady("rewardedVideo", true);
    Start(9);
    ASSERT_TRUE(Click("SkipButton"));
    W.Destroy(Ui->GameScreen->ObjectHandle());
    Step(2);
    // Makes sure the HUD is really gone before the reward is delivered; otherwise the test would
    // only repeat the ordinary case.
    ASSERT_FALSE(Ui->GameScreen);
    ASSERT_TRUE(Vendor->Deliver(FakeAdFormat::Rewarded, FakeAdEvent::Rewarded));
    Seconds(0.5);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 10);
    EXPECT_EQ(Game->CurrentLevel, 10);
}

TEST_F(GameHud, EachResetCountsOnceReportsTheLevelAndRebuildsTheSameLevel) {
    Start(6);
    // Drops what the start of the level reported, so the count below covers only the two clicks.
    Analytics->ClearCalls();
    ASSERT_TRUE(Click("ResetButton"));
    ASSERT_TRUE(Click("ResetButton"));
    EXPECT_EQ(Game->ResetCount, 2);
    EXPECT_EQ(Game->CurrentLevel, 6);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 6);
    const auto events = Analytics->Events();
    const auto isReset = [](const Local::FakeAnalytics::Call& c) {
        // The size is tested first so that the indexing after it stays in range. The level is
        // compared as text, and replay of level 6 must be reported exactly twice, once per click.
        return c.Op == "Progression" && c.Args.size() == 4 && c.Args[1] == "continuePage" && c.Args[2] == "replay" &&
               c.Args[3] == "6";
    };
    EXPECT_EQ(std::count_if(events.begin(), events.end(), isReset), 2);
    EXPECT_EQ(TextOf("GameScreen/HUD/LevelText"), "LEVEL 6");
}

TEST_F(GameHud, TheLevelTitleIsCentredAndClearOfEveryButton) {
    {
        const glm::ivec2 screen(1080, 1920);
        Engine::Device::SetScreenSize(screen.x, screen.y);
        Start(2);
        const Engine::UISnapshot s = Snap();
        const Engine::UIDrawItem* title = s.Find("GameScreen/HUD/LevelText");
        ASSERT_TRUE(title);
        EXPECT_NEAR(title->Rect.X + 0.5f * title->Rect.Width, 0.5f * float(screen.x), 0.5f) << "centred on the screen";
        // The layout is 640 dp high, so at 1920 px one dp is 3 px. The space kept clear on the
        // right is 116 dp or 348 px, which means the title must end by x = 732.
        const float dp = float(screen.y) / 640.0f;
        // The skip button shows from a later level: its place (12 dp in,
        // reset, 8 dp, skip) is kept clear whether it shows or not.
        EXPECT_LE(title->Rect.X + title->Rect.Width, float(screen.x) - (12.0f + 48.0f + 8.0f + 48.0f) * dp);
        for (const char* b :
             {"GameScreen/HUD/PauseButton", "GameScreen/HUD/ResetButton", "GameScreen/HUD/SkipButton"}) {
            const Engine::UIDrawItem* button = s.Find(b);
            // On level 2 the skip button is hidden, so it is passed over here; the limit above
            // already guards its place.
            if (!button || !s.Shows(b)) continue;
            // Only the horizontal extents are compared, which is stricter than testing the boxes
            // for overlap: a title above or below a button fails too if they share a column.
            const bool apart = title->Rect.X >= button->Rect.X + button->Rect.Width ||
                               title->Rect.X + title->Rect.Width <= button->Rect.X;
            EXPECT_TRUE(apart) << "the title's box overlaps " << b;
        }
    }
}

TEST_F(GameHud, SetLevelAndProgressReachTheCaptionAndTheBar) {
    Start(2);
    // The values differ from what level 2 would show, so a caption left over from Start cannot
    // pass. The next level's number is the given one plus one, 13 for 12.
    Ui->ResetGameScreen(12, 0.25f, 999);
    const Engine::UISnapshot s = Snap();
    EXPECT_EQ(s.TextOf("GameScreen/HUD/LevelText"), "LEVEL 12");
    EXPECT_EQ(s.TextOf("GameScreen/Progress/CurrLevel/CurrLevelNum1"), "12");
    EXPECT_EQ(s.TextOf("GameScreen/Progress/NextLevel/NextLevelNum2"), "13");
    EXPECT_FLOAT_EQ(s.Find("GameScreen/Progress/ProgressBar")->FillAmount, 0.25f);
    Game->SetProgress(0.5f);  // the controller's progress property drives the bar
    // A fresh snapshot is needed, since `s` was taken before the progress changed.
    EXPECT_FLOAT_EQ(Snap().Find("GameScreen/Progress/ProgressBar")->FillAmount, 0.5f);
}

}  // namespace
