// The stage builder from level data: what a build creates and where, that a new build clears
// the old one and every rope below the solver, the rope template a rope number selects, and
// the records that stop a build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/RopePhysics.h"
#include "player/Game.h"
#include "puzzle/GamePlay.h"
#include "puzzle/LevelAssets.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/Rod.h"
#include "puzzle/Rope.h"
#include "puzzle/StageManager.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/TempDir.h"

namespace {

using Knotwork::LoadedLevel;
using Knotwork::RodData;
using Knotwork::Rope;
using Knotwork::RopeData;
using Knotwork::StageManager;

// A rope template: the rope object, its two ends (or one) and the simulated rope between them.
std::string RopeTemplate(const char* color, int handles = 2) {
    // Both strings grow in one loop, so the Handles list names exactly the end objects that are
    // created. With two handles, refs becomes "End_0","End_1" and the ends stand at x = 0 and x =
    // 1.
    std::string ends, refs;
    for (int i = 0; i < handles; ++i) {
        const std::string n = "End_" + std::to_string(i);
        ends += (i ? "," : "") + std::string(R"({ "name": ")") + n + R"(", "position": [)" + std::to_string(i) +
                R"(, 0, 0], "components": [ { "type": "RopeHandle", "fields": { "Rope": "" } } ] })";
        refs += (i ? "," : "") + std::string("\"") + n + "\"";
    }
    // With a single handle both ends of the simulated rope name End_0, so its references still
    // point at an existing object and the handle count is what sets this template apart.
    const std::string endHandle = handles > 1 ? "End_1" : "End_0";
    return std::string(R"({ "name": "Rope", "components": [ { "type": "Rope", "fields": { "Handles": [)") + refs +
           R"(], "RopeColor": ")" + color + R"(" } } ], "children": [ )" + ends +
           R"(, { "name": "Sim", "components": [ { "type": "RopeActor", "fields": { "Radius": 0.06, "Length": 2.5,
             "StartHandle": "End_0", "EndHandle": ")" +
           endHandle + R"(" } }, { "type": "RopeCursor" } ] } ] })";
}

// Member order matters here. m_state is built after m_dir and before W, so the process-wide state
// is reset before the world exists. On the way out the world goes first, then m_state restores the
// old resource root, and the directory is deleted last.
class StageManagerTest : public ::testing::Test {
protected:
    StageManagerTest() {
        namespace fs = std::filesystem;
        RegisterPuzzleComponents();
        fs::create_directories(m_dir.Path() / "Rods");
        fs::create_directories(m_dir.Path() / "Ropes");
        std::ofstream(m_dir.Path() / "Rods" / "Rod.json")
            << R"({ "name": "Rod", "components": [ { "type": "Rod" } ] })";
        std::ofstream(m_dir.Path() / "Ropes" / "Red.json") << RopeTemplate("Red");
        std::ofstream(m_dir.Path() / "Ropes" / "Blue.json") << RopeTemplate("Blue");
        // This template is written for every test but left out of mRopeTemplates; the error test
        // appends it when a record needs a template with too few ends.
        std::ofstream(m_dir.Path() / "Ropes" / "OneEnd.json") << RopeTemplate("Yellow", 1);
        Engine::Resources::SetRoot(m_dir.Path());

        SolverRoot = W.CreateObject("RopeSolver");
        Solver = SolverRoot->AddComponent<Engine::RopeSolver>();
        auto builder = W.CreateObject("StageBuilder");
        Builder = builder->AddComponent<StageManager>();
        Builder->mRodTemplate = {"Rods/Rod"};
        // The order is what rope numbers refer to: RopeIndex 1 takes Red and RopeIndex 2 takes
        // Blue.
        Builder->mRopeTemplates = {{"Ropes/Red"}, {"Ropes/Blue"}};
        Builder->mSolverRoot = SolverRoot;
        W.Step(1.0 / 60);
    }
    // The cached templates came from this test's own directory, which is deleted right after, so
    // they must not outlive it.
    ~StageManagerTest() override { Engine::Templates::ClearCache(); }

    // glm::quat takes w first, so the default rotations are the identity.
    static RopeData RopeRecord(int index, glm::vec3 a, glm::vec3 b, glm::quat ra = glm::quat(1, 0, 0, 0),
                               glm::quat rb = glm::quat(1, 0, 0, 0)) {
        RopeData d;
        d.RopeIndex = index;
        d.RopeHandlePositions = {a, b};
        d.RopeHandleRotations = {ra, rb};
        return d;
    }
    static RodData RodRecord(glm::vec3 p) {
        RodData r;
        r.RodPosition = p;
        return r;
    }
    // Replaces the whole list, leaving one asset for LoadLevel to build from.
    void Use(LoadedLevel level) { Builder->mLoadedLevels = {std::move(level)}; }

    // Objects carrying a Rope anywhere in the world, inactive ones included.
    size_t LiveRopes() const { return W.FindComponents<Rope>(true).size(); }
    size_t LiveRods() const { return W.FindComponents<Knotwork::Rod>(true).size(); }

    KwTest::TempDir m_dir{"knotwork-stage-builder"};
    KwTest::GameProcessState m_state;
    Engine::World W;
    Engine::ObjectRef SolverRoot;
    Engine::Ref<Engine::RopeSolver> Solver;
    Engine::Ref<StageManager> Builder;
};

TEST_F(StageManagerTest, BuildsRodsAndRopesWhereTheRecordsSayAndASecondBuildReplacesTheFirst) {
    // A quarter turn is far enough from the identity to notice a rotation that was not applied:
    // the dot product below would then be about 0.71 instead of 1.
    const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    LoadedLevel first;
    first.Rods = {RodRecord({-1.0f, 0, 0}), RodRecord({1.0f, 0, 0.5f})};
    first.Ropes = {RopeRecord(1, {-1.0f, 0.2f, 0}, {1.0f, 0.2f, 0.5f}, turned, glm::quat(1, 0, 0, 0))};
    Use(first);
    ASSERT_TRUE(Builder->LoadLevel(1));
    ASSERT_EQ(Builder->Rods.size(), 2u);
    ASSERT_EQ(Builder->Ropes.size(), 1u);
    EXPECT_EQ(Builder->Rods[1]->GetTransform().Position(), glm::vec3(1.0f, 0, 0.5f));
    // Rods hang below the builder itself while ropes go below the solver root, so a rebuild has
    // two places to clear.
    EXPECT_TRUE(Builder->Rods[0]->GetTransform().Parent() == Builder->ObjectHandle());
    Rope& rope = *Builder->Ropes[0];
    EXPECT_TRUE(rope.GetTransform().Parent() == SolverRoot);
    EXPECT_EQ(rope.RopeIndex, 1);
    EXPECT_EQ(rope.Handles[0]->GetTransform().Position(), glm::vec3(-1.0f, 0.2f, 0));
    EXPECT_EQ(rope.Handles[1]->GetTransform().Position(), glm::vec3(1.0f, 0.2f, 0.5f));
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::abs(glm::dot(rope.Handles[0]->GetTransform().Rotation(), turned)), 1.0f, 1e-5f);
    // The simulated rope's ends follow the moved handles.
    for (int i = 0; i < 30; ++i) W.Step(1.0 / 60);
    auto sim = rope.SimulatedRope();
    ASSERT_TRUE(sim && sim->IsLoaded());
    const auto pos = sim->Positions();
    EXPECT_LT(glm::distance(pos.front(), glm::vec3(-1.0f, 0.2f, 0)), 0.02f);
    EXPECT_LT(glm::distance(pos.back(), glm::vec3(1.0f, 0.2f, 0.5f)), 0.02f);

    LoadedLevel second;
    second.Rods = {RodRecord({0, 0, 2.0f})};
    // The records are listed as rope 2, then rope 1, so the numbers do not match their places in
    // the list.
    second.Ropes = {RopeRecord(2, {0, 0.2f, 2.0f}, {0.5f, 0.2f, 2.0f}), RopeRecord(1, {0, 0, 3}, {1, 0, 3})};
    Use(second);
    // These references are taken before the rebuild because LoadLevel replaces the lists. They
    // turn false once their objects are destroyed.
    auto oldRope = Builder->Ropes[0];
    auto oldRod = Builder->Rods[0];
    ASSERT_TRUE(Builder->LoadLevel(2));
    EXPECT_EQ(Builder->Rods.size(), 1u);
    EXPECT_EQ(Builder->Ropes.size(), 2u);
    W.Step(1.0 / 60);  // destruction takes effect at the end of the frame
    EXPECT_FALSE(oldRope);
    EXPECT_FALSE(oldRod);
    EXPECT_EQ(LiveRods(), 1u);
    EXPECT_EQ(LiveRopes(), 2u);
    // The single child is the new rod; the two ropes are parented to the solver root and do not
    // count here.
    EXPECT_EQ(Builder->GetTransform().Children().size(), 1u);
    EXPECT_EQ(Solver->Sim()->RopeCount(), 2) << "the old rope left the solver";
}

TEST_F(StageManagerTest, RopesPutBelowTheSolverByOtherMeansAreRemovedToo) {
    // One straight under the solver, one deeper under a plain object, one switched off.
    auto direct = Engine::Templates::Instantiate(W, "Ropes/Red", SolverRoot);
    // A plain object without a Rope, so clearing has to look below it for ropes and still leave
    // the object itself alone.
    auto group = W.CreateObject("Group", SolverRoot);
    auto nested = Engine::Templates::Instantiate(W, "Ropes/Blue", group);
    auto hidden = Engine::Templates::Instantiate(W, "Ropes/Red", SolverRoot);
    ASSERT_TRUE(direct && nested && hidden);
    // An inactive rope is missed by a search that skips inactive objects, so the clearing must
    // include them.
    hidden.Root->SetActive(false);
    auto colliders = W.CreateObject("Colliders", SolverRoot);
    W.Step(1.0 / 60);
    // LiveRopes counts inactive objects too, so the hidden rope is among the three.
    ASSERT_EQ(LiveRopes(), 3u);

    LoadedLevel level;
    level.Ropes = {RopeRecord(1, {0, 0, 0}, {1, 0, 0})};
    Use(level);
    ASSERT_TRUE(Builder->LoadLevel(1));
    W.Step(1.0 / 60);
    EXPECT_FALSE(direct.Root);
    EXPECT_FALSE(nested.Root);
    EXPECT_FALSE(hidden.Root);
    EXPECT_TRUE(group) << "objects without a rope stay";
    EXPECT_TRUE(colliders);
    // The remaining rope is the one built from the level record.
    EXPECT_EQ(LiveRopes(), 1u);
}

// A rope number n selects template n - 1 and collision group n + 1, so rope 2 gets the Blue
// template at index 1 and group 3.
TEST_F(StageManagerTest, RopeNumberTwoTakesTheSecondTemplateAndCollisionGroupThree) {
    LoadedLevel level;
    level.Ropes = {RopeRecord(2, {0, 0.1f, 0}, {1.5f, 0.1f, 0})};
    Use(level);
    ASSERT_TRUE(Builder->LoadLevel(7));
    Rope& rope = *Builder->Ropes.at(0);
    EXPECT_EQ(rope.RopeColor, Knotwork::RopeColor::Blue);
    EXPECT_EQ(rope.RopeIndex, 2);
    W.Step(1.0 / 60);  // the rope starts
    auto sim = rope.SimulatedRope();
    ASSERT_TRUE(sim && sim->IsLoaded());
    // Guards the loop below, which would pass without checking anything if the rope had no
    // particles.
    ASSERT_GT(sim->ParticleCount(), 1);
    for (int i = 0; i < sim->ParticleCount(); ++i)
        ASSERT_EQ(sim->ParticlePhase(i) & RopeSim::PhaseGroupMask, 3) << "particle " << i;
}

// A record the templates cannot serve stops the build there; what came before it stays.
struct BadRecord {
    const char* Name;
    RopeData Record;
    // When set, the test appends the one-ended template as the third, which makes RopeIndex 3 a
    // valid choice.
    bool OneEndedTemplate = false;
};

// Handle positions and rotations are complete, so with a bad index the index is the one thing
// wrong with the record.
RopeData WithIndex(int index) {
    RopeData d;
    d.RopeIndex = index;
    d.RopeHandlePositions = {{0, 0, 2}, {1, 0, 2}};
    d.RopeHandleRotations = {glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)};
    return d;
}
// The index and both rotations stay valid, so the missing position alone must stop the build.
RopeData OnePosition() {
    RopeData d = WithIndex(1);
    d.RopeHandlePositions.pop_back();
    return d;
}
RopeData OneRotation() {
    RopeData d = WithIndex(1);
    d.RopeHandleRotations.pop_back();
    return d;
}

// Joins the builder fixture with the parameter interface, so each bad record runs against a
// freshly set up world.
class StageManagerErrors : public StageManagerTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(StageManagerErrors, StopAtTheRecordAndKeepWhatWasBuilt) {
    const BadRecord& c = GetParam();
    if (c.OneEndedTemplate) Builder->mRopeTemplates.push_back({"Ropes/OneEnd"});
    LoadedLevel level;
    level.Rods = {RodRecord({0, 0, 0}), RodRecord({2, 0, 0})};
    // The bad record sits between two good ones. Ropes[0] shows that earlier work is kept, and
    // Ropes[2] shows that building does not carry on past the failure.
    level.Ropes = {RopeRecord(1, {0, 0, 0}, {2, 0, 0}), c.Record, RopeRecord(2, {0, 0, 4}, {1, 0, 4})};
    Use(level);
    Engine::ScopedLogCapture log;
    EXPECT_FALSE(Builder->LoadLevel(4));
    EXPECT_GE(log.Count(Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.ContainsSubstring("Ropes[1]")) << "the message names the record";
    EXPECT_EQ(Builder->Rods.size(), 2u);
    EXPECT_EQ(Builder->Ropes.size(), 1u);
    // Any rope object made for the bad record and then destroyed disappears only at the end of the
    // frame, so the live counts wait for one step.
    W.Step(1.0 / 60);
    EXPECT_EQ(LiveRods(), 2u);
    EXPECT_EQ(LiveRopes(), 1u) << "no half-made rope is left behind, and nothing after the record is built";
}

// Two templates allow RopeIndex 1 and 2, so 0, 3 and -1 are out of range. WithIndex(3) appears
// twice: first as an index past the end, then with a third template present, where the index is
// valid and the template's single handle is the reason to stop.
INSTANTIATE_TEST_SUITE_P(Puzzle, StageManagerErrors,
                         ::testing::Values(BadRecord{"RopeIndexZero", WithIndex(0)},
                                           BadRecord{"RopeIndexPastTheTemplates", WithIndex(3)},
                                           BadRecord{"NegativeRopeIndex", WithIndex(-1)},
                                           BadRecord{"OneHandlePosition", OnePosition()},
                                           BadRecord{"OneHandleRotation", OneRotation()},
                                           BadRecord{"TemplateWithOneEnd", WithIndex(3), true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StageManagerTest, WithoutALevelAssetTheOldBuildIsStillClearedAndTheErrorSaysWhy) {
    LoadedLevel level;
    level.Rods = {RodRecord({0, 0, 0})};
    level.Ropes = {RopeRecord(1, {0, 0, 0}, {1, 0, 0})};
    Use(level);
    ASSERT_TRUE(Builder->LoadLevel(1));
    // The first build is still standing at this point. LoadLevel must clear it before finding that
    // there is no asset, so a failed load leaves an empty stage and not the old one.
    Builder->mLoadedLevels.clear();
    Engine::ScopedLogCapture log;
    EXPECT_FALSE(Builder->LoadLevel(2));
    EXPECT_TRUE(log.ContainsSubstring("no loaded-level asset"));
    EXPECT_TRUE(Builder->Rods.empty());
    EXPECT_TRUE(Builder->Ropes.empty());
    W.Step(1.0 / 60);
    EXPECT_EQ(LiveRods(), 0u);
    EXPECT_EQ(LiveRopes(), 0u);
}

TEST_F(StageManagerTest, EveryLevelNumberBuildsTheFirstAsset) {
    // The two assets differ in both rod count and position, so building from b would fail either
    // check below.
    LoadedLevel a, b;
    a.Rods = {RodRecord({0, 0, 0})};
    b.Rods = {RodRecord({5, 0, 0}), RodRecord({6, 0, 0})};
    Builder->mLoadedLevels = {a, b};
    // Covers zero, both list positions and a number far past the list; none of them changes which
    // asset is used.
    for (int level : {0, 1, 2, 99}) {
        ASSERT_TRUE(Builder->LoadLevel(level));
        ASSERT_EQ(Builder->Rods.size(), 1u) << "level " << level;
        EXPECT_EQ(Builder->Rods[0]->GetTransform().Position(), glm::vec3(0.0f)) << "level " << level;
        // Lets the destruction of the previous pass's rods take effect before the next build.
        W.Step(1.0 / 60);
    }
}

}  // namespace
