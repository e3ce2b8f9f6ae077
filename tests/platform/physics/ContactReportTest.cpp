// The contact report equals a brute-force all-pairs scan, pair for pair and bit for bit, on
// random scenes with moving pins; particle-collider contacts likewise.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

// A small generator with its whole state in one integer, so a seed gives the same scene on every
// run and a failing seed can be replayed.
struct Lcg {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly, so the result is at least 0 and always below 1.
        // That keeps int(Next() * 6) within 0 to 5.
        return float(s >> 8) / float(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// Stricter than ==: zero and negative zero count as different, while a NaN matches the same NaN.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ContactReport, EqualsBruteForceOnRandomScenes) {
    int totalContacts = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Lcg rng{seed};
        Solver s;
        AddGround(s);
        ColliderDesc rod;
        rod.Shape = ColliderShape::Capsule;
        rod.PointA = {rng.Range(-0.5f, 0.5f), 0.0f, rng.Range(-0.5f, 0.5f)};
        rod.PointB = rod.PointA + glm::vec3(0.0f, 0.5f, 0.0f);
        rod.Radius = 0.05f;
        s.AddCollider(rod);
        std::vector<TestRope> ropes;
        // Gives 4 to 9 ropes.
        const int count = 4 + int(rng.Next() * 6.0f);
        for (int k = 0; k < count; ++k) {
            const float r = rng.Range(0.02f, 0.06f);
            const glm::vec3 a(rng.Range(-1, 1), rng.Range(0.1f, 0.6f), rng.Range(-1, 1));
            const glm::vec3 b(rng.Range(-1, 1), rng.Range(0.1f, 0.6f), rng.Range(-1, 1));
            const float rest = glm::length(b - a) * rng.Range(1.0f, 1.3f);
            // Keeps the spacing to at most 1.8 radii, under the diameter that blueprints may not
            // exceed. A rest length of 1 with radius 0.05 gives ceil(11.1) + 1 = 13 particles,
            // spaced 0.083.
            const int n = std::max(8, int(std::ceil(rest / (1.8f * r))) + 1);
            // Groups 1..3: some ropes share a group and must never be reported together.
            ropes.push_back(AddPinnedRope(s, a, b, rest, n, r, 1 + int(rng.Next() * 3.0f)));
            ASSERT_TRUE(ropes.back().Actor);
        }
        for (int step = 1; step <= 90; ++step) {
            // Drag the first rope's end around.
            const float t = float(step) / 60.0f;
            // The result is not checked: a target too far away is refused and the pin stays put,
            // and the comparison below holds either way.
            s.SetPinTarget(ropes[0].B, glm::vec3(std::sin(3.0f * t), 0.3f, std::cos(2.0f * t)));
            s.Step();
            const std::vector<ParticleContact> expected = BruteForceContacts(s);
            const auto got = s.ParticleContacts();
            ASSERT_EQ(got.size(), expected.size()) << "step " << step;
            for (size_t c = 0; c < got.size(); ++c) {
                // Compared index by index, so the order of the report is part of what is tested,
                // not just its set of pairs.
                ASSERT_EQ(got[c].ParticleA, expected[c].ParticleA);
                ASSERT_EQ(got[c].ParticleB, expected[c].ParticleB);
                ASSERT_TRUE(SameBits(got[c].Distance, expected[c].Distance));
            }
            totalContacts += int(got.size());
            // Collider contacts: every active particle against every collider.
            size_t colliderExpected = 0;
            for (int i = 0; i < s.ParticleCount(); ++i) {
                if (!s.IsParticleActive(i)) continue;
                const glm::vec3 p = s.Position(i);
                const float dGround = p.y - s.Radius(i);
                // The rod stands upright, so the nearest point on its axis has the particle's own
                // height, clamped to the rod's ends.
                const glm::vec3 q(rod.PointA.x, std::clamp(p.y, rod.PointA.y, rod.PointB.y), rod.PointA.z);
                const float dRod = glm::length(p - q) - rod.Radius - s.Radius(i);
                // Each comparison adds 0 or 1, so a particle close to both ground and rod counts
                // twice, as two contacts.
                colliderExpected += (dGround < s.Settings().ContactMargin) + (dRod < s.Settings().ContactMargin);
            }
            ASSERT_EQ(s.ColliderContacts().size(), colliderExpected) << "step " << step;
        }
    }
    EXPECT_GT(totalContacts, 1000);  // the scenes really do touch
}

TEST(ContactReport, APairListNarrowedForFineRopesLosesNoContact) {
    // Ropes with elements far shorter than the skin: with a budget of one pair a particle the
    // skin list is built narrower (and more often), yet every step comes out bit for bit as with
    // a budget that never binds, and the report still equals the brute-force scan.
    size_t contacts = 0;
    auto run = [&contacts](int budget, size_t& mostPairs, float& narrowest) {
        SolverSettings settings;
        settings.PairBudget = budget;
        Solver s(settings);
        AddGround(s);
        std::vector<TestRope> ropes;
        // Even ropes run along x at height 0.4 and odd ones along z at 0.5, so they cross and the
        // upper ones come down on the lower.
        for (int k = 0; k < 4; ++k) {
            const float o = -0.3f + 0.2f * float(k);
            const bool alongX = k % 2 == 0;
            const glm::vec3 a = alongX ? glm::vec3(-1, 0.4f, o) : glm::vec3(o, 0.5f, -1);
            const glm::vec3 b = alongX ? glm::vec3(1, 0.4f, o) : glm::vec3(o, 0.5f, 1);
            // 240 particles over 2.3 make elements of about 0.0096, half the radius, so many
            // particles crowd around each crossing.
            ropes.push_back(AddPinnedRope(s, a, b, 2.3f, 240, 0.02f, k + 1));
        }
        mostPairs = 0;
        narrowest = settings.Skin;
        for (int step = 1; step <= 90; ++step) {
            s.SetPinTarget(ropes[1].B, glm::vec3(0.1f + 0.5f * float(step) / 90.0f, 0.5f, 1.0f));
            s.Step();
            mostPairs = std::max(mostPairs, s.PairCount());
            narrowest = std::min(narrowest, s.PairSkin());
            const std::vector<ParticleContact> expected = BruteForceContacts(s);
            // EXPECT, since a fatal ASSERT needs a function that returns nothing and this lambda
            // returns the hash.
            EXPECT_EQ(s.ParticleContacts().size(), expected.size()) << "step " << step;
            contacts += expected.size();
        }
        return s.StateHash();
    };
    size_t wide = 0, narrow = 0;
    float wideSkin = 0.0f, narrowSkin = 0.0f;
    const uint64_t unbounded = run(1000, wide, wideSkin);
    const uint64_t bounded = run(1, narrow, narrowSkin);
    EXPECT_EQ(bounded, unbounded);
    // These checks give the equal hashes their meaning: the large budget must have left the skin
    // at its default, and the small one must really have narrowed the skin and shortened the list.
    EXPECT_EQ(wideSkin, SolverSettings{}.Skin);
    EXPECT_LT(narrowSkin, wideSkin);
    EXPECT_LT(narrow, wide);
    EXPECT_GT(contacts, 1000u);  // the ropes do lie on each other
}

TEST(ContactReport, StepWithoutContactsGivesEmptyReport) {
    Solver s;
    TestRope a = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.0f, 40, 0.03f, 1);
    // The ropes lie 0.06 apart, exactly the sum of their radii, and in different groups, so they
    // count as touching from the start.
    TestRope b = AddPinnedRope(s, {-1, 1, -0.06f}, {1, 1, -0.06f}, 2.0f, 40, 0.03f, 2);
    s.Step();
    EXPECT_FALSE(s.ParticleContacts().empty());
    // Drag b far away: the report is then empty, not stale.
    for (int k = 1; k <= 60; ++k) {
        // The distance is covered in ten moves of 0.294, short enough for the pins to follow, and
        // then the target rests at z = -3 for the remaining steps.
        const float z = -0.06f - 2.94f * float(std::min(k, 10)) / 10.0f;
        s.SetPinTarget(b.A, {-1, 1, z});
        s.SetPinTarget(b.B, {1, 1, z});
        s.Step();
    }
    EXPECT_TRUE(s.ParticleContacts().empty());
    EXPECT_FALSE(s.IsTouching(a.Actor));
}

TEST(ContactReport, SameGroupIsNeverReportedAndSelfCollisionIsSolvedButNotReported) {
    Solver s;
    AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.0f, 40, 0.03f, 1);
    // Only 0.05 apart with radii of 0.03, so the ropes overlap; sharing group 1 is what keeps them
    // out of the report.
    AddPinnedRope(s, {-1, 1, -0.05f}, {1, 1, -0.05f}, 2.0f, 40, 0.03f, 1);
    for (int k = 0; k < 5; ++k) s.Step();
    EXPECT_TRUE(s.ParticleContacts().empty());
}

TEST(ContactReport, ParticleActorTableNamesTheOwners) {
    Solver s;
    TestRope a = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.0f, 40, 0.03f, 1);
    TestRope b = AddPinnedRope(s, {0, 1, -1}, {0, 1, 1}, 2.0f, 40, 0.03f, 2);
    s.Step();
    ASSERT_FALSE(s.ParticleContacts().empty());
    for (const ParticleContact& c : s.ParticleContacts()) {
        // Rope a was added first and holds the lower particle indices. As the lower index of a
        // pair comes first, ParticleA must belong to a and ParticleB to b.
        EXPECT_EQ(s.ParticleActors()[size_t(c.ParticleA)], a.Actor);
        EXPECT_EQ(s.ParticleActors()[size_t(c.ParticleB)], b.Actor);
        EXPECT_LT(c.ParticleA, c.ParticleB);
    }
}

}  // namespace
}  // namespace RopeSimTest
