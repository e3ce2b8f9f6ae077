// Bad input is rejected with a message that says what is wrong, reaches the error callback, and
// never disturbs the ropes already in the solver.

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// 24 particles over a length of 1 leave a spacing of 1/23, about 0.043, under the diameter of
// 0.06. The blueprint is valid as it stands, so whatever a case spoils is the only reason for its
// rejection.
RopeBlueprint GoodBlueprint() {
    return MakePolylineRope({{-0.5f, 1.0f, 0.3f}, {0.5f, 1.0f, 0.3f}}, 24, 0.03f, 0.0f, MakePhase(5), glm::vec4(1));
}

// Spoil edits a new good blueprint for each case. MessagePart is only searched for within the
// error, so the rest of the wording may change.
struct BadCase {
    const char* Name;
    std::function<void(RopeBlueprint&)> Spoil;
    const char* MessagePart;
};

TEST(BadInput, BlueprintsAreRejectedWithAClearMessage) {
    const std::vector<BadCase> cases = {
        {"empty", [](RopeBlueprint& b) { b = RopeBlueprint{}; }, "empty blueprint"},
        {"NaN position", [](RopeBlueprint& b) { b.Positions[3].x = kNaN; }, "non-finite position at particle 3"},
        {"infinite position", [](RopeBlueprint& b) { b.Positions[0].z = kInf; }, "non-finite position"},
        {"far position", [](RopeBlueprint& b) { b.Positions[2].y = 5000.0f; }, "coordinate limit"},
        {"NaN velocity",
         [](RopeBlueprint& b) {
             // The list first gets one entry per particle; otherwise its length could be the
             // fault, and index 1 might not exist.
             b.Velocities.assign(b.Positions.size(), glm::vec3(0));
             b.Velocities[1].y = kNaN;
         },
         "non-finite velocity"},
        {"zero radius", [](RopeBlueprint& b) { b.PrincipalRadii[4].x = 0.0f; },
         "radius not a positive number at particle 4"},
        {"negative radius", [](RopeBlueprint& b) { b.PrincipalRadii[0].x = -0.1f; }, "radius"},
        {"NaN radius", [](RopeBlueprint& b) { b.PrincipalRadii[0].x = kNaN; }, "radius"},
        {"negative inverse mass", [](RopeBlueprint& b) { b.InvMasses[2] = -1.0f; }, "inverse mass"},
        {"zero rest length", [](RopeBlueprint& b) { b.RestLengths[5] = 0.0f; }, "rest length of element 5"},
        {"negative rest length", [](RopeBlueprint& b) { b.RestLengths[0] = -0.01f; }, "rest length of element 0"},
        {"coincident rest positions",
         [](RopeBlueprint& b) {
             // With the explicit rest lengths gone, the lengths have to come from the rest
             // positions. These all coincide, so element 0 is the first to come out as zero.
             b.RestLengths.clear();
             b.RestPositions.assign(b.Positions.size(), glm::vec4(0, 0, 0, 0));
         },
         "rest length of element 0"},
        {"spacing above diameter", [](RopeBlueprint& b) { b.RestLengths[1] = 0.2f; }, "exceeds the particle diameter"},
        {"short phases", [](RopeBlueprint& b) { b.Phases.pop_back(); }, "Phases has 23 entries, expected 24"},
        {"long colours", [](RopeBlueprint& b) { b.Colors.push_back(glm::vec4(1)); }, "Colors has 25 entries"},
        {"missing radii", [](RopeBlueprint& b) { b.PrincipalRadii.clear(); }, "PrincipalRadii has 0 entries"},
        {"rest lengths count", [](RopeBlueprint& b) { b.RestLengths.push_back(0.04f); },
         "RestLengths has 24 entries, expected 23"},
        {"orientations count", [](RopeBlueprint& b) { b.Orientations.resize(3); }, "Orientations has 3 entries"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> told;
        SolverSettings settings;
        settings.OnError = [&told](std::string_view m) { told.emplace_back(m); };
        Solver s(settings);
        // A healthy rope goes in before the bad one. The count must stay at 1 after the rejected
        // add, and the rope's particles must stay finite through the steps that follow.
        TestRope good = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
        ASSERT_TRUE(good.Actor);
        RopeBlueprint b = GoodBlueprint();
        c.Spoil(b);
        Result<ActorId> r = s.AddRope(b);
        EXPECT_FALSE(r);
        // A failed result carries a null id as well as an error, and the callback must have heard
        // that same text exactly once.
        EXPECT_FALSE(r.Value);
        EXPECT_NE(r.Error.find(c.MessagePart), std::string::npos) << r.Error;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], r.Error);
        EXPECT_EQ(s.RopeCount(), 1);
        for (int k = 0; k < 10; ++k) s.Step();
        for (int i = 0; i < s.ParticleCount(); ++i) ASSERT_TRUE(std::isfinite(s.Position(i).y));
    }
}

TEST(BadInput, CallsWithStaleOrWrongIdsAreRejected) {
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    // The rope has 40 particles, so valid indices run from 0 to 39.
    EXPECT_FALSE(s.Pin(r.Actor, 40, {0, 0, 0}));  // out of range
    EXPECT_FALSE(s.Pin(r.Actor, -1, {0, 0, 0}));
    EXPECT_FALSE(s.Pin(r.Actor, 0, {0, 0, 0}));  // already pinned
    // Particle 5 is free and in range, which leaves the NaN as the only ground for refusal.
    EXPECT_FALSE(s.Pin(r.Actor, 5, {kNaN, 0, 0}));
    EXPECT_FALSE(s.SetRopeLength(r.Actor, -1.0f));
    // The rope was made 2.1 long, so 100 is far more than its particles can span.
    EXPECT_FALSE(s.SetRopeLength(r.Actor, 100.0f));
    EXPECT_FALSE(s.SetRopeLength(r.Actor, kNaN));
    EXPECT_FALSE(s.SetCollisionGroup(r.Actor, -3));
    const glm::vec3 bad[1] = {{0, 0, 0}};
    EXPECT_FALSE(s.SetParticleState(r.Actor, bad));  // wrong count
    ColliderDesc box;
    box.Shape = ColliderShape::Box;
    // One zero extent is enough to reject the box, although the other two are valid.
    box.HalfExtents = {0.1f, 0.0f, 0.1f};
    EXPECT_FALSE(s.AddCollider(box));
    ColliderDesc sphere;
    sphere.Shape = ColliderShape::Sphere;
    sphere.Radius = kNaN;
    EXPECT_FALSE(s.AddCollider(sphere));

    ASSERT_TRUE(s.RemoveRope(r.Actor));
    EXPECT_FALSE(s.IsAlive(r.Actor));
    EXPECT_FALSE(s.RemoveRope(r.Actor));
    EXPECT_FALSE(s.SetPinTarget(r.A, {0, 1, 0}));  // pins went with the rope
    // Asking a dead rope for its length gives zero, not an error.
    EXPECT_EQ(s.RopeLength(r.Actor), 0.0f);
    // A new rope reuses the slot; the old id stays dead.
    TestRope n = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    // The index alone does not identify a rope: both ids share it, yet only the new one is alive.
    // Code that keeps ids must compare them whole.
    EXPECT_EQ(n.Actor.Index, r.Actor.Index);
    EXPECT_FALSE(s.IsAlive(r.Actor));
    EXPECT_TRUE(s.IsAlive(n.Actor));
}

TEST(BadInput, APinWithoutNewTargetsHoldsItsParticleStill) {
    // The caller's transform is gone: it stops updating the pin (or unpins). Either way no NaN.
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    for (int k = 0; k < 10; ++k) s.Step();
    // The refused target does not replace the last good one, so the pin goes on holding its end at
    // (1, 1, 0).
    EXPECT_FALSE(s.SetPinTarget(r.B, {kNaN, 1, 0}));
    for (int k = 0; k < 30; ++k) s.Step();
    // Index 39 is the last of the 40 particles. The comparison is exact because a pinned particle
    // sits on its target with no tolerance.
    EXPECT_EQ(s.Position(s.FirstParticle(r.Actor) + 39), glm::vec3(1, 1, 0));
    ASSERT_TRUE(s.Unpin(r.B));
    // A pin id is spent once it is unpinned, so the second call has nothing to release.
    EXPECT_FALSE(s.Unpin(r.B));
    for (int k = 0; k < 30; ++k) s.Step();
    EXPECT_LT(s.Position(s.FirstParticle(r.Actor) + 39).y, 0.9f);  // falls freely now
}

TEST(BadInput, ExtremeVelocitiesStayFiniteAndLocal) {
    Solver s;
    TestRope calm = AddPinnedRope(s, {-1, 1, 2}, {1, 1, 2}, 2.1f, 40, 0.03f, 1);
    TestRope wild = AddPinnedRope(s, {-1, 1, -2}, {1, 1, -2}, 2.1f, 40, 0.03f, 2);
    std::vector<glm::vec3> p = RopePositions(s, wild.Actor);
    // 3e38 is just below the largest float, about 3.4e38, so the input is finite and accepted, but
    // squaring it or adding two such values overflows.
    std::vector<glm::vec3> v(p.size(), glm::vec3(3e38f, -3e38f, 3e38f));
    ASSERT_TRUE(s.SetParticleState(wild.Actor, p, v));
    // This solver holds only the calm rope. The ropes in the first solver lie four units apart in
    // z, so any difference in the calm one could only come from the wild rope's numbers leaking
    // across.
    Solver reference;
    TestRope alone = AddPinnedRope(reference, {-1, 1, 2}, {1, 1, 2}, 2.1f, 40, 0.03f, 1);
    for (int k = 0; k < 60; ++k) {
        s.Step();
        reference.Step();
    }
    for (int i = 0; i < s.ParticleCount(); ++i) {
        ASSERT_TRUE(std::isfinite(s.Position(i).x) && std::isfinite(s.Position(i).y) && std::isfinite(s.Position(i).z));
        ASSERT_TRUE(std::isfinite(s.Velocity(i).x));
    }
    // Exact equality, not closeness: the calm rope must come out as if the wild one did not exist.
    EXPECT_EQ(RopePositions(s, calm.Actor), RopePositions(reference, alone.Actor));
}

}  // namespace
}  // namespace RopeSimTest

namespace RopeSimTest {
namespace {

TEST(BadInput, SettingsNoStepCanUseAreReplacedWithAMessage) {
    struct SettingsCase {
        const char* Name;
        std::function<void(SolverSettings&)> Spoil;
        const char* MessagePart;
    };
    // Each entry spoils one setting and leaves the others at their defaults, so one message is
    // expected for each.
    const std::vector<SettingsCase> cases = {
        {"NaN damping", [](SolverSettings& s) { s.Damping = kNaN; }, "Damping nan rejected"},
        {"negative damping", [](SolverSettings& s) { s.Damping = -2.0f; }, "Damping -2 rejected"},
        {"NaN gravity", [](SolverSettings& s) { s.Gravity.y = kNaN; }, "Gravity (0, nan, 0) rejected"},
        {"infinite gravity", [](SolverSettings& s) { s.Gravity.x = kInf; }, "Gravity (inf"},
        {"zero time step", [](SolverSettings& s) { s.TimeStep = 0.0f; }, "TimeStep 0 rejected"},
        {"NaN bend compliance", [](SolverSettings& s) { s.BendCompliance = kNaN; }, "BendCompliance"},
        {"NaN grid", [](SolverSettings& s) { s.GridMax.x = kNaN; }, "GridMin and GridMax"},
        {"negative pin outrun", [](SolverSettings& s) { s.PinOutrun = -1.0f; }, "PinOutrun -1 rejected"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> told;
        SolverSettings settings;
        settings.OnError = [&told](std::string_view m) { told.emplace_back(m); };
        c.Spoil(settings);
        Solver s(settings);
        // The message arrives during construction, before any rope is added or any step is run.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.MessagePart), std::string::npos) << told[0];
        // The default stands in: the rope falls and swings as with default settings.
        Solver reference;
        TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
        TestRope q = AddPinnedRope(reference, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
        for (int k = 0; k < 30; ++k) {
            s.Step();
            reference.Step();
        }
        // An exact match with a default solver shows that the bad value was replaced by the
        // default itself, not by some other usable number.
        EXPECT_EQ(RopePositions(s, r.Actor), RopePositions(reference, q.Actor));
        // The replacement is reported once; stepping with it must not raise the message again.
        EXPECT_EQ(told.size(), 1u);
    }
}

TEST(BadInput, APinTargetFartherThanItsRopeCanFollowIsRejected) {
    std::vector<std::string> told;
    SolverSettings settings;
    settings.OnError = [&told](std::string_view m) { told.emplace_back(m); };
    Solver s(settings);
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    for (int k = 0; k < 10; ++k) s.Step();
    // Pin B sits at x = 1, so this target is 100 units away on a rope only 2.1 long.
    const Status jump = s.SetPinTarget(r.B, {101, 1, 0});
    EXPECT_FALSE(jump);
    EXPECT_NE(jump.Error.find("farther than its rope can follow"), std::string::npos) << jump.Error;
    ASSERT_EQ(told.size(), 1u);
    s.Step();
    EXPECT_EQ(s.Position(s.FirstParticle(r.Actor) + 39), glm::vec3(1, 1, 0));  // held still
    EXPECT_LE(s.RopeLength(r.Actor), s.RestLength(r.Actor));
    // A new pin far from its particle is the same jump.
    EXPECT_FALSE(s.Pin(r.Actor, 20, {0, 50, 0}));
    // A quick move within the rope's length is a drag: it is followed.
    EXPECT_TRUE(s.SetPinTarget(r.B, {1.0f, 1.8f, 0.5f}));
    // That move is sqrt(0.8² + 0.5²), about 0.94, well under the rope's 2.1, and a single step
    // must complete it.
    s.Step();
    EXPECT_EQ(s.Position(s.FirstParticle(r.Actor) + 39), glm::vec3(1.0f, 1.8f, 0.5f));
    // One message for the far target and one for the far pin; the move that was followed adds
    // none.
    EXPECT_EQ(told.size(), 2u);
}

TEST(BadInput, AFaultIsToldAfterTheStepSoTheCallbackMayRemoveTheRope) {
    // A state at the edge of the float range (allowed by this coordinate limit) overflows in the
    // step: that rope faults. The callback removes it and adds another, which must not disturb
    // the step it was raised in; when it runs, the step is over (its report is complete).
    Solver* solver = nullptr;
    // Starts true and is only ever combined with further checks, so a failure in one callback is
    // not hidden by a later one.
    bool reportWasComplete = true;
    std::vector<std::string> told;
    std::vector<ActorId> faulted;
    SolverSettings settings;
    // Raised almost to the largest float so that the 3e38 positions below pass the input check and
    // overflow only inside the step.
    settings.MaxCoordinate = 3.4e38f;
    settings.OnError = [&](std::string_view m) {
        told.emplace_back(m);
        // The scan works on the solver's present state. It can match the report only if positions
        // and report belong to the same finished step.
        const std::vector<ParticleContact> brute = BruteForceContacts(*solver);
        const auto report = solver->ParticleContacts();
        reportWasComplete &= !brute.empty() && brute.size() == report.size();
        // The sizes were compared first, so the index stays inside both lists, and the loop ends
        // at the first mismatch.
        for (size_t k = 0; reportWasComplete && k < brute.size(); ++k)
            reportWasComplete = brute[k].ParticleA == report[k].ParticleA &&
                                brute[k].ParticleB == report[k].ParticleB && brute[k].Distance == report[k].Distance;
        // The three ropes of this test take slots 0 to 2, each with 1 as the second part of its
        // id. A rope added here into a reused slot gets a different id, so it is not mistaken for
        // the faulted one.
        for (uint32_t slot = 0; slot < 3; ++slot) {
            const ActorId id{slot, 1};
            if (!solver->IsFaulted(id)) continue;
            faulted.push_back(id);
            EXPECT_TRUE(solver->RemoveRope(id));
            EXPECT_TRUE(AddPinnedRope(*solver, {-1, 2, 3}, {1, 2, 3}, 2.1f, 40, 0.03f, 9).Actor);
        }
    };
    Solver s(settings);
    // The callback has to be in the settings before the solver exists, so it reaches the solver
    // through this pointer, which must be set before anything can raise an error.
    solver = &s;
    const TestRope calm = AddPinnedRope(s, {-1, 1, -3}, {1, 1, -3}, 2.1f, 40, 0.03f, 1);
    const TestRope doomed = AddPinnedRope(s, {-1, 1, 3}, {1, 1, 3}, 2.1f, 40, 0.03f, 2);
    AddPinnedRope(s, {0, 1.05f, -4}, {0, 1.05f, -2}, 2.1f, 40, 0.03f, 3);  // falls onto `calm`
    std::vector<glm::vec3> p = RopePositions(s, doomed.Actor);
    // Neighbours get opposite signs and end up 6e38 apart, beyond the float range, so their
    // difference is infinite. The first and last particles are pinned and keep their places.
    for (size_t k = 1; k + 1 < p.size(); ++k) p[k].y = k % 2 ? 3e38f : -3e38f;
    ASSERT_TRUE(s.SetParticleState(doomed.Actor, p));
    s.Step();
    ASSERT_EQ(faulted.size(), 1u);
    EXPECT_EQ(faulted[0], doomed.Actor);
    EXPECT_TRUE(reportWasComplete);
    ASSERT_EQ(told.size(), 1u);
    // The doomed rope was added second, so its slot, counted from zero, is 1.
    EXPECT_NE(told[0].find("rope 1 faulted"), std::string::npos) << told[0];
    EXPECT_TRUE(s.IsAlive(calm.Actor));
    // Three were added, the callback removed one and put one back.
    EXPECT_EQ(s.RopeCount(), 3);
    for (int k = 0; k < 10; ++k) s.Step();
    EXPECT_EQ(told.size(), 1u);
    for (int i = 0; i < s.ParticleCount(); ++i) {
        // Only active particles are checked, since a slot in the particle array need not belong to
        // a living rope.
        if (s.IsParticleActive(i)) {
            ASSERT_TRUE(std::isfinite(s.Position(i).x) && std::isfinite(s.Position(i).y)) << i;
        }
    }
}

}  // namespace
}  // namespace RopeSimTest
