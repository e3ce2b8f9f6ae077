// Colliders keep particles out and hold them by friction; pins follow their targets exactly.

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

// A rope of one particle has no elements, so position and radius are enough and the solver moves
// it as a free ball.
Result<ActorId> AddBall(Solver& s, glm::vec3 p, float r) {
    RopeBlueprint b;
    b.Positions = {p};
    b.PrincipalRadii = {glm::vec3(r)};
    return s.AddRope(b);
}

TEST(Colliders, EveryShapeKeepsAFallingParticleOut) {
    struct ShapeCase {
        const char* Name;
        ColliderDesc Desc;
        glm::vec3 Start;
    };
    ColliderDesc sphere, capsule, box, tilted;
    sphere.Shape = ColliderShape::Sphere;
    sphere.Center = {0, 0.3f, 0};
    sphere.Radius = 0.2f;
    capsule.Shape = ColliderShape::Capsule;
    capsule.PointA = {-0.5f, 0.3f, 0};
    capsule.PointB = {0.5f, 0.3f, 0};
    capsule.Radius = 0.05f;
    box.Shape = ColliderShape::Box;
    box.Center = {0, 0.2f, 0};
    box.HalfExtents = {0.3f, 0.1f, 0.3f};
    // Copied only after the box is filled in, so it is the same box turned by 0.3 radians, about
    // 17 degrees.
    tilted = box;
    tilted.Rotation = glm::angleAxis(0.3f, glm::vec3(0, 0, 1));
    for (const ShapeCase& c : {ShapeCase{"sphere", sphere, {0.01f, 1, 0}}, ShapeCase{"capsule", capsule, {0.1f, 1, 0}},
                               ShapeCase{"box", box, {0.1f, 1, 0.1f}}, ShapeCase{"tilted box", tilted, {0.0f, 1, 0}}}) {
        SCOPED_TRACE(c.Name);
        Solver s;
        Result<ColliderId> col = s.AddCollider(c.Desc);
        ASSERT_TRUE(col) << col.Error;
        Result<ActorId> ball = AddBall(s, c.Start, 0.03f);
        ASSERT_TRUE(ball);
        float minDistance = 1e9f;
        bool touched = false;
        for (int k = 0; k < 40; ++k) {
            s.Step();
            for (const ColliderContact& cc : s.ColliderContacts()) {
                touched = true;
                minDistance = std::min(minDistance, cc.Distance);
                EXPECT_EQ(cc.Collider, col.Value);
            }
        }
        // Without a contact minDistance would stay at 1e9 and pass the next check, so touching is
        // tested on its own.
        EXPECT_TRUE(touched);
        // Contacts may sink in by up to 0.005, a sixth of the ball's radius.
        EXPECT_GT(minDistance, -0.005f);
    }
}

TEST(Colliders, FrictionHoldsOnAGentleSlopeAndLetsGoOnASteepOne) {
    // Friction of 0.5 holds while the slope's tangent is below it, up to about 26.6 degrees. The
    // tangent is 0.27 at 15 degrees and 1.19 at 50, so the two cases lie well on either side.
    for (float slopeDeg : {15.0f, 50.0f}) {
        SCOPED_TRACE(slopeDeg);
        Solver s;
        const float a = glm::radians(slopeDeg);
        ColliderDesc plane;
        plane.Shape = ColliderShape::Plane;
        // This is the up vector turned by the slope angle about z, so the plane falls towards
        // negative x.
        plane.Normal = {-std::sin(a), std::cos(a), 0.0f};
        plane.StaticFriction = plane.DynamicFriction = 0.5f;
        s.AddCollider(plane);
        // A short rope lying across the slope.
        const glm::vec3 p0 = plane.Normal * 0.03f;
        RopeBlueprint b = MakePolylineRope({p0 + glm::vec3(0, 0, -0.2f), p0 + glm::vec3(0, 0, 0.2f)}, 11, 0.03f, 0.0f,
                                           0, glm::vec4(1));
        Result<ActorId> rope = s.AddRope(b);
        ASSERT_TRUE(rope);
        // The rope settles first, so that the small motion of coming to rest is not counted as
        // sliding.
        for (int k = 0; k < 10; ++k) s.Step();
        const glm::vec3 before = s.Position(s.FirstParticle(rope.Value) + 5);
        for (int k = 0; k < 60; ++k) s.Step();
        const float slid = glm::length(s.Position(s.FirstParticle(rope.Value) + 5) - before);
        if (slopeDeg < 20.0f)
            EXPECT_LT(slid, 0.005f);
        else
            EXPECT_GT(slid, 0.2f);
    }
}

TEST(Pins, PinnedEndFollowsItsTargetExactlyAndInterpolatesWithinTheStep) {
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.2f, 48, 0.03f, 1);
    const int end = s.FirstParticle(r.Actor) + 47;
    for (int k = 1; k <= 60; ++k) {
        // Moves 0.05 in each step. By the last one the pins are about 3.6 apart on a rope of 2.2,
        // and the end must still be where it was told.
        const glm::vec3 t(1.0f, 1.0f, 0.05f * float(k));
        ASSERT_TRUE(s.SetPinTarget(r.B, t));
        s.Step();
        ASSERT_EQ(s.Position(end), t);
    }
    // The pin's velocity is the step's motion: it moved through the substeps, not in one jump.
    EXPECT_NEAR(s.Velocity(end).z, 0.05f * 60.0f, 1e-3f);
}

TEST(Pins, KinematicParticlesOfTheBlueprintStayPut) {
    Solver s;
    RopeBlueprint b = MakePolylineRope({{-1, 1, 0}, {1, 1, 0}}, 40, 0.03f, 2.2f, 0, glm::vec4(1));
    // An inverse mass of zero means infinite mass, so these ends hold without any pin.
    b.InvMasses.front() = 0.0f;
    b.InvMasses.back() = 0.0f;
    Result<ActorId> r = s.AddRope(b);
    ASSERT_TRUE(r);
    for (int k = 0; k < 60; ++k) s.Step();
    EXPECT_EQ(s.Position(s.FirstParticle(r.Value)), glm::vec3(-1, 1, 0));
    // Particle 20 is near the middle. With 0.2 of slack it can hang up to sqrt(1.1² - 1), about
    // 0.46, below the ends.
    EXPECT_LT(s.Position(s.FirstParticle(r.Value) + 20).y, 0.8f);
    EXPECT_LE(s.RopeLength(r.Value), s.RestLength(r.Value));
}

}  // namespace
}  // namespace RopeSimTest
