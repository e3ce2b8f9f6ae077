// Scenarios that drive the controller through pointer events on a live stage.
#include "tests/puzzle/PuzzleFixture.h"

#include <functional>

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
    s.Seconds(1.0);      // blue settles onto red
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

namespace {

// Rope 1 from rod 0 to rod 1; rod 2 stands empty.
const char* kPairAndSpare = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] }, { "position": [0, 0, 2.2] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.5 } ]
})";

// How long each of a handle's motions takes, seen from its state flags on a
// fine clock: the lift, the flight to another rod, the flight back after a
// tap on its own rod, and the descent into a slot.
TEST(PlayScenario, HandleMotionsTakeTheirTimes) {
    Scene s({{1, kPairAndSpare}});
    constexpr double dt = 1.0 / 480.0;
    auto tap = [&](int rod) {
        const glm::vec2 p = s.RodPoint(rod);
        auto g = s.Game;
        s.W.EnqueueInput([g, p] {
            g->OnPointerDown(Scene::Event(p, Engine::PointerPhase::Press));
            g->OnPointerUp(Scene::Event(p, Engine::PointerPhase::Release));
        });
    };
    // Game time, from the frame that delivers the tap, until pred holds.
    auto until = [&](const std::function<bool()>& pred) {
        double t = 0.0;
        for (int i = 0; i < 2000 && !pred(); ++i) {
            s.W.Step(dt);
            t += dt;
        }
        return t;
    };
    auto lifted = [&] { return s.Game->CurrentRopeHandle && s.Game->CurrentRopeHandle->IsUp; };

    tap(0);
    EXPECT_NEAR(until(lifted), 0.1, 1.5 * dt) << "lift";
    const Engine::Ref<RopeHandle> h = s.Game->CurrentRopeHandle;
    ASSERT_TRUE(h);

    tap(2);
    s.W.Step(dt);
    double fly = dt + until([&] { return !h->IsMovingToCup; });
    EXPECT_NEAR(fly, 0.2, 1.5 * dt) << "flight to another rod";
    EXPECT_NEAR(until([&] { return !h->IsMoving(); }), 0.2, 1.5 * dt) << "descent";
    EXPECT_EQ(s.Stack(2), (std::vector<int>{1}));

    s.Seconds(0.2);
    tap(2);
    until(lifted);
    ASSERT_EQ(s.Game->CurrentRopeHandle, h);
    tap(2);  // its own rod: back at once
    s.W.Step(dt);
    fly = dt + until([&] { return !h->IsMovingToCup; });
    EXPECT_NEAR(fly, 0.05, 1.5 * dt) << "flight back after a tap on its own rod";
    EXPECT_NEAR(until([&] { return !h->IsMoving(); }), 0.2, 1.5 * dt) << "descent";
    EXPECT_EQ(s.Stack(2), (std::vector<int>{1}));
}

}  // namespace

namespace {

// Three rods in a row; the rope (3 long) joins rods 0 and 1, so rod 2 lies farther from rod 0
// than the whole rope.
const char* kRow = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [-2.5, 0, 0] }, { "position": [0, 0, 0] }, { "position": [2.5, 0, 0] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 } ]
})";

TEST(PlayScenario, ARopeEndFollowsItsHandleThroughFramesLongerThanItsFlight) {
    // A window that stalls (a dragged window, a busy machine) hands the game one long frame:
    // the handle's whole flight and descent are over before the rope is stepped, and its end
    // has to cross the board, farther than the rope's length, in the steps of that frame. It
    // catches up over them; it is never left lying where the handle took off.
    for (double frame : {0.1, 0.25, 0.5}) {
        Engine::ScopedLogCapture log;
        Scene s({{1, kRow}});
        s.Tap(s.RodPoint(0));
        s.Seconds(0.15);  // risen
        s.Tap(s.RodPoint(2));
        s.W.Step(frame);
        s.W.Step(frame);
        s.Seconds(1.0);
        ASSERT_EQ(s.Stack(2), (std::vector<int>{1})) << frame << " s frames";
        auto sim = s.RopeAt(0).SimulatedRope();
        ASSERT_TRUE(sim && sim->IsLoaded());
        const glm::vec3 handle = s.RodAt(2).Peek()->GetTransform().Position();
        const std::vector<glm::vec3> pos = sim->Positions();
        const float gap = std::min(glm::distance(pos.front(), handle), glm::distance(pos.back(), handle));
        EXPECT_LT(gap, 0.01f) << frame << " s frames: the rope's end lies this far from its handle";
        EXPECT_FALSE(log.ContainsSubstring("pin held still")) << frame << " s frames";
    }
}

}  // namespace
