// The length contract the game's drop rule relies on: a slack rope never reads longer than its
// rest length (compared exactly), also while an end is dragged; pulled beyond rest it reads
// stretched in the same step.

#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

enum class Pattern { Away, Sideways, Circle, Zigzag };

struct SlackCase {
    float RestOverPins;  // rest length / initial pin distance
    Pattern Motion;
    float Speed;  // units per second
};

std::string Name(const SlackCase& c) {
    const char* names[] = {"away", "sideways", "circle", "zigzag"};
    std::ostringstream s;
    s << "rest/pins " << c.RestOverPins << ", " << names[int(c.Motion)] << ", " << c.Speed << " u/s";
    return s.str();
}

glm::vec3 PinPath(Pattern p, glm::vec3 start, float speed, float t) {
    const float d = speed * t;
    switch (p) {
        case Pattern::Away: return start + glm::vec3(d, 0.0f, 0.0f);
        case Pattern::Sideways: return start + glm::vec3(0.0f, 0.0f, d);
        case Pattern::Circle: {
            const float r = 0.5f, a = d / r;
            return start + glm::vec3(r * std::cos(a) - r, 0.0f, r * std::sin(a));
        }
        case Pattern::Zigzag: {
            // Instant reversals every 0.2 s.
            const float leg = speed * 0.2f;
            const float m = std::fmod(d, 2.0f * leg);
            return start + glm::vec3(0.0f, 0.0f, m < leg ? m : 2.0f * leg - m);
        }
    }
    return start;
}

TEST(LengthContract, SlackRopeNeverReadsLongerThanRestWhileDragged) {
    std::vector<SlackCase> cases;
    for (float slack : {1.5f, 1.1f, 1.02f, 1.005f})
        for (Pattern p : {Pattern::Away, Pattern::Sideways, Pattern::Circle, Pattern::Zigzag})
            for (float v : {1.0f, 2.5f, 5.0f}) cases.push_back({slack, p, v});

    for (const SlackCase& c : cases) {
        SCOPED_TRACE(Name(c));
        Solver s;
        AddGround(s);
        const glm::vec3 a(-1.0f, 1.0f, 0.0f), b0(1.0f, 1.0f, 0.0f);
        const float rest = 2.0f * c.RestOverPins;
        TestRope rope = AddPinnedRope(s, a, b0, rest, 64, 0.03f, 1);
        ASSERT_TRUE(rope.Actor);
        const float L = s.RestLength(rope.Actor);
        int checked = 0, violations = 0;
        for (int step = 1; step <= 150; ++step) {
            glm::vec3 b = PinPath(c.Motion, b0, c.Speed, float(step) / 60.0f);
            // Keep the pins within rest (a geometrically slack rope).
            const float D = glm::length(b - a);
            if (D > 0.999f * L) b = a + (b - a) * (0.999f * L / D);
            s.SetPinTarget(rope.B, b);
            s.Step();
            ASSERT_FALSE(s.IsTouching(rope.Actor));
            ++checked;
            if (s.RopeLength(rope.Actor) > s.RestLength(rope.Actor)) ++violations;
        }
        EXPECT_EQ(violations, 0) << "of " << checked << " steps";
        EXPECT_EQ(s.RestLength(rope.Actor), L);
    }
}

TEST(LengthContract, PinsBeyondRestReadStretchedWithinOneStep) {
    struct TautCase {
        float Beyond;  // final pin distance / rest length
        float Speed;
    };
    for (TautCase c : {TautCase{1.001f, 1.0f}, TautCase{1.01f, 5.0f}, TautCase{1.2f, 5.0f}, TautCase{1.05f, 50.0f}}) {
        SCOPED_TRACE(c.Beyond);
        Solver s;
        const glm::vec3 a(-1.0f, 1.0f, 0.0f);
        TestRope rope = AddPinnedRope(s, a, {0.5f, 1.0f, 0.0f}, 2.0f, 64, 0.03f, 1);
        const float L = s.RestLength(rope.Actor);
        glm::vec3 b(0.5f, 1.0f, 0.0f);
        bool wasBeyond = false;
        for (int step = 1; step <= 200; ++step) {
            b.x = std::min(b.x + c.Speed / 60.0f, a.x + c.Beyond * L);
            s.SetPinTarget(rope.B, b);
            s.Step();
            const bool beyond = glm::length(b - a) > L;
            if (beyond) {
                EXPECT_GT(s.RopeLength(rope.Actor), s.RestLength(rope.Actor)) << "step " << step;
                wasBeyond = true;
            }
            // The pin sits exactly on its target after the step.
            EXPECT_EQ(s.Position(s.FirstParticle(rope.Actor) + 63), b);
        }
        EXPECT_TRUE(wasBeyond);
    }
}

TEST(LengthContract, RestAndCurrentLengthShareOneSummation) {
    // Element lengths that equal their rest lengths must give a current length equal to the
    // rest length, not one rounded differently.
    Solver s;
    RopeBlueprint bp = MakePolylineRope({{-3.1f, 0.7f, 1.3f}, {2.9f, 0.7f, 1.3f}}, 101, 0.04f, 0.0f, 0, glm::vec4(1));
    bp.RestLengths.clear();  // rest lengths from the positions themselves
    Result<ActorId> r = s.AddRope(bp);
    ASSERT_TRUE(r) << r.Error;
    EXPECT_EQ(s.RopeLength(r.Value), s.RestLength(r.Value));
}

TEST(LengthContract, ProjectedElementsAtStageExtentReMeasureWithinRest) {
    // The safety margin of the length targets covers rounding at the coordinate extent the
    // solver accepts (600 element lengths from the origin).
    uint32_t seed = 12345;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    int over = 0;
    for (int n = 0; n < 200000; ++n) {
        const float l = 0.03f + 0.09f * rnd();
        const float extent = 600.0f * l;
        const glm::vec3 p(extent * (2.0f * rnd() - 1.0f), extent * (2.0f * rnd() - 1.0f),
                          extent * (2.0f * rnd() - 1.0f));
        glm::vec3 d(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f);
        const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (dl == 0.0f) continue;
        const float target = l * (1.0f - 1.0f / 4096.0f);
        const glm::vec3 q = p + d * (target / dl);
        if (Solver::SurfaceDistance(p, 0.0f, q, 0.0f) > l) ++over;
    }
    EXPECT_EQ(over, 0);
}

}  // namespace
}  // namespace RopeSimTest
