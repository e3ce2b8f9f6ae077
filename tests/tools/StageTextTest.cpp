// The stage text notation: what it reads, what it prints, and the line and
// reason it gives for text it cannot read.
#include <gtest/gtest.h>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/StageText.h"

using namespace LevelTools;

namespace {

// The input has trailing comments, padded columns and blanks inside a position. The printed form
// drops the comments and the inner blanks, so it is compared with an exact text and not with the
// input.
TEST(StageText, ReadsTheNotationWithCommentsAndPrintsItBack) {
    const auto r = StageText::Parse(R"(
stage  L07-free-it-first                      # name
rods   (0,0) (5.5,0) ( 1.1 , 2.6 ) (3.3,2.6)  # rod index = position in this list
ropes  1:B:3.5 2:Y:5.75 3:R:5.25
stacks [1,3] [2] [2,1] [3]
)");
    // This has to stop the test on failure, because the next line dereferences the value.
    ASSERT_TRUE(r.Value) << r.Error;
    const Stage& s = *r.Value;
    EXPECT_EQ(s.Name, "L07-free-it-first");
    ASSERT_EQ(s.Rods.size(), 4u);
    EXPECT_EQ(s.Rods[2].X, 1.1);
    EXPECT_EQ(s.Ropes[1].Colour, 'Y');
    EXPECT_EQ(s.Ropes[1].Length, 5.75);
    // Stacks hold rope ids in the order written, not positions in the rope list.
    EXPECT_EQ(s.Stacks[2], (std::vector<int>{2, 1}));
    const std::string printed = StageText::Print(s);
    EXPECT_EQ(printed,
              "stage  L07-free-it-first\n"
              "rods   (0,0) (5.5,0) (1.1,2.6) (3.3,2.6)\n"
              "ropes  1:B:3.5 2:Y:5.75 3:R:5.25\n"
              "stacks [1,3] [2] [2,1] [3]\n");
    // Printing must settle after one pass: parsing the printed text and printing it again changes
    // nothing.
    EXPECT_EQ(StageText::Print(*StageText::Parse(printed).Value), printed);
}

// The text is already in printed form, so it must come back character for character. Its only rope
// has id 7, so ids need not start at 1, and both ends sit on the first two rods, which leaves the
// third stack as [].
TEST(StageText, EmptyStacksAndOriginSurviveTheRoundTrip) {
    const std::string text =
        "stage  g1-g2x2-r1-s1\norigin g1 1 g1-g2x2-r1-s1\nrods   (0,0) (2.2,0) (0,2.6)\n"
        "ropes  7:R:2.75\nstacks [7] [7] []\n";
    const auto r = StageText::Parse(text);
    ASSERT_TRUE(r.Value) << r.Error;
    EXPECT_EQ(r.Value->Origin, "g1 1 g1-g2x2-r1-s1");
    EXPECT_TRUE(r.Value->Stacks[2].empty());
    EXPECT_EQ(StageText::Print(*r.Value), text);
}

// Line counts from 1, and 0 stands for a fault that belongs to no line, such as a missing stacks
// entry. Part is only a piece of the message, so the rest of the wording may change freely.
struct BadText {
    const char* Text;
    int Line;
    const char* Part;
};

class BadStageText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadStageText, NamesTheLineAndTheFault) {
    const auto r = StageText::Parse(GetParam().Text);
    EXPECT_FALSE(r.Value);
    EXPECT_EQ(r.ErrorLine, GetParam().Line) << r.Error;
    EXPECT_NE(r.Error.find(GetParam().Part), std::string::npos) << r.Error;
}

// Each text should have one fault, or another check could answer first. For example, [1,2,1,2] []
// gives both ropes their two ends and breaks only the limit of three on a rod. Faults that need
// several lines to see, such as 3 stacks for 2 rods, are reported at the stacks line.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadStageText,
    ::testing::Values(BadText{"rods (0,0) (1,x)\nropes 1:R:2\nstacks [1] [1]", 1, "not a position"},
                      BadText{"rods (0,0) (1,0\nropes 1:R:2\nstacks [1] [1]", 1, "missing ')'"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R2\nstacks [1] [1]", 2, "id:colour:length"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2\nstacks [1] [1,]", 3, "rope ids"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2\nstacks [1] [1]\nstack [1]", 4, "unknown keyword"},
                      BadText{"rods (0,0) (2,0)\nrods (0,0)\nropes 1:R:2\nstacks [1] [1]", 2, "twice"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2", 0, "missing stacks"},
                      BadText{"rods (0,0) (2,0)\nropes 1:G:2\nstacks [1] [1]", 2, "colour 'G'"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2\nstacks [1] [2]", 3, "not declared"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2 2:B:2\nstacks [1,2] [1]", 3, "rope 2 has 1 ends"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2 2:B:2\nstacks [1,2,1,2] []", 3, "at most 3"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2\nstacks [1] [1] []", 3, "2 rods but 3 stacks"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:0\nstacks [1] [1]", 2, "positive length"},
                      BadText{"rods (0,0) (2,0)\nropes 1:R:2 1:B:2\nstacks [1] [1]", 2, "declared twice"}));

}  // namespace
