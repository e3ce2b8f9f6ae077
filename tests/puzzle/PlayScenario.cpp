// Scenarios that drive the controller through pointer events on a live stage.
#include "tests/puzzle/PuzzleFixture.h"

#include "analytics/GAWrapper.h"

using PuzzleTest::Scene;

namespace {


TEST(PlayScenario, OneMoveWinsTheFirstStageAndStoresTheNextLevel) {
    Engine::ScopedLogCapture log;
    Scene s;
    ASSERT_TRUE(s.Game->Stage);
    EXPECT_EQ(s.Game->GameState, GameState::Gaming);
    EXPECT_EQ(s.Stack(0), (std::vector<int>{1}));
    EXPECT_EQ(s.Stack(1), (std::vector<int>{1}));
    EXPECT_FALSE(s.RopeAt(0).IsMovedToMaxLength());

    s.MoveHandle(1, 0);
    EXPECT_TRUE(s.RopeAt(0).IsMatched);
    EXPECT_EQ(s.Game->GameState, GameState::Result);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 2);
    EXPECT_EQ(s.Game->CurrentLevel, 1);
    EXPECT_EQ(s.Ui->Count("ShowSuccScreen"), 1);
    EXPECT_TRUE(log.Contains("Pass Level :1"));

    s.Game->NextLevel();
    s.Step(2);
    EXPECT_EQ(s.Game->CurrentLevel, 2);
    EXPECT_EQ(s.Game->GameState, GameState::Gaming);
}

}  // namespace

namespace {

// Stage 3: blue lies across red. Pairing red first leaves it waiting on its rod until blue is
// taken away; then red goes on its own.
TEST(PlayScenario, AMatchWaitsUntilTheRopeIsFree) {
    Scene s({}, 3);
    ASSERT_EQ(s.Game->StageResourcePath(), "Stages/Stage_003");
    s.Seconds(1.0);  // blue settles onto red
    s.MoveHandle(1, 0);  // red's second end onto red's first
    EXPECT_EQ(s.Stack(0), (std::vector<int>{1, 1}));
    EXPECT_TRUE(s.RodAt(0).IsWaitingForMatch());
    EXPECT_TRUE(s.Tracker->CheckColliding(s.Game->Stage->Ropes[0]));
    EXPECT_FALSE(s.RopeAt(0).IsMatched);
    s.Seconds(1.0);
    EXPECT_FALSE(s.RopeAt(0).IsMatched) << "red must keep waiting while blue lies on it";

    // Lifting the pair's top end ends the wait; setting it back down starts a new one.
    s.Tap(s.RodPoint(0));
    EXPECT_FALSE(s.RodAt(0).IsWaitingForMatch());
    s.Seconds(0.15);
    s.Tap(s.RodPoint(0));
    EXPECT_FALSE(s.RopeAt(0).IsMatched) << "nothing matches while the end is up";
    s.Seconds(0.5);
    // Landing runs the rule again, and blue still lies on red: a new wait.
    ASSERT_TRUE(s.Tracker->CheckColliding(s.Game->Stage->Ropes[0]));
    EXPECT_TRUE(s.RodAt(0).IsWaitingForMatch());
    EXPECT_FALSE(s.RopeAt(0).IsMatched);

    // Blue paired away from red: blue goes, and red, free now, goes on its own
    // without another move, winning the stage.
    s.MoveHandle(3, 2);
    s.Settle();
    EXPECT_TRUE(s.RopeAt(1).IsMatched);
    EXPECT_TRUE(s.RopeAt(0).IsMatched) << "red's wait ended when blue left it";
    EXPECT_FALSE(s.RodAt(0).IsWaitingForMatch());
    EXPECT_EQ(s.Game->GameState, GameState::Result);
}

}  // namespace
