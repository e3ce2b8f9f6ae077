// Same scene, same inputs: the same state bit for bit. The recorded hash also catches a build
// that lets the compiler contract a*b+c into FMA (which changes every result).

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

uint64_t RunDragScene(int steps, bool withBadInput) {
    Solver s(ReferenceSettings());
    ReferenceScene scene = BuildCrossingScene(s);
    EXPECT_TRUE(scene.Error.empty()) << scene.Error;
    if (withBadInput) {
        // Rejected input must leave no trace in the simulation of the others.
        RopeBlueprint nan = MakePolylineRope({{0, 1, 0}, {1, 1, 0}}, 30, 0.03f, 0.0f, MakePhase(20), glm::vec4(1));
        nan.Positions[7].y = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE(s.AddRope(nan));
        RopeBlueprint zero = MakePolylineRope({{0, 1, 0}, {1, 1, 0}}, 30, 0.03f, 0.0f, MakePhase(21), glm::vec4(1));
        zero.PrincipalRadii[3].x = 0.0f;
        EXPECT_FALSE(s.AddRope(zero));
        EXPECT_FALSE(s.SetPinTarget(scene.Ropes[3].PinA, glm::vec3(std::numeric_limits<float>::infinity())));
    }
    for (int step = 1; step <= steps; ++step) {
        s.SetPinTarget(scene.Ropes[0].PinB, DragTarget(scene.Ropes[0], step));
        s.Step();
    }
    return s.StateHash();
}

TEST(Determinism, TwoRunsGiveTheSameState) { EXPECT_EQ(RunDragScene(240, false), RunDragScene(240, false)); }

TEST(Determinism, RejectedInputDoesNotChangeTheOthers) { EXPECT_EQ(RunDragScene(240, false), RunDragScene(240, true)); }

TEST(Determinism, StateHashMatchesTheRecordedValue) {
    // Recorded from this build's solver (x86-64, -ffp-contract=off). A changed solver updates it
    // on purpose; an unchanged solver that disagrees was built with different float semantics.
    constexpr uint64_t kRecorded = 0x8b0b5254c3af8082ull;
    const uint64_t h = RunDragScene(240, false);
    if (kRecorded == 0) GTEST_SKIP() << "record " << std::hex << h;
    EXPECT_EQ(h, kRecorded) << std::hex << h;
}

TEST(Determinism, RemovingAndReAddingARopeIsDeterministic) {
    auto run = [] {
        Solver s(ReferenceSettings());
        ReferenceScene scene = BuildCrossingScene(s);
        for (int step = 0; step < 60; ++step) s.Step();
        s.RemoveRope(scene.Ropes[2].Actor);
        for (int step = 0; step < 30; ++step) s.Step();
        AddPinnedRope(s, {-1, 0.8f, 0.1f}, {1, 0.8f, 0.1f}, 2.2f, 64, 0.02f, 30);
        for (int step = 0; step < 60; ++step) s.Step();
        return s.StateHash();
    };
    EXPECT_EQ(run(), run());
}

TEST(Determinism, ARestoredStateStepsLikeTheSavedOne) {
    // Save in the middle of a drag (ropes crossing, some asleep or in contact), run on with other
    // input, restore, then give both the same input: the same bits as a run that never left.
    auto drive = [](Solver& s, const ReferenceScene& scene, int from, int to, float sign) {
        for (int step = from; step <= to; ++step) {
            glm::vec3 t = DragTarget(scene.Ropes[0], step);
            t.x *= sign;
            s.SetPinTarget(scene.Ropes[0].PinB, t);
            s.Step();
        }
    };
    Solver straight(ReferenceSettings());
    ReferenceScene scene = BuildCrossingScene(straight);
    ASSERT_TRUE(scene.Error.empty()) << scene.Error;
    drive(straight, scene, 1, 120, 1.0f);
    const Solver::SavedState saved = straight.SaveState();
    const uint64_t atSave = straight.StateHash();
    drive(straight, scene, 121, 240, 1.0f);
    const uint64_t expected = straight.StateHash();

    Solver other(ReferenceSettings());
    ReferenceScene otherScene = BuildCrossingScene(other);
    drive(other, otherScene, 1, 120, 1.0f);
    drive(other, otherScene, 121, 200, -1.0f);
    other.RemoveRope(otherScene.Ropes[2].Actor);
    ASSERT_NE(other.StateHash(), atSave);
    other.RestoreState(saved);
    EXPECT_EQ(other.StateHash(), atSave);
    EXPECT_EQ(other.RopeCount(), straight.RopeCount());
    drive(other, otherScene, 121, 240, 1.0f);
    EXPECT_EQ(other.StateHash(), expected);
}

}  // namespace
}  // namespace RopeSimTest
