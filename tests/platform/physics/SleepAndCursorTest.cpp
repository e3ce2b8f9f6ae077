// Settled ropes sleep and stay bit-still (the report stops changing); a moved pin wakes them.
// The rope cursor shortens a rope to nothing while its length never reads above rest.

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

TEST(Sleep, SettledSceneSleepsAndItsReportStopsChanging) {
    Solver s(ReferenceSettings());
    ReferenceScene scene = BuildCrossingScene(s);
    int allAsleepAt = -1;
    for (int step = 1; step <= 900 && allAsleepAt < 0; ++step) {
        s.Step();
        bool all = true;
        for (const SceneRope& r : scene.Ropes) all &= s.IsAsleep(r.Actor);
        if (all) allAsleepAt = step;
    }
    ASSERT_GT(allAsleepAt, 0) << "not all ropes asleep after 15 s";
    const uint64_t hash = s.StateHash();
    const std::vector<ParticleContact> report(s.ParticleContacts().begin(), s.ParticleContacts().end());
    ASSERT_FALSE(report.empty());
    for (int step = 0; step < 240; ++step) {
        s.Step();
        ASSERT_EQ(s.ParticleContacts().size(), report.size());
        for (size_t c = 0; c < report.size(); ++c) {
            ASSERT_EQ(s.ParticleContacts()[c].ParticleA, report[c].ParticleA);
            ASSERT_EQ(s.ParticleContacts()[c].Distance, report[c].Distance);
        }
    }
    EXPECT_EQ(s.StateHash(), hash);
    // Moving a handle wakes its rope and whatever it lies on.
    s.SetPinTarget(scene.Ropes[0].PinB, scene.Ropes[0].EndB + glm::vec3(0, 0.1f, 0));
    s.Step();
    EXPECT_FALSE(s.IsAsleep(scene.Ropes[0].Actor));
    EXPECT_FALSE(s.IsAsleep(scene.Ropes[4].Actor));
    EXPECT_NE(s.StateHash(), hash);
}

TEST(Sleep, WithoutSleepingTheRestingSceneHardlyJitters) {
    SolverSettings settings = ReferenceSettings();
    settings.Sleep = false;
    Solver s(settings);
    ReferenceScene scene = BuildCrossingScene(s);
    for (int step = 0; step < 900; ++step) s.Step();
    std::vector<glm::vec3> before;
    for (int i = 0; i < s.ParticleCount(); ++i) before.push_back(s.Position(i));
    for (int step = 0; step < 60; ++step) s.Step();
    float maxMove = 0.0f;
    for (int i = 0; i < s.ParticleCount(); ++i)
        maxMove = std::max(maxMove, glm::length(s.Position(i) - before[size_t(i)]));
    EXPECT_LT(maxMove, 0.002f);  // a tenth of a radius in a second
}

TEST(Cursor, ShortensTheRopeToNothingAndNeverReadsAboveRest) {
    // Both ends on one rod, as in a match: the cursor eats the rope in half a second.
    Solver s;
    AddGround(s);
    TestRope r = AddPinnedRope(s, {-0.05f, 0.5f, 0}, {0.05f, 0.5f, 0}, 2.0f, 48, 0.03f, 1);
    TestRope other = AddPinnedRope(s, {-1, 0.2f, 1}, {1, 0.2f, 1}, 2.1f, 48, 0.03f, 2);
    for (int k = 0; k < 60; ++k) s.Step();
    const float start = s.RestLength(r.Actor);
    const int frames = 30;
    for (int k = 0; k <= frames; ++k) {
        const float len = start * (1.0f - float(k) / float(frames));
        ASSERT_TRUE(s.SetRopeLength(r.Actor, len, RopeEnd::End));
        s.Step();
        EXPECT_LE(s.RestLength(r.Actor), len);
        if (!s.IsTouching(r.Actor) && s.RestLength(r.Actor) > 0.1f) {  // pins are 0.1 apart
            EXPECT_LE(s.RopeLength(r.Actor), s.RestLength(r.Actor)) << "frame " << k;
        }
    }
    EXPECT_EQ(s.RestLength(r.Actor), 0.0f);
    EXPECT_EQ(s.RopeLength(r.Actor), 0.0f);
    EXPECT_EQ(s.ActiveParticleCount(r.Actor), 1);
    EXPECT_EQ(s.BlueprintLength(r.Actor), start);
    // Consumed particles are out of the report.
    for (const ParticleContact& c : s.ParticleContacts()) {
        EXPECT_TRUE(s.IsParticleActive(c.ParticleA));
        EXPECT_TRUE(s.IsParticleActive(c.ParticleB));
    }
    // And from the other end, back and forth.
    ASSERT_TRUE(s.SetRopeLength(other.Actor, 1.0f, RopeEnd::Start));
    for (int k = 0; k < 30; ++k) s.Step();
    EXPECT_EQ(s.Position(s.FirstParticle(other.Actor) + 1), s.Position(s.FirstParticle(other.Actor)));
    ASSERT_TRUE(s.SetRopeLength(other.Actor, s.BlueprintLength(other.Actor), RopeEnd::Start));
    for (int k = 0; k < 60; ++k) s.Step();
    EXPECT_EQ(s.ActiveParticleCount(other.Actor), 48);
    for (int i = 0; i < s.ParticleCount(); ++i) ASSERT_TRUE(std::isfinite(s.Position(i).x));
}

}  // namespace
}  // namespace RopeSimTest
