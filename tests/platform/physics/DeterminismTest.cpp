// Same scene, same inputs: the same state bit for bit. The recorded hash also catches a build
// that lets the compiler contract a*b+c into FMA (which changes every result).

#include <gtest/gtest.h>

#include <algorithm>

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

// Ropes of several lengths in one world: four of 48 particles side by side (solved four to a
// vector where the build has vector lanes), three of 30 across them, a rope of 64 the cursor
// reels in from its end while it lies across the others, and one of 40 held at one end only.
// One rope's end is dragged across the others meanwhile.
uint64_t RunMixedRopes() {
    Solver s(ReferenceSettings());
    AddGround(s);
    std::vector<TestRope> ropes;
    for (int k = 0; k < 4; ++k) {
        const float z = -0.3f + 0.2f * float(k);
        ropes.push_back(AddPinnedRope(s, {-1.0f, 0.5f, z}, {1.0f, 0.5f, z}, 2.3f, 48, 0.03f, 1 + k));
    }
    for (int k = 0; k < 3; ++k) {
        const float x = -0.5f + 0.5f * float(k);
        ropes.push_back(AddPinnedRope(s, {x, 0.8f, -0.8f}, {x, 0.8f, 0.8f}, 1.8f, 30, 0.03f, 5 + k));
    }
    const TestRope cut = AddPinnedRope(s, {-0.9f, 1.0f, 0.9f}, {0.9f, 1.0f, -0.9f}, 2.8f, 64, 0.03f, 8);
    RopeBlueprint hanging =
        MakePolylineRope({{0.2f, 1.4f, 0.0f}, {0.2f, 1.4f, 1.0f}}, 40, 0.03f, 1.0f, MakePhase(9), glm::vec4(1.0f));
    const ActorId one = s.AddRope(hanging).Value;
    s.Pin(one, 0, {0.2f, 1.4f, 0.0f});
    const float full = s.BlueprintLength(cut.Actor);
    for (int step = 1; step <= 180; ++step) {
        const float t = float(std::min(step, 120)) / 120.0f;
        s.SetPinTarget(ropes[1].B, glm::vec3(1.0f, 0.5f - 0.3f * t, -0.1f + 0.6f * t));
        if (step > 60 && step <= 150)
            s.SetRopeLength(cut.Actor, full * (1.0f - float(step - 60) / 120.0f), RopeEnd::End);
        s.Step();
        for (const TestRope& r : ropes)
            if (s.IsFaulted(r.Actor)) return 0;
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

TEST(Determinism, RopesOfSeveralLengthsMatchTheRecordedValue) {
    // Ropes of one length share vector lanes in the chain solve, the others are solved one by one;
    // a cut rope moves its particles through its element table. Recorded like the value above;
    // the sanitizer build, which keeps every loop scalar, must give the same.
    constexpr uint64_t kRecorded = 0xe0f72ccf7427250aull;
    const uint64_t h = RunMixedRopes();
    ASSERT_NE(h, 0u) << "a rope faulted";
    EXPECT_EQ(h, RunMixedRopes());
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
