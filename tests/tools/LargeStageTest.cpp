// The nine-rod, ten-rope example: A* finds its shortest solution, and the
// optimistic mode finds one move fewer (the stage is not robust).
#include <gtest/gtest.h>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/GreedyPlayer.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

// Solves one stage file under both touch modes, then replays each answer through the same
// StageRules that produced it, so a line of the right length that holds an illegal move or ends
// unsolved still fails. The same stage, under default ModelParams, then goes to the greedy player.
TEST(LargeStage, NineRodsTenRopesByAStar) {
    const auto text = CliArgs::ReadFile(StageFile("E5-nine-rods-ten-ropes"));
    ASSERT_TRUE(text);
    const Stage stage = ParseStage(*text);
    for (const auto& [mode, d] : {std::pair{TouchMode::Cons, 15u}, std::pair{TouchMode::Opt, 14u}}) {
        ModelParams p;
        p.Mode = mode;
        const StageRules rules(stage, p);
        const AStarSearch::Result r = AStarSearch::Run(rules, 3'000'000);
        ASSERT_EQ(r.Outcome, AStarSearch::Status::Found) << TouchModeName(mode);
        EXPECT_EQ(r.Solution.size(), d) << TouchModeName(mode);
        BoardState s = rules.Start();
        for (const Move& m : r.Solution) {
            // Checked before Apply, so an illegal move ends the test instead of changing the
            // board.
            ASSERT_TRUE(rules.IsLegal(s, m));
            rules.Apply(s, m);
        }
        EXPECT_TRUE(s.Solved());
    }
    const GreedyPlayer::Result greedy = GreedyPlayer::Play(StageRules(stage, ModelParams{}), 200, 4 * 15 + 10, 1);
    EXPECT_GT(greedy.Wins, 150) << "a random dense board gives itself away to a hasty player";
}

}  // namespace
