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

RopeBlueprint GoodBlueprint()
{
    return MakePolylineRope({{-0.5f, 1.0f, 0.3f}, {0.5f, 1.0f, 0.3f}}, 24, 0.03f, 0.0f, MakePhase(5), glm::vec4(1));
}

struct BadCase {
    const char* Name;
    std::function<void(RopeBlueprint&)> Spoil;
    const char* MessagePart;
};

TEST(BadInput, BlueprintsAreRejectedWithAClearMessage)
{
    const std::vector<BadCase> cases = {
        {"empty", [](RopeBlueprint& b) { b = RopeBlueprint{}; }, "empty blueprint"},
        {"NaN position", [](RopeBlueprint& b) { b.Positions[3].x = kNaN; }, "non-finite position at particle 3"},
        {"infinite position", [](RopeBlueprint& b) { b.Positions[0].z = kInf; }, "non-finite position"},
        {"far position", [](RopeBlueprint& b) { b.Positions[2].y = 5000.0f; }, "coordinate limit"},
        {"NaN velocity", [](RopeBlueprint& b) { b.Velocities.assign(b.Positions.size(), glm::vec3(0)); b.Velocities[1].y = kNaN; }, "non-finite velocity"},
        {"zero radius", [](RopeBlueprint& b) { b.PrincipalRadii[4].x = 0.0f; }, "radius not a positive number at particle 4"},
        {"negative radius", [](RopeBlueprint& b) { b.PrincipalRadii[0].x = -0.1f; }, "radius"},
        {"NaN radius", [](RopeBlueprint& b) { b.PrincipalRadii[0].x = kNaN; }, "radius"},
        {"negative inverse mass", [](RopeBlueprint& b) { b.InvMasses[2] = -1.0f; }, "inverse mass"},
        {"zero rest length", [](RopeBlueprint& b) { b.RestLengths[5] = 0.0f; }, "rest length of element 5"},
        {"negative rest length", [](RopeBlueprint& b) { b.RestLengths[0] = -0.01f; }, "rest length of element 0"},
        {"coincident rest positions", [](RopeBlueprint& b) {
             b.RestLengths.clear();
             b.RestPositions.assign(b.Positions.size(), glm::vec4(0, 0, 0, 0));
         }, "rest length of element 0"},
        {"spacing above diameter", [](RopeBlueprint& b) { b.RestLengths[1] = 0.2f; }, "exceeds the particle diameter"},
        {"short phases", [](RopeBlueprint& b) { b.Phases.pop_back(); }, "Phases has 23 entries, expected 24"},
        {"long colours", [](RopeBlueprint& b) { b.Colors.push_back(glm::vec4(1)); }, "Colors has 25 entries"},
        {"missing radii", [](RopeBlueprint& b) { b.PrincipalRadii.clear(); }, "PrincipalRadii has 0 entries"},
        {"rest lengths count", [](RopeBlueprint& b) { b.RestLengths.push_back(0.04f); }, "RestLengths has 24 entries, expected 23"},
        {"orientations count", [](RopeBlueprint& b) { b.Orientations.resize(3); }, "Orientations has 3 entries"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> told;
        SolverSettings settings;
        settings.OnError = [&told](std::string_view m) { told.emplace_back(m); };
        Solver s(settings);
        TestRope good = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
        ASSERT_TRUE(good.Actor);
        RopeBlueprint b = GoodBlueprint();
        c.Spoil(b);
        Result<ActorId> r = s.AddRope(b);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.Value);
        EXPECT_NE(r.Error.find(c.MessagePart), std::string::npos) << r.Error;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], r.Error);
        EXPECT_EQ(s.RopeCount(), 1);
        for (int k = 0; k < 10; ++k) s.Step();
        for (int i = 0; i < s.ParticleCount(); ++i) ASSERT_TRUE(std::isfinite(s.Position(i).y));
    }
}

TEST(BadInput, CallsWithStaleOrWrongIdsAreRejected)
{
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    EXPECT_FALSE(s.Pin(r.Actor, 40, {0, 0, 0}));  // out of range
    EXPECT_FALSE(s.Pin(r.Actor, -1, {0, 0, 0}));
    EXPECT_FALSE(s.Pin(r.Actor, 0, {0, 0, 0}));   // already pinned
    EXPECT_FALSE(s.Pin(r.Actor, 5, {kNaN, 0, 0}));
    EXPECT_FALSE(s.SetRopeLength(r.Actor, -1.0f));
    EXPECT_FALSE(s.SetRopeLength(r.Actor, 100.0f));
    EXPECT_FALSE(s.SetRopeLength(r.Actor, kNaN));
    EXPECT_FALSE(s.SetCollisionGroup(r.Actor, -3));
    const glm::vec3 bad[1] = {{0, 0, 0}};
    EXPECT_FALSE(s.SetParticleState(r.Actor, bad));  // wrong count
    ColliderDesc box;
    box.Shape = ColliderShape::Box;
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
    EXPECT_EQ(s.RopeLength(r.Actor), 0.0f);
    // A new rope reuses the slot; the old id stays dead.
    TestRope n = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    EXPECT_EQ(n.Actor.Index, r.Actor.Index);
    EXPECT_FALSE(s.IsAlive(r.Actor));
    EXPECT_TRUE(s.IsAlive(n.Actor));
}

TEST(BadInput, APinWithoutNewTargetsHoldsItsParticleStill)
{
    // The caller's transform is gone: it stops updating the pin (or unpins). Either way no NaN.
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.1f, 40, 0.03f, 1);
    for (int k = 0; k < 10; ++k) s.Step();
    EXPECT_FALSE(s.SetPinTarget(r.B, {kNaN, 1, 0}));
    for (int k = 0; k < 30; ++k) s.Step();
    EXPECT_EQ(s.Position(s.FirstParticle(r.Actor) + 39), glm::vec3(1, 1, 0));
    ASSERT_TRUE(s.Unpin(r.B));
    EXPECT_FALSE(s.Unpin(r.B));
    for (int k = 0; k < 30; ++k) s.Step();
    EXPECT_LT(s.Position(s.FirstParticle(r.Actor) + 39).y, 0.9f);  // falls freely now
}

TEST(BadInput, ExtremeVelocitiesStayFiniteAndLocal)
{
    Solver s;
    TestRope calm = AddPinnedRope(s, {-1, 1, 2}, {1, 1, 2}, 2.1f, 40, 0.03f, 1);
    TestRope wild = AddPinnedRope(s, {-1, 1, -2}, {1, 1, -2}, 2.1f, 40, 0.03f, 2);
    std::vector<glm::vec3> p = RopePositions(s, wild.Actor);
    std::vector<glm::vec3> v(p.size(), glm::vec3(3e38f, -3e38f, 3e38f));
    ASSERT_TRUE(s.SetParticleState(wild.Actor, p, v));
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
    EXPECT_EQ(RopePositions(s, calm.Actor), RopePositions(reference, alone.Actor));
}

}  // namespace
}  // namespace RopeSimTest
