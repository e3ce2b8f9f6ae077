// Rope: stretch test without a solver, and saved states keeping the rope's own phases.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/RopePhysics.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rope.h"

namespace {

TEST(Rope, NotInASolverIsNeverStretched) {
    RegisterPuzzleComponents();
    Engine::ScopedLogCapture log;
    Engine::World w;
    auto ro = w.CreateObject("Rope");
    auto rope = ro->AddComponent<Knotwork::Rope>();
    EXPECT_FALSE(rope->IsMovedToMaxLength());  // no simulated rope at all
    // The world has no RopeSolver, so the actor is found as the simulated rope but stays unloaded;
    // this covers the second way of having nothing to measure.
    w.CreateObject("Sim", ro)->AddComponent<Engine::RopeActor>();
    w.Step(1.0 / 60);
    EXPECT_FALSE(rope->SimulatedRope()->IsLoaded());
    EXPECT_FALSE(rope->IsMovedToMaxLength());
}

TEST(Rope, SavedStateKeepsTheRopesPhasesAndRejectsMismatchedArrays) {
    RegisterPuzzleComponents();
    Engine::ScopedLogCapture log;
    Engine::World w;
    w.CreateObject("Solver")->AddComponent<Engine::RopeSolver>();
    auto ro = w.CreateObject("Rope");
    auto rope = ro->AddComponent<Knotwork::Rope>();
    rope->RopeIndex = 1;
    auto a = w.CreateObject("A", ro), b = w.CreateObject("B", ro);
    a->GetTransform().SetPosition({0, 0.2f, 0});
    b->GetTransform().SetPosition({1, 0.2f, 0});
    auto sim = w.CreateObject("Sim", ro)->AddComponent<Engine::RopeActor>();
    sim->StartHandle = a;
    sim->EndHandle = b;
    sim->Length = 1.5f;
    w.Step(1.0 / 60);
    w.Step(1.0 / 60);
    ASSERT_TRUE(sim->IsLoaded());
    const int n = sim->ParticleCount();
    const int32_t phase = sim->ParticlePhase(0);
    // The rope's collision group is its RopeIndex plus one, so index 1 gives group 2.
    EXPECT_EQ(phase & RopeSim::PhaseGroupMask, 2);

    Knotwork::RopeSolverData d;
    for (int i = 0; i < n; ++i) {
        d.Positions.push_back({0.05f * static_cast<float>(i), 0.3f, 0.0f});
        d.PrincipalRadii.push_back(glm::vec3(0.05f));
        // Group 9 differs from the rope's own group 2, so the later phase comparison would fail if
        // the record's phases were applied.
        d.Phases.push_back(RopeSim::MakePhase(9));
    }
    auto bp = rope->LoadDataToNewBlueprint(d);
    ASSERT_TRUE(bp);
    ASSERT_TRUE(sim->IsLoaded());
    EXPECT_EQ(sim->ParticlePhase(0), phase) << "the record's phases are left aside";

    // One colour more than there are particles. The other arrays still hold n entries, so the
    // colour count alone can cause the rejection, and the log must name it.
    d.Colors.assign(static_cast<size_t>(n + 1), glm::vec4(1.0f));
    EXPECT_FALSE(rope->LoadDataToNewBlueprint(d));
    EXPECT_TRUE(log.ContainsSubstring("Colors has"));
    // The check on the array sizes has to come before the loaded blueprint is touched, or the rope
    // would be left unloaded here.
    EXPECT_TRUE(sim->IsLoaded()) << "a rejected state leaves the rope as it was";
}

}  // namespace
