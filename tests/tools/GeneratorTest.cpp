// The generator: same recipe, same bytes; pinned outputs of five recipes;
// every stage it returns keeps the readability rules and is solved by the
// model; bad knobs are refused with a reason.
#include <gtest/gtest.h>

#include <set>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/Generator.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/Report.h"
#include "tools/leveltools/Rng.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

std::uint64_t Fnv(const std::string& text) { return Rng::SeedFromText(text); }

struct Golden {
    const char* Layout;
    int Ropes;
    std::uint64_t Seed;
    int Climb;
    std::uint64_t TextHash;
};

class GoldenSeeds : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenSeeds, GiveThePinnedStage)
{
    const Golden& g = GetParam();
    GeneratorOptions o;
    o.Layout = g.Layout;
    o.Ropes = g.Ropes;
    o.Seed = g.Seed;
    o.ClimbSteps = g.Climb;
    const GeneratorResult r = Generator::Generate(o);
    ASSERT_TRUE(r.Value) << r.Error;
    const std::string text = StageText::Print(*r.Value);
    EXPECT_EQ(Fnv(text), g.TextHash) << text << Report::StageJson(*r.Value);
    EXPECT_EQ(r.Value->Name, Generator::RecipeName(o));
    // The printed text reads back as the same stage.
    const Stage back = ParseStage(text);
    EXPECT_EQ(StageText::Print(back), text);
    EXPECT_EQ(Report::StageJson(back), Report::StageJson(*r.Value));
    EXPECT_EQ(Readability::Check(*r.Value, o.Params).size(), 0u);
    EXPECT_EQ(r.Figures.Status, ModelStatus::ModelSolvable);
    EXPECT_EQ(Readability::CheckSolution(*r.Value, o.Params, r.Figures.Solution).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Recipes, GoldenSeeds,
                         ::testing::Values(Golden{"g3x2", 4, 1, 0, 6349297410979476191ull}, Golden{"st3x2", 3, 1, 0, 17280496940523341880ull},
                                           Golden{"g2x2", 5, 22, 0, 16783940983339212880ull}, Golden{"g3x3", 7, 7, 0, 2731114287492954380ull},
                                           Golden{"g2x2", 4, 5, 15, 18316728623677120987ull}),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             return std::string(info.param.Layout) + "_r" + std::to_string(info.param.Ropes) + "_s" +
                                    std::to_string(info.param.Seed) + "_c" + std::to_string(info.param.Climb);
                         });

TEST(Generator, SameRecipeSameBytesOtherSeedOtherStage)
{
    GeneratorOptions o;
    o.Layout = "st3x2";
    o.Ropes = 4;
    o.MinCrossings = 1;
    o.MaxStates = 20'000;  // six rods hold about a million states: let A* measure them
    std::set<std::string> distinct;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        o.Seed = seed;
        const GeneratorResult a = Generator::Generate(o);
        const GeneratorResult b = Generator::Generate(o);
        ASSERT_TRUE(a.Value && b.Value) << a.Error;
        EXPECT_EQ(StageText::Print(*a.Value), StageText::Print(*b.Value));
        EXPECT_GE(a.Figures.Crossings, 1);
        EXPECT_GE(Readability::FreeSlots(*a.Value), 2);
        std::string body = StageText::Print(*a.Value);
        body = body.substr(body.find("rods"));
        distinct.insert(body);
    }
    EXPECT_GE(distinct.size(), 4u);
}

TEST(Generator, ClimbNeverLowersTheScore)
{
    GeneratorOptions o;
    o.Layout = "g2x2";
    o.Ropes = 4;
    o.Seed = 3;
    const GeneratorResult start = Generator::Generate(o);
    o.ClimbSteps = 10;
    const GeneratorResult climbed = Generator::Generate(o);
    ASSERT_TRUE(start.Value && climbed.Value);
    EXPECT_GE(climbed.Figures.Score, start.Figures.Score);
    if (climbed.ClimbAccepted > 0) {
        EXPECT_TRUE(climbed.Figures.Robust);
    }
}

TEST(Generator, RefusesKnobsItCannotMeet)
{
    struct Bad {
        const char* Layout;
        int Ropes;
        int MinCrossings;
        const char* ErrorPart;
    };
    for (const Bad& b : {Bad{"x3x2", 3, 0, "layout"}, Bad{"g1x1", 1, 0, "rods"}, Bad{"g4x4", 3, 0, "rods"},
                         Bad{"g2x2", 7, 0, "do not fit"}, Bad{"g2x1", 1, 3, "attempts"}}) {
        GeneratorOptions o;
        o.Layout = b.Layout;
        o.Ropes = b.Ropes;
        o.MinCrossings = b.MinCrossings;
        o.MaxAttempts = 50;
        const GeneratorResult r = Generator::Generate(o);
        EXPECT_FALSE(r.Value) << b.Layout;
        EXPECT_NE(r.Error.find(b.ErrorPart), std::string::npos) << r.Error;
    }
}

TEST(Rng, BelowIsUnbiasedEnoughAndFixed)
{
    Rng rng(42);
    std::vector<int> counts(6, 0);
    for (int i = 0; i < 60000; ++i) {
        ++counts[rng.Below(6)];
    }
    for (const int c : counts) {
        EXPECT_NEAR(c, 10000, 400);
    }
    // The sequence is part of every golden stage: pin its first values.
    Rng fixed(0);
    EXPECT_EQ(fixed.Next(), 0xE220A8397B1DCDAFull);
}

}  // namespace
