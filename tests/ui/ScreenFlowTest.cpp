// Which screens the player sees as the game moves from play to result to the
// next level, the popup layer cleared at the end of the frame, and the pause.
#include "UIFixture.h"
#include "puzzle/Rod.h"
#include "puzzle/Stage.h"

using namespace UITest;

namespace {
// Runs the real game scene frame by frame and checks which screens exist and are active after each
// event. Every test calls Start with a level, which builds the scene and runs one frame, then acts
// through Click, the controller Game or the manager Ui. Time passes through Step and Seconds at
// sixty frames a second, so Seconds(0.4) is 24 frames. A check made before the next step sees
// effects that come at once, and one made after it also sees what waits for the end of the frame.
// A Ref held across a step turns false when its object is destroyed, which shows that a screen has
// gone or was replaced.
class ScreenFlow : public GameSceneTest {};
}  // namespace

TEST_F(ScreenFlow, StartUpGoesStraightIntoPlayWithTheHudAndTheTouchSurface) {
    Start(1);
    EXPECT_TRUE(Active(Ui->GameScreen));
    EXPECT_TRUE(Active(Ui->TouchPad));
    EXPECT_FALSE(Active(Ui->MainScreen));
    EXPECT_EQ(TextOf("GameScreen/HUD/LevelText"), "LEVEL 1");
    EXPECT_TRUE(Shows("LevelText"));
    // The fixture clears this class-wide flag before the scene is built, so finding it set proves
    // that this start did it.
    EXPECT_TRUE(GuideScreen::IsEnterGame);
}

TEST_F(ScreenFlow, ASecondManagerDestroysItselfAndTheFirstStays) {
    Start(2);
    // Copied before the duplicate exists. Comparing Instance with itself later would prove nothing
    // if the second manager had taken the place over.
    const Engine::Ref<UIManager> first = UIManager::Instance;
    auto second = W.AddComponent<UIManager>(W.CreateObject("AnotherUI"));
    Step();
    EXPECT_FALSE(second);
    EXPECT_TRUE(UIManager::Instance == first);
    // The puzzle code reaches the UI through this interface, so the duplicate must neither install
    // itself there nor uninstall the first manager on its way out.
    EXPECT_EQ(IGameUI::Current(), static_cast<IGameUI*>(first.Get()));
}

struct GuideCase {
    int Level;
    bool Guide;
};

class GuideLevels : public GameSceneTest, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(GuideLevels, TheGuideOpensOnLevelOneAndTheSecondGuideLevelOnly) {
    Start(GetParam().Level);
    EXPECT_EQ(static_cast<bool>(GuideScreen::Instance()), GetParam().Guide) << "level " << GetParam().Level;
    EXPECT_EQ(Ui->HasGuideScreen(), GetParam().Guide);
}

// Levels 2, 6 and 8 sit next to the two guide levels and catch an off-by-one. Level 14 catches a
// rule that would repeat on every seventh level.
INSTANTIATE_TEST_SUITE_P(UI, GuideLevels,
                         ::testing::Values(GuideCase{1, true}, GuideCase{2, false}, GuideCase{6, false},
                                           GuideCase{7, true}, GuideCase{8, false}, GuideCase{14, false}));

TEST_F(ScreenFlow, ResetOnLevelOneReplacesTheGuideAtTheEndOfTheFrame) {
    Start(1);
    const Engine::Ref<GuideScreen> old = Ui->GuideScreen;
    ASSERT_TRUE(old);
    // Click steps one frame itself, so both the reset and the removal at the end of that frame are
    // over when it returns.
    ASSERT_TRUE(Click("ResetButton"));
    EXPECT_FALSE(old) << "the old guide goes at the end of the frame of the reset";
    ASSERT_TRUE(Ui->GuideScreen);
    EXPECT_FALSE(Ui->GuideScreen == old);
    EXPECT_TRUE(Shows("GuideScreen/FirstLeftGuide")) << "the fresh guide starts over";
    // PopupCount skips children that are waiting to be destroyed, so one means the fresh guide and
    // nothing beside it.
    EXPECT_EQ(PopupCount(), 1u);
    EXPECT_EQ(Game->ResetCount, 1);
    EXPECT_EQ(Game->CurrentLevel, 1);
}

TEST_F(ScreenFlow, ClearingThePopupLayerTakesEffectAtTheEndOfTheFrameAndSparesLaterScreens) {
    Start(1);
    const Engine::Ref<GuideScreen> guide = Ui->GuideScreen;
    Ui->ClearPopup();
    EXPECT_TRUE(guide) << "still alive until the end of the frame";
    // A Ref still converts to true while its object waits for destruction. Code that needs to know
    // whether a popup is on its way out has to ask for this state separately.
    EXPECT_TRUE(guide.IsPendingDestroy());
    Ui->ShowPausedScreen();  // opened after the clear, in the same frame
    const Engine::Ref<PausedScreen> pause = PausedScreen::Instance();
    ASSERT_TRUE(pause);
    Step();
    EXPECT_FALSE(guide);
    EXPECT_TRUE(pause);
    EXPECT_EQ(PopupCount(), 1u);
}

TEST_F(ScreenFlow, WinningRemovesTheGuideAtOnceThenTheSuccessScreenReplacesTheHud) {
    Start(1);
    const Engine::Ref<GuideScreen> guide = Ui->GuideScreen;
    Game->GameSuccess();
    EXPECT_FALSE(Active(Ui->TouchPad)) << "touch input off at once";
    EXPECT_TRUE(Active(Ui->GameScreen));
    Step();
    EXPECT_FALSE(guide) << "a guide never sits on the success screen";
    EXPECT_TRUE(Active(Ui->GameScreen)) << "the HUD stays through the celebration";
    EXPECT_FALSE(SuccScreen::Instance());
    // With the single step above this makes 25 frames, about 0.42 s after the win, by which time
    // the success screen must have replaced the HUD.
    Seconds(0.4);
    ASSERT_TRUE(SuccScreen::Instance());
    EXPECT_FALSE(Active(Ui->GameScreen));
    EXPECT_EQ(TextOf("SuccScreen/Card/LevelText"), "Level 1\nCompleted");
    // The manager makes no second success screen while one is there.
    const Engine::Ref<SuccScreen> succ = SuccScreen::Instance();
    Ui->ShowSuccScreen();
    EXPECT_TRUE(SuccScreen::Instance() == succ);
    EXPECT_EQ(PopupCount(), 1u);
}

TEST_F(ScreenFlow, TheSuccessCardCountsTheMovesBesideTheFewestThatWin) {
    Start(1);  // one rope, won in one move
    Seconds(0.3);
    auto& rods = Game->Stage->Rods;
    ASSERT_GE(rods.size(), 2u);
    // Moved there and back by hand, then across: three moves of the player's.
    for (int to : {0, 1, 0}) {
        // With two rods in play the source is the other one: to = 0, 1, 0 gives from = 1, 0, 1.
        // The handle therefore has to start on rod 1 and ends on rod 0. It is read before Pop
        // takes it off its rod.
        const int from = 1 - to;
        auto h = rods[size_t(from)]->Handles().back();
        rods[size_t(from)]->Pop();
        rods[size_t(to)]->Add(h);
    }
    EXPECT_EQ(Game->Stage->Moves, 3);
    Game->GameSuccess();
    Seconds(0.5);
    ASSERT_TRUE(SuccScreen::Instance());
    EXPECT_EQ(TextOf("SuccScreen/Card/MovesText"), "Moves: 3   Best: " + std::to_string(Game->Stage->FewestMoves));
    // The comparison above takes its expected number from the stage itself, so it would also pass
    // with an unrecorded value of zero. This check rules that out.
    EXPECT_GT(Game->Stage->FewestMoves, 0) << "a shipped stage records its solution";
}

TEST_F(ScreenFlow, TheSuccessScreenNamesTheLevelJustWon) {
    Start(5);
    Game->GameSuccess();
    Seconds(0.5);
    // The win has already moved the profile on to level 6 while the card must still say 5, so the
    // card cannot take its number from the profile.
    EXPECT_EQ(GGame::Game::User().LevelNum(), 6);
    EXPECT_EQ(TextOf("SuccScreen/Card/LevelText"), "Level 5\nCompleted");
}

TEST_F(ScreenFlow, WithAdsOffAClickOnTheSuccessScreenGoesOnAtOnceWithoutAnAdvert) {
    // Remote values go in before Start, so they are in place when the ads manager is created.
    Remote("show_ad", "0");
    Start(5);
    Game->GameSuccess();
    Seconds(0.5);
    Engine::ScopedLogCapture log;
    ASSERT_TRUE(Click("Next"));
    EXPECT_FALSE(log.Contains("Play ads"));
    EXPECT_EQ(Game->CurrentLevel, 6);
    EXPECT_EQ(Game->GameState, GameState::Gaming);
    Step();
    EXPECT_FALSE(SuccScreen::Instance());
    EXPECT_TRUE(Active(Ui->GameScreen));
    EXPECT_EQ(TextOf("GameScreen/HUD/LevelText"), "LEVEL 6");
}

// The interstitial's outcome decides whether the pacing counts an advert, but
// the player always reaches the next level, also when the success screen has
// gone before the advert finished.
struct InterstitialCase {
    const char* Name;
    // When true the fake network reports an advert as loaded before the win and as closed after
    // the click. When false it delivers no event at all.
    bool Served;
    // When true the popup layer is cleared between the click and the end of the advert, so going
    // on to the next level must not depend on the success screen being alive.
    bool ScreenGoneFirst;
};

class SuccessInterstitial : public GameSceneTest, public ::testing::WithParamInterface<InterstitialCase> {};

TEST_P(SuccessInterstitial, TheNextLevelFollowsTheAdvertWhateverItsOutcome) {
    const InterstitialCase& c = GetParam();
    Remote("in_played", "2");  // an interstitial at most every second level
    Start(5);
    if (c.Served) {
        ASSERT_TRUE(AdMob->Deliver(Local::FakeAdFormat::Interstitial, Local::FakeAdEvent::Loaded));
    }
    Game->GameSuccess();
    Seconds(0.5);
    // This holds in the cases without a loaded advert too: the answer reflects the pacing, not
    // whether a network has something to show.
    ASSERT_TRUE(AdsRef->CanPlayInterstitial());
    Engine::ScopedLogCapture log;
    ASSERT_TRUE(Click("Next"));
    EXPECT_TRUE(log.Contains("Play ads"));
    EXPECT_EQ(Game->CurrentLevel, 5) << "nothing moves before the advert has finished";
    if (c.ScreenGoneFirst) {
        Ui->ClearPopup();
        Step();
        ASSERT_FALSE(SuccScreen::Instance());
    }
    if (c.Served) {
        Step(2);
        ASSERT_TRUE(AdMob->Deliver(Local::FakeAdFormat::Interstitial, Local::FakeAdEvent::Closed));
    }
    // Without a served advert no event ever arrives, so the game has to go on by itself within
    // these 60 frames.
    Seconds(1.0);
    EXPECT_EQ(Game->CurrentLevel, 6) << c.Name;
    EXPECT_EQ(Game->GameState, GameState::Gaming) << c.Name;
    // A shown advert counts for the pacing: none on the very next level.
    EXPECT_EQ(AdsRef->CanPlayInterstitial(), !c.Served) << c.Name;
}

// Covers all four combinations of the two flags. The names become part of the test names, where
// googletest accepts letters, digits and underscores and wants each one unique.
INSTANTIATE_TEST_SUITE_P(UI, SuccessInterstitial,
                         ::testing::Values(InterstitialCase{"Shown", true, false},
                                           InterstitialCase{"NoNetworkHadOne", false, false},
                                           InterstitialCase{"ShownAfterTheScreenWentAway", true, true},
                                           InterstitialCase{"NoneAfterTheScreenWentAway", false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScreenFlow, TheFailScreenShowsProgressAndScoreAndAClickReplaysTheLevelWithScoreZero) {
    Start(4);
    // Set above the 40 scored below, so the run is no record and the best score line shows instead
    // of the badge.
    GGame::Game::User().BestScore.SetValue(120);
    Game->SetScore(40);
    Game->GameFail();
    // 54 frames here and 12 more below put the two checks at 0.9 s and 1.1 s, on either side of
    // the delay.
    Seconds(0.9);
    EXPECT_FALSE(FailScreen::Instance()) << "the fail screen comes a second after the failure";
    Seconds(0.2);
    ASSERT_TRUE(FailScreen::Instance());
    EXPECT_FALSE(Active(Ui->GameScreen));
    const Engine::UISnapshot s = Snap();
    EXPECT_EQ(s.TextOf("FailScreen/Card/Progress/CompletedText"), "0% completed");
    EXPECT_FALSE(s.Shows("FailScreen/Card/Progress/CleardText"));
    EXPECT_EQ(s.TextOf("FailScreen/Card/Score/ScoreText"), "40");
    EXPECT_EQ(s.TextOf("BestScoreText"), "Best score: 120");
    EXPECT_TRUE(s.Shows("BestScoreText"));
    EXPECT_FALSE(s.Shows("NewRecord"));
    EXPECT_EQ(s.TextOf("FailScreen/Card/Progress/CurrLevel/CurrLevelNum1"), "4");
    EXPECT_EQ(s.TextOf("FailScreen/Card/Progress/NextLevel/NextLevelNum1"), "5");

    ASSERT_TRUE(Click("Retry"));
    EXPECT_EQ(GGame::Game::User().Score.Value(), 0);
    EXPECT_EQ(Game->CurrentLevel, 4);
    EXPECT_EQ(Game->GameState, GameState::Gaming);
    Step();
    EXPECT_FALSE(FailScreen::Instance());
    EXPECT_TRUE(Active(Ui->GameScreen));
}

TEST_F(ScreenFlow, PauseFreezesGameTimeAndAClickResumesIt) {
    Start(2);
    Ui->ShowPausedScreen();
    ASSERT_TRUE(PausedScreen::Instance());
    Step();
    // Read one frame after the pause opened. A time scale of zero adds nothing to the clock, so
    // the exact comparison of doubles below is sound.
    const double frozen = W.GameTime();
    Step(30);
    EXPECT_EQ(W.GameTime(), frozen);
    EXPECT_EQ(Snap().TextOf("PausedScreen/Card/Title"), "Paused");
    // A second request while paused opens nothing more.
    Ui->ShowPausedScreen();
    EXPECT_EQ(PopupCount(), 1u);

    // Pointer events are delivered per frame and not by game time, so the button still answers
    // while the clock stands still.
    ASSERT_TRUE(Click("Resume"));
    EXPECT_FALSE(PausedScreen::Instance());
    EXPECT_EQ(W.TimeScale(), 1.0);
    Step(2);
    EXPECT_GT(W.GameTime(), frozen);
}

TEST_F(ScreenFlow, TheHudsPauseButtonPausesAndARestartUnderThePauseResumesTime) {
    Start(2);
    ASSERT_TRUE(Click("PauseButton"));
    ASSERT_TRUE(PausedScreen::Instance());
    EXPECT_EQ(W.TimeScale(), 0.0);
    // The level is rebuilt from elsewhere (a script, a control): the popup
    // clear takes the pause screen and with it the freeze.
    Game->Restart();
    // The restart only marks the pause screen for removal; this frame carries it out. Resume was
    // not clicked, so the time scale must come back through the screen's removal.
    Step();
    EXPECT_FALSE(PausedScreen::Instance());
    EXPECT_EQ(W.TimeScale(), 1.0);
}

TEST_F(ScreenFlow, TheTouchSurfaceFeedsTheControllerDuringPlayOnly) {
    Start(2);
    const glm::vec2 p{540, 900};
    Engine::EventSystem::QueuePress(W, p);
    Step();
    EXPECT_TRUE(Game->IsPressed()) << "a press on the play area reaches the controller";
    EXPECT_EQ(Game->PointerPosition(), p);
    Engine::EventSystem::QueueRelease(W, p);
    Step();
    EXPECT_FALSE(Game->IsPressed());

    // The surface is switched off inside this call, before the press is queued. The same point
    // that reached the controller above now finds nothing to take it.
    Game->GameSuccess();
    Engine::EventSystem::QueuePress(W, p);
    Step();
    EXPECT_FALSE(Game->IsPressed()) << "the touch surface is hidden at the result";
}

TEST_F(ScreenFlow, TheTouchSurfaceDropsPressesWithoutAController) {
    Start(2);
    // Destruction takes effect with the step below, and Instance must be empty before the events
    // are queued, or the test would exercise the ordinary path.
    W.Destroy(Game->ObjectHandle());
    Step();
    ASSERT_FALSE(GamePlay::Instance);
    Engine::EventSystem::QueuePress(W, {540, 900});
    Engine::EventSystem::QueueRelease(W, {540, 900});
    Step();  // nothing to assert beyond "no crash": the events had nowhere to go
    SUCCEED();
}

TEST_F(ScreenFlow, TheHallShowsTheMainScreenAndAPressOnItStartsPlay) {
    Start(3);
    Ui->ShowHallUI();
    Step();
    EXPECT_TRUE(Active(Ui->MainScreen));
    EXPECT_FALSE(Active(Ui->GameScreen));
    // Unlike at the result, the touch surface stays active in the hall.
    EXPECT_TRUE(Active(Ui->TouchPad));
    ASSERT_TRUE(Click("TapToPlay"));
    EXPECT_FALSE(Active(Ui->MainScreen));
    EXPECT_TRUE(Active(Ui->GameScreen));
    EXPECT_EQ(Game->GameState, GameState::Gaming);
}

TEST_F(ScreenFlow, TheShippedScreensLoadWithoutAComplaint) {
    // Started before the scene is built, so complaints from loading the screen files are caught as
    // well.
    Engine::ScopedLogCapture log;
    Start(1);
    // Checking line by line prints the offending message, where the count at the end gives only a
    // number.
    for (const auto& line : log.Lines()) EXPECT_NE(line.Level, Engine::LogLevel::Error) << line.Text;
    Ui->ShowPausedScreen();
    // The level fails while the pause screen is open, and the fail screen must still arrive within
    // the 72 frames that follow.
    Game->GameFail();
    Seconds(1.2);
    ASSERT_TRUE(FailScreen::Instance());
    Ui->ClearPopup();
    Step();
    Ui->ShowSuccScreen();
    EXPECT_TRUE(SuccScreen::Instance());
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(ScreenFlow, AScreenFileThatCannotBeUsedIsNamedAndTheGameGoesOnWithoutIt) {
    Start(2);
    Engine::ScopedLogCapture log;
    // Changes the template of this one manager, so the shipped file stays as it is and the failure
    // happens when the screen is requested.
    Ui->SuccScreenTemplate = {"UI/NoSuchScreen"};
    Ui->ShowSuccScreen();
    EXPECT_FALSE(SuccScreen::Instance());
    EXPECT_TRUE(log.ContainsSubstring("UI/NoSuchScreen"));
}
