// The controller's input rules and level flow on small stages.
#include "tests/puzzle/PuzzleFixture.h"

#include <cmath>

#include "analytics/GAWrapper.h"
#include "platform/Analytics.h"
#include "platform/local/FakeAnalytics.h"
#include "puzzle/StageCameraFramer.h"
#include "puzzle/ThemeEnvironment.h"

using PuzzleTest::Scene;

namespace {

// Plays small stages through the real input path and checks what the controller makes of it. A
// Scene is built from stage texts keyed by stage number and a starting level; presses and moves
// are given in screen pixels, so ScreenOf and RodPoint first project world points through the
// camera. Time passes only as the scene is stepped, which is why lifts, drags and drops are
// followed by a wait or by Settle. Results are read from the rods' stacks, the game state, the
// captured log and the recorded analytics calls.
const char* kPair = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [0, 0, 0] }, { "position": [2.2, 0, 0] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 } ]
})";

// Rod 0 full (three ends), rod 1 with one, rod 2 with two.
const char* kFull = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] }, { "position": [0, 0, 2.2] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [2, 0]], "length": 3.5 },
             { "index": 2, "color": "Blue", "ends": [[0, 1], [2, 1]], "length": 3.5 },
             { "index": 3, "color": "Yellow", "ends": [[0, 2], [1, 0]], "length": 3.5 } ]
})";

TEST(ControllerScenario, GetTargetTakesTheNearestRodWithinTheRadiusAndTheEarlierOnATie) {
    Scene s({{1, kPair}});
    auto& g = *s.Game;
    // The rods stand at x 0 and 2.2, so 1.1 is equally far from both; a later rod has to be
    // strictly nearer to win.
    EXPECT_EQ(g.GetTarget({1.1f, 0, 0}), s.Game->Stage->Rods[0]) << "equal distance keeps the earlier rod";
    // In plan the point is 1.0 from rod 1 and 1.2 from rod 0. Were the height of 5 counted, both
    // rods would be outside the 2.5 radius and nothing would be found.
    EXPECT_EQ(g.GetTarget({1.2f, 5, 0}), s.Game->Stage->Rods[1]) << "height plays no part";
    EXPECT_FALSE(g.GetTarget({-2.5f, 0, 0})) << "exactly CupRadius away is outside";
    EXPECT_EQ(g.GetTarget({std::nextafter(-2.5f, 0.0f), 0, 0}), s.Game->Stage->Rods[0]);
}

TEST(ControllerScenario, OutOfBoundsEdges) {
    Scene s({{1, kPair}});
    auto& g = *s.Game;
    const glm::vec2 mid = s.ScreenOf({1.1f, 0, 0});
    EXPECT_FALSE(g.IsOutBound(mid));
    EXPECT_TRUE(g.IsOutBound({0.5f, mid.y}));
    EXPECT_TRUE(g.IsOutBound({mid.x, 0.5f}));
    EXPECT_TRUE(g.IsOutBound({static_cast<float>(Scene::Width), mid.y}));
    // The board's edges (1.5 round the rods) where the pointer meets the plane a lifted handle
    // is dragged in (1.45 up): that is where the handle goes, so there the drag must end. On
    // the ground the near edge would lie most of a unit behind the handle.
    // The camera pulled back so that every edge is on the screen.
    const float plane = 1.45f;
    // Only the camera uses this framing. The bounds under test stay 1.5 round the rods, which is x
    // from -1.5 to 3.7 and z from -1.5 to 1.5, and the cases below probe 0.05 to either side of
    // them.
    StageCameraFramer::Framing wide;
    wide.Margin = 3.0f;
    wide.RopeReach = 0.0f;
    StageCameraFramer::Frame(*s.Camera, g.Stage.Get(), wide);
    const struct {
        glm::vec3 At;
        bool Out;
        const char* What;
    } board[] = {
        {{1.1f, plane, 3.5f}, true, "well past the near edge"},
        {{1.1f, plane, 1.0f}, false, "inside the margin at the front"},
        {{1.1f, plane, 1.45f}, false, "just inside the near edge"},
        {{1.1f, plane, 1.55f}, true, "just past the near edge"},
        {{1.1f, plane, -1.45f}, false, "just inside the far edge"},
        {{1.1f, plane, -1.55f}, true, "just past the far edge"},
        {{-1.45f, plane, 0.0f}, false, "just inside the left edge"},
        {{-1.55f, plane, 0.0f}, true, "just past the left edge"},
        {{3.65f, plane, 0.0f}, false, "just inside the right edge"},
        {{3.75f, plane, 0.0f}, true, "just past the right edge"},
    };
    for (const auto& b : board) EXPECT_EQ(g.IsOutBound(s.ScreenOf(b.At)), b.Out) << b.What;

    // The screen's own edges, with the board's boundaries out of the way so
    // only the pixel rule answers: the first pixel row and column count as
    // inside, the right edge is out, and the top edge is not tested at all.
    g.BoundariesMask = 0;
    const float w = static_cast<float>(Scene::Width), h = static_cast<float>(Scene::Height);
    const struct {
        glm::vec2 At;
        bool Out;
    } edges[] = {
        {{0.999f, mid.y}, true},      {{1.0f, mid.y}, false}, {{mid.x, 0.999f}, true},      {{mid.x, 1.0f}, false},
        {{w - 0.001f, mid.y}, false}, {{w, mid.y}, true},     {{mid.x, h + 500.0f}, false},
    };
    for (const auto& e : edges) EXPECT_EQ(g.IsOutBound(e.At), e.Out) << "at (" << e.At.x << ", " << e.At.y << ")";
}

// The flag compares the horizontal distance from the rod with 0.2, strictly and in any direction,
// and once set it stays set for the rest of the lift. The order of the moves matters: both limit
// cases must come before the one that sets it.
TEST(ControllerScenario, NeedGoBackOnlyPastTwoTenths) {
    Scene s({{1, kPair}});
    RopeHandle& h = *s.RodAt(0).Peek();
    // Keeping the handle at the rod's top height leaves the sideways offset as the only thing that
    // varies.
    const float top = s.RodAt(0).TopPos->GetTransform().Position().y;
    h.MoveBall({0.2f, top, 0.0f});
    EXPECT_FALSE(h.NeedGoBack);
    h.MoveBall({0.0f, top, -0.2f});
    EXPECT_FALSE(h.NeedGoBack);
    h.MoveBall({std::nextafter(0.2f, 1.0f), top, 0.0f});
    EXPECT_TRUE(h.NeedGoBack);
    h.MoveBall({0.0f, top, 0.0f});
    EXPECT_TRUE(h.NeedGoBack) << "never cleared by moving back";
}

TEST(ControllerScenario, AFullRodRefusesAHandleAndTwoStillTakeOne) {
    Scene s({{1, kFull}});
    // Stack lists rope indices in slot order, the second number of each entry in "ends": red in
    // slot 0, blue in 1, yellow in 2.
    ASSERT_EQ(s.Stack(0), (std::vector<int>{1, 2, 3}));
    s.MoveHandle(1, 0);  // full: the yellow end flies back to rod 1
    EXPECT_EQ(s.Stack(0), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.Stack(1), (std::vector<int>{3}));
    // A refused drop ends the selection too, so the next MoveHandle starts with a fresh press
    // instead of acting on the old handle.
    EXPECT_FALSE(s.Game->CurrentRopeHandle);
    s.MoveHandle(1, 2);  // two handles: it takes a third
    EXPECT_EQ(s.Stack(2), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(s.RodAt(1).Handles().empty());
}

TEST(ControllerScenario, HoveringAFullRodShowsItRefusedAndAnOpenRodAsTheTarget) {
    Scene s({{1, kFull}});
    s.Press(s.RodPoint(1));
    s.Seconds(0.2);
    ASSERT_TRUE(s.Game->CurrentRopeHandle);
    // The target is projected from 1.45 up, the plane a lifted handle is dragged in. The pixel of
    // the rod's base would put the handle somewhere else, because the camera looks down at a
    // slant.
    s.Move(s.ScreenOf({-1.1f, 1.45f, 0.0f}));  // over the full rod 0
    s.Seconds(0.4);
    EXPECT_TRUE(s.RodAt(0).IsHoveredFull()) << "three handles: shown as refused";
    EXPECT_FALSE(s.RodAt(0).IsHighlighted()) << "never as a drop target";
    s.Move(s.ScreenOf({0.0f, 1.45f, 2.2f}));  // over rod 2, two handles
    s.Seconds(0.4);
    EXPECT_TRUE(s.RodAt(2).IsHighlighted());
    EXPECT_FALSE(s.RodAt(2).IsHoveredFull());
    EXPECT_FALSE(s.RodAt(0).IsHoveredFull()) << "the refusal goes when the hover leaves";
}

TEST(ControllerScenario, ADragIsDroppedWhenThePointerLeavesTheScreen) {
    Scene s({{1, kPair}});
    s.Press(s.RodPoint(1));
    s.Seconds(0.2);  // risen
    // Held in a local because the controller lets go of CurrentRopeHandle when a move ends, while
    // the checks below still need the handle.
    auto handle = s.Game->CurrentRopeHandle;
    ASSERT_TRUE(handle && handle->IsUp);
    // Halfway between the rods, 1.1 from the handle's own rod and so well past the 0.2 that sets
    // NeedGoBack.
    const glm::vec2 toward = s.ScreenOf({1.1f, 1.45f, 0.0f});
    s.Move(toward);
    s.Seconds(0.3);
    EXPECT_TRUE(handle->NeedGoBack);
    EXPECT_TRUE(s.Game->IsPressed());
    // No release is sent: x below 1 is out of bounds, and that alone must end the press.
    s.Move({-5.0f, toward.y});  // off the left edge
    EXPECT_FALSE(s.Game->IsPressed());
    EXPECT_TRUE(handle->IsMoving()) << "dropped at once, as on release";
    s.Settle();
    EXPECT_FALSE(handle->IsUp);
}

TEST(ControllerScenario, ADragIsDroppedWhenTheRopeIsStretched) {
    Scene s({{1, kPair}});
    s.Press(s.RodPoint(1));
    s.Seconds(0.2);
    auto handle = s.Game->CurrentRopeHandle;
    ASSERT_TRUE(handle);
    // Away from the other end, still over the board: the 3.0 rope cannot reach.
    const glm::vec2 far = s.ScreenOf({3.0f, 1.45f, 0.0f});
    // The board reaches to x 3.7, so 3.0 is still inside. Without this check a drop caused by the
    // bounds could pass for one caused by the rope.
    ASSERT_FALSE(s.Game->IsOutBound(far));
    s.Move(far);
    bool dropped = false;
    // Stops at the first step without a press, so the position read below is close to where the
    // handle was let go, not where it flew afterwards.
    for (int i = 0; i < 120 && !dropped; ++i) {
        s.Step();
        dropped = !s.Game->IsPressed();
    }
    EXPECT_TRUE(dropped);
    // The pointer is 3.0 across and 1.45 up from the base of rod 0, about 3.3 in a straight line,
    // which is more than the rope's 3.0.
    EXPECT_LT(handle->GetTransform().Position().x, 2.95f) << "it never reached the pointer";
    s.Settle();
    EXPECT_EQ(s.Stack(1), (std::vector<int>{1})) << "returns to its own rod";
}

TEST(ControllerScenario, APressOnEmptyGroundLiftsNothingAndDragsNothing) {
    Scene s({{1, kPair}});
    // The point is about 1.63 from both rods, inside the 2.5 radius in which GetTarget would name
    // rod 0. A press is stricter than a drop: it has to hit a cup itself.
    s.Press(s.ScreenOf({1.1f, 0, 1.2f}));
    EXPECT_FALSE(s.Game->LastHitCup());
    EXPECT_FALSE(s.Game->CurrentRopeHandle);
    // The press is still held here, so passing over a rod with a handle must not pick it up late.
    s.Move(s.RodPoint(0));
    s.Seconds(0.3);
    EXPECT_EQ(s.Stack(0), (std::vector<int>{1}));
    EXPECT_EQ(s.Stack(1), (std::vector<int>{1}));
}

TEST(ControllerScenario, ThemeIndexTable) {
    struct Case {
        // The table fits (Level - 1) / 3 in whole numbers, wrapped at six themes: level 18 gives
        // 17 / 3 = 5, level 19 gives 6 and wraps to 0, and level 40 gives 13 and wraps to 1.
        int Level, Index;
    } cases[] = {{1, 0}, {3, 0}, {4, 1}, {6, 1}, {7, 2}, {16, 5}, {18, 5}, {19, 0}, {37, 0}, {40, 1}};
    for (auto c : cases) EXPECT_EQ(GamePlay::ThemeIndexOf(c.Level, 3), c.Index) << "level " << c.Level;
    // The second argument is the number of levels per theme: with one each, level 5 gives (5 - 1)
    // / 1 = 4.
    EXPECT_EQ(GamePlay::ThemeIndexOf(5, 1), 4);
}

TEST(ControllerScenario, ThemesLoadWhenTheIndexChanges) {
    {
        // Level 19 wraps round to index 0, the theme the scene already has, so no environment is
        // loaded.
        Scene s({{1, kPair}}, 19, true);
        EXPECT_EQ(s.Game->ThemeId(), 0);
        EXPECT_FALSE(s.Game->Env) << "level 19 keeps the scene's own environment";
    }
    {
        // Only stage 1 is supplied, yet the theme follows the level asked for: level 4 gives index
        // 1, where stage 1 would have given 0.
        Scene s({{1, kPair}}, 4, true);
        ASSERT_TRUE(s.Game->Env);
        auto theme = s.Game->Env->GetComponent<ThemeEnvironment>();
        ASSERT_TRUE(theme);
        EXPECT_EQ(theme->ThemeName, "Meadow");
    }
}

TEST(ControllerScenario, AMissingOrBrokenStageIsReportedAndTheNearestStagePlays) {
    // The capture has to exist before the Scene, since the stage is loaded and its problems are
    // logged while the Scene is being built.
    Engine::ScopedLogCapture log;
    Scene s({{1, kPair}, {2, R"({"format": "knotwork-stage/1", "rods": [], "ropes": []})"}}, 3);
    EXPECT_EQ(s.Game->StageResourcePath(), "Stages/Stage_001");
    EXPECT_TRUE(log.ContainsSubstring("Stages/Stage_003: stage file not found"));
    EXPECT_TRUE(log.ContainsSubstring("Stage_002.json: rods: a stage needs at least two rods"));
    EXPECT_TRUE(log.ContainsSubstring("playing Stages/Stage_001 instead"));
    EXPECT_EQ(s.Game->GameState, GameState::Gaming);
    // The fallback must be playable to a win, not merely loaded.
    s.MoveHandle(1, 0);
    EXPECT_EQ(s.Game->GameState, GameState::Result);
}

TEST(ControllerScenario, RopesJoinTheirOwnCollisionGroupAndStartSlack) {
    Engine::ScopedLogCapture log;
    Scene s({{1, kFull}});
    for (int i = 0; i < 3; ++i) {
        auto sim = s.RopeAt(i).SimulatedRope();
        ASSERT_TRUE(sim && sim->IsLoaded());
        // The phase is masked because it holds more than the group. Rope 1 is in group 2, rope 2
        // in group 3 and so on, so no two ropes of a stage share one.
        EXPECT_EQ(sim->ParticlePhase(0) & RopeSim::PhaseGroupMask, s.RopeAt(i).RopeIndex + 1);
        // The ropes are 3.5 long while their rods are at most about 2.46 apart, so none begins at
        // full stretch.
        EXPECT_FALSE(s.RopeAt(i).IsMovedToMaxLength());
    }
    EXPECT_TRUE(log.Contains("----------------"));
    EXPECT_TRUE(log.Contains("2"));
    EXPECT_TRUE(log.ContainsSubstring("p count: "));
}

TEST(ControllerScenario, TheSamePlayGivesTheSameRopesBitForBit) {
    // Each run builds its own Scene and destroys it before the next, so anything carried over
    // between scenes, or any step that depends on real time, would show as a different hash.
    auto run = [] {
        Scene s({}, 3);
        s.MoveHandle(3, 2);
        s.MoveHandle(1, 0);
        return s.Solver->Sim()->StateHash();
    };
    EXPECT_EQ(run(), run());
}

TEST(ControllerScenario, RestartingTwiceThenWinningReportsTwoResets) {
    Scene s({{1, kPair}});
    auto analytics = std::make_shared<Local::FakeAnalytics>();
    Engine::Analytics::Install(analytics);
    // The instance is global and may be left from an earlier test; it is emptied so that the
    // component added next can take its place.
    GAWrapper::Instance = {};
    s.W.AddComponent<GAWrapper>(s.W.CreateObject("GAWrapper"));
    s.Step(1);
    // Drops what starting up recorded, so that only events from the restart and the win are
    // examined.
    analytics->ClearCalls();

    s.Game->ResetCount = 2;  // the level HUD's reset button raises it
    s.Game->Restart();
    s.Step(2);
    s.MoveHandle(1, 0);
    s.Seconds(1.0);  // the success routine reports the resets
    EXPECT_EQ(s.Game->GameState, GameState::Result);
    // The count goes back to zero once reported, so the next level does not report these resets
    // again.
    EXPECT_EQ(s.Game->ResetCount, 0);
    int reports = 0;
    for (const auto& e : analytics->Events())
        if (e.Op == "Progression" && e.Args.size() == 4 && e.Args[1] == "continuePage2") {
            ++reports;
            EXPECT_EQ(e.Args[2], "2") << "the count of resets";
            EXPECT_EQ(e.Args[3], "1") << "the level";
        }
    // The checks inside the loop run only for a matching event, so this one catches a report that
    // never came as well as one sent twice.
    EXPECT_EQ(reports, 1);
    // Both the instance and the installed analytics outlive the test, so they are reset for the
    // tests that follow.
    GAWrapper::Instance = {};
    Engine::Analytics::Install(nullptr);
    // One call comes from the first start of the level and one from the restart.
    EXPECT_EQ(s.Ui->Count("ShowGuideScreen"), 2) << "level 1 is a guide level";
}

}  // namespace

namespace {

// A win raises the best score only past it: an equal score is no record.
TEST(ControllerScenario, AWinSetsANewRecordOnlyAboveTheBestScore) {
    struct Case {
        int Score, Best;
        bool Record;
        int BestAfter;
    };
    // Covers a score above, equal to and below the best, then a first win against a best of 0.
    const Case cases[] = {{5, 3, true, 5}, {3, 3, false, 3}, {2, 3, false, 3}, {1, 0, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.Score) + ", best " + std::to_string(c.Best));
        Scene s({{1, kPair}});
        User& user = GGame::Game::User();
        user.BestScore.SetValue(c.Best);
        // The win itself adds nothing to the score before the comparison: a score of 5 set here
        // ends as a best of exactly 5.
        s.Game->SetScore(c.Score);
        s.MoveHandle(1, 0);
        ASSERT_EQ(s.Game->GameState, GameState::Result);
        EXPECT_EQ(s.Game->IsNewRecord, c.Record);
        EXPECT_EQ(user.BestScore.Value(), c.BestAfter);
        // The default of -1 matches no expected value, so a best score that was never written
        // fails the check.
        EXPECT_EQ(Engine::Preferences::GetInt("BestScore", -1), c.BestAfter) << "stored at once";
    }
}

}  // namespace
