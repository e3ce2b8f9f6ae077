// Ropes whose chain system is singular or nearly so: straight and held at both ends, folded
// back onto one point, reeled in to nothing, with elements of zero length. None of them may
// fault; every one stays finite, near where it was, with its pins exact.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

struct HeldRope {
    ActorId Actor;
    PinId A, B;
    glm::vec3 EndA{0.0f}, EndB{0.0f};
};

// A rope laid along `path` (count particles, rest `rest`, <= 0: the path's length), pinned at both ends to where they
// lie.
HeldRope AddHeld(Solver& s, const std::vector<glm::vec3>& path, float rest, int count, int group,
                 std::function<void(RopeBlueprint&)> edit = {}) {
    // Few particles need fat ones: spacing may not exceed the diameter.
    float length = rest;
    for (size_t k = 0; rest <= 0.0f && k + 1 < path.size(); ++k) length += glm::length(path[k + 1] - path[k]);
    const float radius = std::max(0.03f, 0.55f * length / float(std::max(count - 1, 1)));
    RopeBlueprint bp = MakePolylineRope(path, count, radius, rest, MakePhase(group), glm::vec4(1.0f));
    if (edit) edit(bp);
    HeldRope r;
    r.Actor = s.AddRope(bp).Value;
    r.EndA = bp.Positions.front();
    r.EndB = bp.Positions.back();
    r.A = s.Pin(r.Actor, 0, r.EndA).Value;
    r.B = s.Pin(r.Actor, count - 1, r.EndB).Value;
    return r;
}

struct DegenerateCase {
    std::string Name;
    std::vector<glm::vec3> Path;
    float Rest;          // <= 0: the path's length
    int ReelFrames = 0;  // > 0: the cursor eats the rope over this many steps, then 30 more
    RopeEnd CursorEnd = RopeEnd::End;
    std::function<void(RopeBlueprint&)> Edit = {};
};

std::vector<DegenerateCase> Cases() {
    const glm::vec3 low{0, 0.5f, 0}, high{0, 1.5f, 0}, left{-1, 1, 0}, right{1, 1, 0};
    const glm::vec3 top{0, 1.2f, 0}, bottom{0, 0.7f, 0};
    std::vector<DegenerateCase> c = {
        {"Vertical", {low, high}, 0.0f},
        {"Horizontal", {left, right}, 0.0f},
        {"Diagonal", {{-0.7f, 0.4f, -0.3f}, {0.6f, 1.3f, 0.5f}}, 0.0f},
        {"StraightButShorterThanThePins", {left, right}, 1.9f},
        {"StraightButLongerThanThePins", {left, right}, 2.1f},
        {"FoldedOntoOnePoint", {top, bottom, top}, 0.0f},
        {"HeldInTheMiddleToo",
         {low, high},
         0.0f,
         0,
         RopeEnd::End,
         [](RopeBlueprint& b) {
             b.InvMasses.assign(b.Positions.size(), 1.0f);
             b.InvMasses[b.Positions.size() / 2] = 0.0f;
         }},
        {"AllParticlesOnOnePoint",
         {top, bottom},
         0.0f,
         0,
         RopeEnd::End,
         [](RopeBlueprint& b) {
             for (glm::vec3& p : b.Positions) p = glm::vec3(0, 1.2f, 0);
         }},
        {"ReeledInVertical", {low, high}, 0.0f, 30},
        {"ReeledInHorizontalFromTheStart", {left, right}, 0.0f, 30, RopeEnd::Start},
        {"ReeledInFoldedOntoOnePoint", {top, bottom, top}, 0.0f, 30},
        {"ReeledInAtOnce", {low, high}, 0.0f, 1},
    };
    return c;
}

// One case with `count` particles; returns at its first failure so the sweep goes on.
void RunCase(const DegenerateCase& c, int count) {
    std::vector<std::string> told;
    SolverSettings settings;
    settings.OnError = [&told](std::string_view m) { told.emplace_back(m); };
    Solver s(settings);
    AddGround(s);
    const HeldRope r = AddHeld(s, c.Path, c.Rest, count, 1, c.Edit);
    ASSERT_TRUE(r.Actor);
    const float blueprint = s.BlueprintLength(r.Actor);
    const int steps = c.ReelFrames > 0 ? c.ReelFrames + 30 : 120;
    for (int step = 1; step <= steps; ++step) {
        if (c.ReelFrames > 0) {
            const float f = std::min(1.0f, float(step) / float(c.ReelFrames));
            ASSERT_TRUE(s.SetRopeLength(r.Actor, blueprint * (1.0f - f), c.CursorEnd));
        }
        s.Step();
        ASSERT_TRUE(told.empty()) << "step " << step << ": " << told.front();
        ASSERT_FALSE(s.IsFaulted(r.Actor)) << "step " << step;
        const int first = s.FirstParticle(r.Actor);
        for (int k = 0; k < count; ++k) {
            const glm::vec3 p = s.Position(first + k), v = s.Velocity(first + k);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(v.x) &&
                        std::isfinite(v.y) && std::isfinite(v.z))
                << "particle " << k << " at step " << step;
            // Nothing is thrown away: every particle stays within the rope's length of a pin.
            const float reach = std::min(glm::length(p - r.EndA), glm::length(p - r.EndB));
            ASSERT_LE(reach, blueprint + 0.05f) << "particle " << k << " at step " << step;
        }
        // Pins are exact (a pinned end the cursor consumed sits on the cursor's end instead).
        if (s.IsParticleActive(first)) {
            ASSERT_EQ(s.Position(first), r.EndA) << "step " << step;
        }
        if (s.IsParticleActive(first + count - 1)) {
            ASSERT_EQ(s.Position(first + count - 1), r.EndB) << "step " << step;
        }
    }
    if (c.ReelFrames > 0) {
        EXPECT_EQ(s.RestLength(r.Actor), 0.0f);
        EXPECT_EQ(s.ActiveParticleCount(r.Actor), 1);
    }
}

TEST(DegenerateChains, NeverFaultAndStayFinite) {
    for (const DegenerateCase& c : Cases()) {
        for (int count : {2, 3, 4, 17, 64}) {
            SCOPED_TRACE(c.Name + ", " + std::to_string(count) + " particles");
            RunCase(c, count);
        }
    }
}

TEST(DegenerateChains, AStraightHeldRopeSagsUnderGravity) {
    // Slack but laid straight between its pins: the rope must bend down, not stay rigid, fault or
    // burst sideways.
    Solver s;
    const HeldRope r = AddHeld(s, {{-1, 1, 0}, {1, 1, 0}}, 2.2f, 64, 1);
    for (int step = 0; step < 120; ++step) s.Step();
    ASSERT_FALSE(s.IsFaulted(r.Actor));
    const glm::vec3 mid = s.Position(s.FirstParticle(r.Actor) + 32);
    EXPECT_LT(mid.y, 0.8f);
    EXPECT_GT(mid.y, 0.3f);  // sqrt(1.1^2 - 1) = 0.46 below the pins at most
    EXPECT_LT(std::fabs(mid.z), 0.05f);
    EXPECT_LE(s.RopeLength(r.Actor), s.RestLength(r.Actor));
}

}  // namespace
}  // namespace RopeSimTest
