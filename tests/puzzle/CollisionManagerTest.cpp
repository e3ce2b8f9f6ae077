// The contact tracker's rules on hand-made reports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rope.h"
#include "puzzle/RopeCollisionManager.h"

namespace {

// Feeds hand-made contact reports to the tracker and reads back, rope by rope, whether it counts
// as colliding. A contact names two particle indices, which the shared table turns into actors,
// and an actor stands for the rope whose object is its direct parent. Ropes fill the table in
// order: with three particles each, rope 0 owns 0 to 2, rope 1 owns 3 to 5 and rope 2 owns 6 to 8.
// Each report replaces the result of the one before, so a test can send several in a row.
struct Tracker {
    Engine::World w;
    Engine::Ref<RopeCollisionManager> m;
    std::vector<Engine::Ref<Knotwork::Rope>> ropes;
    std::vector<Engine::Ref<Engine::RopeActor>> actors;
    std::vector<Engine::Ref<Engine::RopeActor>> table;  // particle -> actor

    // n ropes of `perRope` particles each; no solver, so nothing is simulated.
    explicit Tracker(int n, int perRope = 3) {
        RegisterPuzzleComponents();
        m = w.CreateObject("Tracker")->AddComponent<RopeCollisionManager>();
        for (int i = 0; i < n; ++i) {
            auto ro = w.CreateObject("Rope_" + std::to_string(i + 1));
            ropes.push_back(ro->AddComponent<Knotwork::Rope>());
            auto sim = w.CreateObject("Sim", ro);
            actors.push_back(sim->AddComponent<Engine::RopeActor>());
            for (int k = 0; k < perRope; ++k) table.push_back(actors.back());
        }
    }
    void Report(std::vector<RopeSim::ParticleContact> contacts) { m->OnParticleContacts({contacts, table}); }
    bool Colliding(int rope) { return m->CheckColliding(ropes[static_cast<size_t>(rope)]); }
};

// The rule is a strict distance < 0.01, so the float just below the threshold counts and the
// threshold itself does not. NaN fails every such comparison and stays free, while negative
// infinity passes as a very deep overlap.
TEST(RopeCollisionManager, ContactDistanceAgainstThreshold) {
    const float t = 0.01f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float Distance;
        bool Counts;
    } cases[] = {
        {t, false},  // equal does not count
        {std::nextafter(t, 0.0f), true},
        {0.0f, true},
        {-0.05f, true},  // overlapping
        {0.02f, false},
        {nan, false},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), true},
    };
    for (const Case& c : cases) {
        Tracker tr(2);
        tr.Report({{1, 4, c.Distance}});  // particle 1 of rope 0, particle 4 of rope 1
        EXPECT_EQ(tr.Colliding(0), c.Counts) << "distance " << c.Distance;
        EXPECT_EQ(tr.Colliding(1), c.Counts) << "distance " << c.Distance;
    }
}

TEST(RopeCollisionManager, SelfContactsOutOfRangeIndicesAndEmptyReports) {
    Tracker tr(3);
    tr.Report({{0, 2, -0.1f}});  // both particles of rope 0
    EXPECT_FALSE(tr.Colliding(0));

    // With nine table entries the last valid index is 8, so 9 is the first one past the end. One
    // bad index drops the whole contact, even when its partner (0 or 4) is valid.
    tr.Report({{0, 9, -0.1f}, {-1, 4, -0.1f}, {4, 1 << 30, -0.1f}});  // past the table, negative
    EXPECT_FALSE(tr.Colliding(0));
    EXPECT_FALSE(tr.Colliding(1));

    tr.Report({{2, 7, 0.0f}});  // rope 0 touches rope 2, rope 1 is free
    EXPECT_TRUE(tr.Colliding(0));
    EXPECT_FALSE(tr.Colliding(1));
    EXPECT_TRUE(tr.Colliding(2));
    EXPECT_EQ(tr.m->CollidingRope.size(), 2u);

    tr.Report({{2, 7, 0.0f}, {1, 8, 0.0f}, {0, 6, 0.0f}});  // repeats make no duplicates
    EXPECT_EQ(tr.m->CollidingRope.size(), 2u);

    tr.Report({});  // a step without contacts frees everything
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(tr.Colliding(i));
}

TEST(RopeCollisionManager, ForgetsOnInitializeAndOnlyDirectChildrenCount) {
    Tracker tr(2);
    tr.Report({{1, 4, 0.0f}});
    ASSERT_TRUE(tr.Colliding(0));
    // Clears the result by itself, with no empty report needed.
    tr.m->InitializeCollisionData();
    EXPECT_FALSE(tr.Colliding(0));
    EXPECT_FALSE(tr.Colliding(1));

    // An actor one level further down is not the rope's simulated rope.
    Engine::World& w = tr.w;
    auto ro = w.CreateObject("Rope_3");
    auto rope = ro->AddComponent<Knotwork::Rope>();
    auto mid = w.CreateObject("Holder", ro);
    auto deep = w.CreateObject("Sim", mid)->AddComponent<Engine::RopeActor>();
    // Two ropes fill indices 0 to 5, so this actor becomes particle 6, which the next report pairs
    // with particle 0.
    tr.table.push_back(deep);
    tr.Report({{0, 6, 0.0f}});
    // Rope 0 still counts although the other actor leads to no rope: each side of a contact is
    // resolved on its own.
    EXPECT_TRUE(tr.Colliding(0));
    EXPECT_FALSE(tr.m->CheckColliding(rope));
    EXPECT_FALSE(tr.m->CheckColliding({}));
}

TEST(RopeCollisionManager, FollowsTheSolverOnlyWhileEnabled) {
    RegisterPuzzleComponents();
    Engine::World w;
    auto solverObj = w.CreateObject("Solver");
    auto solver = solverObj->AddComponent<Engine::RopeSolver>();
    auto m = w.CreateObject("Tracker")->AddComponent<RopeCollisionManager>();
    w.Step(1.0 / 60);
    EXPECT_EQ(solver->SubscriberCount(), 1u);
    m->SetEnabled(false);
    EXPECT_EQ(solver->SubscriberCount(), 0u);
    // Enabling subscribes again at once, without another step, and the count returns to 1 rather
    // than growing.
    m->SetEnabled(true);
    EXPECT_EQ(solver->SubscriberCount(), 1u);
}

}  // namespace
