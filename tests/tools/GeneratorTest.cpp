// The generator: same recipe, same bytes; pinned outputs of five recipes;
// every stage it returns keeps the readability rules and is solved by the
// model; bad knobs are refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/Generator.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/Report.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageText.h"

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

TEST_P(GoldenSeeds, GiveThePinnedStage) {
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
                         ::testing::Values(Golden{"g3x2", 4, 1, 0, 6349297410979476191ull},
                                           Golden{"st3x2", 3, 1, 0, 17280496940523341880ull},
                                           Golden{"g2x2", 5, 22, 0, 16783940983339212880ull},
                                           Golden{"g3x3", 7, 7, 0, 2731114287492954380ull},
                                           Golden{"g2x2", 4, 5, 15, 18316728623677120987ull}),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                             return std::string(info.param.Layout) + "_r" + std::to_string(info.param.Ropes) + "_s" +
                                    std::to_string(info.param.Seed) + "_c" + std::to_string(info.param.Climb);
                         });

TEST(Generator, SameRecipeSameBytesOtherSeedOtherStage) {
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

TEST(Generator, ClimbNeverLowersTheScore) {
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

TEST(Generator, RefusesKnobsItCannotMeet) {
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

// Every layout family gives rods far enough apart for handles and the camera, and within the
// solver's limits; a rod closer than 1.8 u to another would let two stacks touch.
TEST(Generator, LayoutsKeepRodsApart) {
    for (const char* layout : {"g3x3", "st3x3", "u3x3", "u3x2", "dm3x3", "dm2x3", "ring5", "ring8", "ringc6", "ringc8",
                               "tri6", "tri9", "zig6", "arc5", "arc7", "plus5"}) {
        std::vector<Vec2> rods;
        std::string error;
        ASSERT_TRUE(Generator::LayoutRods(layout, rods, error)) << layout << ": " << error;
        EXPECT_GE(rods.size(), 5u) << layout;
        EXPECT_LE(rods.size(), static_cast<std::size_t>(Stage::MaxRods)) << layout;
        double nearest = 1e9;
        for (std::size_t a = 0; a < rods.size(); ++a) {
            for (std::size_t b = a + 1; b < rods.size(); ++b) {
                nearest = std::min(nearest, Distance(rods[a], rods[b]));
            }
        }
        EXPECT_GE(nearest, 1.8) << layout;
    }
    std::vector<Vec2> rods;
    std::string error;
    for (const char* bad : {"ring2", "ringc9", "tri7", "plus4", "zig", "dmx3", "q3x3", "g4x4"}) {
        EXPECT_FALSE(Generator::LayoutRods(bad, rods, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// A stage's own slack: lengths are not the four fixed values, each at least 0.3 u over its span,
// on 0.05 u steps; the recipe name carries the knobs that change what is dealt.
TEST(Generator, ChosenSlackAndTanglesShapeTheStage) {
    GeneratorOptions o;
    o.Layout = "ring6";
    o.Ropes = 5;
    o.Seed = 5;
    o.SlackMin = 1.15;
    o.SlackMax = 1.45;
    o.CrossBias = 0.8;
    o.MinCrossings = 4;
    o.MinBlocking = 2;
    o.MaxStates = 100'000;
    o.MaxExpansions = 100'000;
    const GeneratorResult r = Generator::Generate(o);
    ASSERT_TRUE(r.Value) << r.Error;
    EXPECT_EQ(r.Value->Name, "g1-ring6-r5-s5-k1.15-1.45-b2-x0.80");
    EXPECT_GE(Readability::Crossings(*r.Value).size(), 4u);
    EXPECT_GE(Generator::BlockingCrossings(*r.Value, o.Params), 2);
    std::set<double> lengths;
    for (std::size_t i = 0; i < r.Value->Ropes.size(); ++i) {
        const double l = r.Value->Ropes[i].Length;
        lengths.insert(l);
        EXPECT_NEAR(l * 20.0, std::round(l * 20.0), 1e-6) << l;
    }
    EXPECT_GE(lengths.size(), 3u);
    // Same recipe, same stage.
    const GeneratorResult again = Generator::Generate(o);
    ASSERT_TRUE(again.Value);
    EXPECT_EQ(StageText::Print(*again.Value), StageText::Print(*r.Value));
}

// A crossing holds a match when the rope still touches the other whichever end it pairs at.
TEST(Generator, BlockingCrossingsNeedBothEndsHeld) {
    // Red crosses blue at the middle of both: neither can pair free of the other.
    const Stage held =
        ParseStage("stage t\nrods (0,0) (4,0) (2,-2) (2,2)\nropes 1:R:5 2:B:5\nstacks [1] [1] [2] [2]\n");
    EXPECT_EQ(Generator::BlockingCrossings(held, ModelParams{}), 1);
    // Blue crosses red near red's end only: pairing at the far end frees red.
    const Stage loose =
        ParseStage("stage t\nrods (0,0) (4,0) (0.9,-1.6) (0.9,1.6)\nropes 1:R:4.5 2:B:3.5\nstacks [1] [1] [2] [2]\n");
    EXPECT_EQ(Readability::Crossings(loose).size(), 1u);
    EXPECT_EQ(Generator::BlockingCrossings(loose, ModelParams{}), 0);
}

TEST(Rng, BelowIsUnbiasedEnoughAndFixed) {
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
