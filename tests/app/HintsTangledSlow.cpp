// Hints off the recorded line on stages where the plan-view model is often wrong about the ropes
// (folded pairs lying over one another between close rods, so the physics keeps refusing matches
// the model counts on): a player who leaves the line still gets hints, and playing them wins. Each
// level here takes seconds of look-ahead a hint, hence the slow pass.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/HintFollowing.h"
#include "tests/support/HeadlessSession.h"

namespace {

class HintsWinTangled : public ::testing::TestWithParam<int> {};

TEST_P(HintsWinTangled, AfterMovesOffTheLine) {
    for (int stride : {1, 2, 3}) {
        KwTest::HeadlessSession s(GetParam(), KW_RESOURCES_DIR);
        if (!HintFollowing::LeaveTheLine(*s.Game, stride)) continue;
        EXPECT_TRUE(HintFollowing::FollowHints(*s.Game, GetParam(), "after stride " + std::to_string(stride)));
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, HintsWinTangled, ::testing::Values(28, 31, 38));

}  // namespace
