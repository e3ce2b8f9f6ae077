// Two stages are the same puzzle when a turn, mirror or shift of the board carries one onto the
// other with the same stacks, whatever the colours, or when they differ in one rope's length.
#include <gtest/gtest.h>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/StageIdentity.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

// Every case below is compared with this stage. The n-th stack belongs to the n-th rod, and each
// rope id appears twice, once per end. No turn or mirror maps this five-rod layout onto itself, so
// a changed stack or a moved end cannot be excused by a symmetry of the board.
const char* Base =
    "stage a\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
    "stacks [1,3] [2] [2,1] [3] []\n";

struct Case {
    const char* Name;
    const char* Text;
    bool Same;
};

class SamePuzzle : public ::testing::TestWithParam<Case> {};

// The relation is asked both ways round, since an answer found by carrying `a` onto `b` must also
// hold from `b` to `a`. Only the first call collects a reason, which is printed when the verdict
// is not the expected one.
TEST_P(SamePuzzle, FollowsTheBoardNotItsDrawing) {
    const Stage a = ParseStage(Base);
    const Stage b = ParseStage(GetParam().Text);
    std::string why;
    EXPECT_EQ(StageIdentity::SamePuzzle(a, b, &why), GetParam().Same) << why;
    EXPECT_EQ(StageIdentity::SamePuzzle(b, a), GetParam().Same) << "the relation is symmetric";
}

// The half turn takes (x, y) to (4.4 - x, 2.6 - y): rod (0,0) with [1,3] becomes (4.4,2.6), third
// in the new list and again holding [1,3]. The mirror takes x to 4.4 - x and keeps y. Changing
// rope 1 from 3.25 to 3.5 stays the same puzzle, but also changing rope 2 from 2.75 to 3.0 does
// not. Stretched widens the columns from 2.2 to 2.4 and leaves the rows 2.6 apart, which no rigid
// motion can do.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamePuzzle,
    ::testing::Values(Case{"Itself",
                           "stage b\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [3] []\n",
                           true},
                      // Moved by (10, -3), other colours, other rope ids.
                      Case{"ShiftedRecoloured",
                           "stage b\nrods (10,-3) (12.2,-3) (14.4,-3) (10,-0.4) (12.2,-0.4)\n"
                           "ropes 7:Y:3.25 5:R:2.75 9:B:4.1\nstacks [7,9] [5] [5,7] [9] []\n",
                           true},
                      // Turned half a turn about the middle rod, rods listed in another order.
                      Case{"TurnedRodsReordered",
                           "stage b\nrods (2.2,2.6) (4.4,0) (4.4,2.6) (2.2,0) (0,2.6)\n"
                           "ropes 1:R:3.25 2:B:2.75 3:Y:4.1\nstacks [2] [3] [1,3] [] [2,1]\n",
                           true},
                      // Mirrored left to right.
                      Case{"Mirrored",
                           "stage b\nrods (4.4,0) (2.2,0) (0,0) (4.4,2.6) (2.2,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [3] []\n",
                           true},
                      Case{"OneLengthApart",
                           "stage b\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.5 2:B:2.75 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [3] []\n",
                           true},
                      Case{"TwoLengthsApart",
                           "stage b\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.5 2:B:3.0 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [3] []\n",
                           false},
                      Case{"StackOrder",
                           "stage b\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
                           "stacks [3,1] [2] [2,1] [3] []\n",
                           false},
                      Case{"OtherRod",
                           "stage b\nrods (0,0) (2.2,0) (4.4,0) (0,2.6) (2.2,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [] [3]\n",
                           false},
                      Case{"Stretched",
                           "stage b\nrods (0,0) (2.4,0) (4.8,0) (0,2.6) (2.4,2.6)\nropes 1:R:3.25 2:B:2.75 3:Y:4.1\n"
                           "stacks [1,3] [2] [2,1] [3] []\n",
                           false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
