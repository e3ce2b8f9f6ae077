// One stage per readability rule, each rejected for that rule, and the
// example stages passing them all.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/Readability.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

// Runs the readability checks on tiny stages written as text, each built to break a given rule,
// and on example stages that must give no findings. Check judges a stage as it starts, while
// CheckSolution also takes a line of moves, since a fold margin depends on where and when a rope
// is paired. Findings are matched by their Rule text, and a second helper joins them into one
// string so that a failed expectation shows what was reported.
bool Has(const std::vector<Finding>& findings, const std::string& rule) {
    return std::any_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.Rule == rule; });
}

// An empty list gives an empty string, so tests compare the result with "" to demand no findings
// and still see each rule and detail when that fails.
std::string Rules(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) {
        out += f.Rule + " (" + f.Detail + "); ";
    }
    return out;
}

struct ReadCase {
    // Must match the finding's Rule text exactly; the suite also makes the test name from it.
    const char* Rule;
    const char* Stage;
    bool Only;  // no other rule is broken
};

class BrokenRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BrokenRule, IsReportedByName) {
    const ReadCase& c = GetParam();
    const Stage stage = ParseStage(c.Stage);
    const std::vector<Finding> findings = Readability::Check(stage, ModelParams{});
    EXPECT_TRUE(Has(findings, c.Rule)) << Rules(findings);
    // With Only set, a second finding fails the case, even one for the same rule.
    if (c.Only) {
        EXPECT_EQ(findings.size(), 1u) << Rules(findings);
    }
}

// A rope is written id:colour:length, and its ends sit on the rods whose stacks list its id. In
// "taut-at-start" the rods stand 4 apart and the rope is 4.1 long; in "chord-near-rod" the third
// rod is 0.3 from the line between the other two; "[1,1]" puts both ends of rope 1 on one rod.
INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenRule,
    ::testing::Values(
        ReadCase{"crossing-angle", "rods (0,0) (4,0) (0,1) (4,-1)\nropes 1:R:5 2:B:5.5\nstacks [1] [1] [2] [2]", true},
        ReadCase{"crossing-near-rod", "rods (0,0) (4,0) (0.5,-2) (0.5,2)\nropes 1:R:5 2:B:5\nstacks [1] [1] [2] [2]",
                 true},
        ReadCase{"crossing-near-crossing",
                 "rods (0,0) (4,0) (-1,0.48) (5,0.48) (2,-2) (2,2)\nropes 1:R:5 2:R:7.25 3:Y:5\n"
                 "stacks [1] [1] [2] [2] [3] [3]",
                 true},
        ReadCase{"chord-near-rod", "rods (0,0) (4,0) (2,0.3)\nropes 1:R:5\nstacks [1] [1] []", true},
        ReadCase{"crossing-behind-rod",
                 "rods (0,0) (4,0) (0,-1.5) (4,1.5) (2,-0.75)\nropes 1:R:5 2:B:6.25\nstacks [1] [1] [2] [2] []", true},
        ReadCase{"ropes-leave-together", "rods (0,0) (4,0) (4,1)\nropes 1:R:5 2:B:5.25\nstacks [1,2] [1] [2]", true},
        ReadCase{"doubled-ropes", "rods (0,0) (4,0)\nropes 1:R:5 2:B:5\nstacks [1,2] [1,2]", false},
        ReadCase{"false-pair", "rods (0,0) (4,0) (0,4)\nropes 1:R:5 2:R:5\nstacks [1,2] [1] [2]", true},
        ReadCase{"same-colour-crossing", "rods (0,0) (4,0) (2,-2) (2,2)\nropes 1:Y:5 2:Y:5\nstacks [1] [1] [2] [2]",
                 true},
        ReadCase{"pair-at-start", "rods (0,0) (4,0)\nropes 1:R:5\nstacks [1,1] []", true},
        ReadCase{"taut-at-start", "rods (0,0) (4,0)\nropes 1:R:4.1\nstacks [1] [1]", true},
        ReadCase{"free-slots", "rods (0,0) (4,0) (0,4)\nropes 1:R:5 2:B:5 3:Y:7 4:B:5\nstacks [2,1,4] [1,3,4] [2,3]",
                 false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
        // Test names can't hold dashes, so "free-slots" becomes "free_slots". Two cases for the
        // same Rule would clash, as names within a suite must be unique.
        std::string name = info.param.Rule;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(Readability, ExampleStagesKeepEveryRule) {
    for (const char* name : {"E1-tutorial", "L07-free-it-first", "E3-mid-park", "E4-tight-four-rods"}) {
        const auto text = CliArgs::ReadFile(StageFile(name));
        ASSERT_TRUE(text) << name;
        const Stage stage = ParseStage(*text);
        EXPECT_EQ(Rules(Readability::Check(stage, ModelParams{})), "") << name;
    }
}

TEST(Readability, FoldMarginFlagsAStepThatHangsOnAnUncertainVerdict) {
    // Paired on rod 1, rope 1's fold ends within the uncertain band of the
    // crossing; paired on rod 0 it plainly touches.
    const Stage stage =
        ParseStage("rods (0,0) (4,0) (1,-0.8) (1,2.2)\nropes 1:R:6.25 2:B:3.75\nstacks [1] [1] [2] [2]");
    const auto uncertain = Readability::CheckSolution(stage, ModelParams{}, Moves("0>1 2>3"));
    ASSERT_EQ(uncertain.size(), 1u) << Rules(uncertain);
    EXPECT_EQ(uncertain[0].Rule, "fold-margin");
    // The same two moves in the other order give no finding, so the flag depends on the board at
    // that step and not on the move alone.
    EXPECT_EQ(Rules(Readability::CheckSolution(stage, ModelParams{}, Moves("2>3 0>1"))), "");
    EXPECT_EQ(Rules(Readability::CheckSolution(stage, ModelParams{}, Moves("1>0 2>3"))), "");
}

TEST(Readability, CrossingsAreFoundOnceWithTheirAngle) {
    const Stage stage = ParseStage("rods (0,0) (4,0) (2,-2) (2,2)\nropes 1:R:5 2:B:5\nstacks [1] [1] [2] [2]");
    const auto crossings = Readability::Crossings(stage);
    // One rope runs along the x axis and the other along x = 2, so they meet at (2,0) at a right
    // angle. The pair must be listed once, not once from each rope.
    ASSERT_EQ(crossings.size(), 1u);
    EXPECT_NEAR(crossings[0].Point.X, 2.0, 1e-9);
    EXPECT_NEAR(crossings[0].Angle, 90.0, 1e-9);
    // Ropes meeting at a rod do not cross.
    EXPECT_TRUE(
        Readability::Crossings(ParseStage("rods (0,0) (4,0) (0,4)\nropes 1:R:5 2:B:5\nstacks [1,2] [1] [2]")).empty());
}

}  // namespace
