// Baked rope states: a stage file carrying one loads it over the laid rope, an old file without
// one still loads, and a state that no longer fits its handles is refused with the reason.
#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "puzzle/StageTemplate.h"
#include "tools/baker/Baker.h"

namespace {

// Parses a two-rod, one-rope stage that carries no baked state, the common starting point of these
// tests. The parse is checked with EXPECT because gtest's ASSERT macros need a function returning
// void; after a failed parse the caller still gets a description and runs on.
Knotwork::StageDesc Tutorial() {
    const nlohmann::json j = nlohmann::json::parse(R"({
      "format": "knotwork-stage/1", "name": "Stage_T",
      "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] } ],
      "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 2.75 } ] })");
    Knotwork::StageDesc d;
    std::string error;
    EXPECT_TRUE(Knotwork::StageTemplate::Parse(j, "Stage_T.json", d, error)) << error;
    return d;
}

// Two bakes of one description must agree in hash, and the baked state must then survive being
// written into the stage file, dumped to text and parsed again.
TEST(Baker, BakesCalmAndTheSameTwice) {
    const Knotwork::StageDesc d = Tutorial();
    const Content::BakeResult a = Content::Baker::Bake(d);
    ASSERT_TRUE(a.Ok) << a.Describe();
    const Content::BakeResult b = Content::Baker::Bake(d);
    EXPECT_EQ(a.Hash, b.Hash);
    // One rope in the stage gives one state.
    ASSERT_EQ(a.States.size(), 1u);
    // Stored and read back, the state is the same bits.
    nlohmann::json file = {{"format", "knotwork-stage/1"},
                           {"name", "Stage_T"},
                           {"rods", {{{"position", {-1.1, 0, 0}}}, {{"position", {1.1, 0, 0}}}}},
                           {"ropes", {{{"index", 1}, {"color", "Red"}, {"ends", {{0, 0}, {1, 0}}}, {"length", 2.75}}}}};
    const nlohmann::json stored = Content::Baker::Store(file, a);
    Knotwork::StageDesc back;
    std::string error;
    // Going through dump and parse sends every stored number through its text form, so the hash
    // comparison below also catches digits lost in printing.
    ASSERT_TRUE(Knotwork::StageTemplate::Parse(nlohmann::json::parse(stored.dump()), "Stage_T.json", back, error))
        << error;
    EXPECT_TRUE(back.IsBaked());
    EXPECT_EQ(Knotwork::StageTemplate::Validate(back), "");
    EXPECT_EQ(Content::Baker::StateHash(back), a.Hash);
    // The simulation runs from the reloaded description rather than from the bake result, so it is
    // the stored state that has to stay at rest. The drift limit is the baker's own default, which
    // keeps this check in step with the options.
    const auto calm = Content::Baker::RunCalm(back, 120);
    EXPECT_EQ(calm.Error, "");
    EXPECT_LT(calm.Drift, Content::BakeOptions{}.CalmDrift);
    EXPECT_FALSE(calm.Stretched);
}

// A state is checked against the rods as they stand now. The same description first passes with
// its fresh state, so the later refusal comes from the two edits alone.
TEST(Baker, StaleBakeIsRefusedByTheLoader) {
    Knotwork::StageDesc d = Tutorial();
    const Content::BakeResult a = Content::Baker::Bake(d);
    ASSERT_TRUE(a.Ok) << a.Describe();
    d.Ropes[0].Baked = a.States[0];
    EXPECT_EQ(Knotwork::StageTemplate::Validate(d), "");
    // The gap between the rods grows from 2.2 to 2.7 while the state still ends where the rod used
    // to stand. The new length of 3.5 is still longer than the gap.
    d.Rods[1].Position.x += 0.5f;  // the rod moved after the bake
    d.Ropes[0].Length = 3.5f;
    const std::string e = Knotwork::StageTemplate::Validate(d);
    EXPECT_NE(e.find("ropes[0].state"), std::string::npos) << e;
    EXPECT_NE(e.find("bake the stage again"), std::string::npos) << e;
}

TEST(Baker, RejectsARopeLyingOverAForeignRod) {
    // Rope 1 runs straight over rod 1's foot between rods 0 and 2.
    const nlohmann::json j = nlohmann::json::parse(R"({
      "format": "knotwork-stage/1", "name": "Stage_X",
      "rods": [ { "position": [-2.2, 0, 0] }, { "position": [0, 0, 0] }, { "position": [2.2, 0, 0] },
                { "position": [0, 0, 2.6] } ],
      "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [2, 0]], "length": 4.6,
                   "path": [[-1.9, 0.06, 0], [0, 0.06, 0], [1.9, 0.06, 0]] },
                 { "index": 2, "color": "Blue", "ends": [[1, 0], [3, 0]], "length": 3.25 } ] })");
    Knotwork::StageDesc d;
    std::string error;
    ASSERT_TRUE(Knotwork::StageTemplate::Parse(j, "Stage_X.json", d, error)) << error;
    // The description parses without error, so it is the bake that has to turn the layout down.
    const Content::BakeResult r = Content::Baker::Bake(d);
    EXPECT_FALSE(r.Ok);
    bool onRod = false;
    // The problem is searched for among all those reported, since the bake may list others as well
    // and their order is not fixed here.
    for (const auto& p : r.Problems) onRod = onRod || p.find("lies on rod 1") != std::string::npos;
    EXPECT_TRUE(onRod) << r.Describe();
}

TEST(StageFile, OldFileWithoutStateLoads) {
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);
    const Knotwork::StageDesc d = Tutorial();
    EXPECT_FALSE(d.IsBaked());
    EXPECT_EQ(Knotwork::StageTemplate::Validate(d), "");
}

TEST(StageFile, BadStateNamesTheField) {
    // The state has two positions but a single inverse mass. Parse itself must fail, before any
    // Validate, and its message must join the file name passed in with the index of the rope.
    const nlohmann::json j = nlohmann::json::parse(R"({
      "format": "knotwork-stage/1", "name": "Stage_B",
      "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] } ],
      "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 2.75,
                   "state": { "Positions": [[0, 0, 0], [1, 0, 0]], "InvMasses": [1] } } ] })");
    Knotwork::StageDesc d;
    std::string error;
    EXPECT_FALSE(Knotwork::StageTemplate::Parse(j, "Stage_B.json", d, error));
    EXPECT_NE(error.find("Stage_B.json: ropes[0].state"), std::string::npos) << error;
}

}  // namespace
