// The rules of the abstract game, one tiny stage per rule, played move by
// move against the rule engine the solver uses.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/StageRules.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

// Rope 1 joins rods 0 and 1 and is crossed by rope 2 one unit from rod 0.
// Pairing rope 1 on rod 0 folds it back over the crossing (it waits);
// pairing it on rod 1 folds it short of the crossing (it goes). Rope 2
// pairs on rod 3 clear of rope 1. Rope 3 lies apart and can put a third
// handle on rod 0.
const char* WaitStage = R"(
stage  wait
rods   (0,0) (4,0) (1,-0.8) (1,2.2) (-1.5,2) (-3,2)
ropes  1:R:5 2:B:3.75 3:Y:4
stacks [1] [1] [2] [2] [3] [3]
)";

struct Step {
    const char* Move;
    int RopesLeft;
    unsigned Waiting;  // bit per rod after the move
};

struct RuleCase {
    const char* Name;
    const char* Stage;
    std::vector<Step> Steps;
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleTable, PlaysAsTheGameDoes) {
    const RuleCase& c = GetParam();
    const Stage stage = ParseStage(c.Stage);
    const StageRules rules(stage, ModelParams{});
    BoardState state = rules.Start();
    for (const Step& step : c.Steps) {
        const Move move = Moves(step.Move).front();
        ASSERT_TRUE(rules.IsLegal(state, move)) << step.Move;
        rules.Apply(state, move);
        EXPECT_EQ(RopesLeft(state), step.RopesLeft) << "after " << step.Move;
        EXPECT_EQ(state.Waiting, step.Waiting) << "after " << step.Move;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTable,
    ::testing::Values(
        RuleCase{"one_move_wins", "rods (0,0) (2.2,0)\nropes 1:R:2.75\nstacks [1] [1]", {{"0>1", 0, 0}}},
        RuleCase{"far_end_brought_goes_at_once", WaitStage, {{"0>1", 2, 0}}},
        RuleCase{"crossed_pair_waits", WaitStage, {{"1>0", 3, 0b1}}},
        RuleCase{"crossing_rope_goes_then_the_waiting_pair_follows", WaitStage, {{"1>0", 3, 0b1}, {"2>3", 1, 0}}},
        RuleCase{"lifting_the_waiting_end_cancels", WaitStage, {{"1>0", 3, 0b1}, {"0>1", 3, 0}, {"2>3", 2, 0}}},
        RuleCase{"third_handle_cancels_for_good",
                 WaitStage,
                 {{"1>0", 3, 0b1}, {"4>0", 3, 0}, {"0>4", 3, 0}, {"2>3", 2, 0}, {"0>0", 1, 0}}},
        RuleCase{"template_pair_is_idle_until_reseated",
                 "rods (0,0) (2.2,0)\nropes 1:R:3\nstacks [1,1] []",
                 {{"0>0", 0, 0}}},
        RuleCase{"pair_over_another_handle_never_matches",
                 "rods (0,0) (2.2,0) (0,2.2)\nropes 1:R:3 2:B:3\nstacks [2] [1] [2,1]",
                 {{"1>2", 2, 0}}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.Name); });

TEST(StageRules, FullRodAndOutOfReachMovesAreNotOffered) {
    // Rod 1 holds three handles; the rope of the second stage (L 2.5)
    // may stretch to 2.25 u: rod 2 lies exactly that far from its other end, rod 3 a little farther.
    const Stage stage = ParseStage(R"(
rods   (0,0) (2.2,0) (4.4,0) (2.2,2.6)
ropes  1:R:3 2:B:3 3:Y:4
stacks [1] [1,2,3] [2] [3]
)");
    const StageRules rules(stage, ModelParams{});
    const BoardState s = rules.Start();
    EXPECT_FALSE(rules.IsLegal(s, {0, 1})) << "a rod holding three handles takes no fourth";
    EXPECT_TRUE(rules.IsLegal(s, {0, 2}));
    EXPECT_TRUE(rules.IsLegal(s, {1, 0})) << "only the top handle lifts, and it may go to a rod holding one";
    EXPECT_FALSE(rules.IsLegal(s, {0, 0})) << "a single end is no pair to re-seat";

    const Stage reach = ParseStage("rods (0,0) (2.2,0) (0,2.25) (0,2.26)\nropes 1:R:2.5\nstacks [1] [1] [] []");
    const StageRules reachRules(reach, ModelParams{});
    EXPECT_TRUE(reachRules.IsLegal(reachRules.Start(), {1, 2})) << "span exactly L - 0.25";
    EXPECT_FALSE(reachRules.IsLegal(reachRules.Start(), {1, 3})) << "span past L - 0.25";
    EXPECT_FALSE(reachRules.IsLegal(reachRules.Start(), {0, 3}));
}

TEST(StageRules, WaitingPairIsNotOfferedAReseat) {
    const Stage stage = ParseStage(WaitStage);
    const StageRules rules(stage, ModelParams{});
    BoardState s = rules.Start();
    rules.Apply(s, {1, 0});
    ASSERT_TRUE(s.IsWaiting(0));
    EXPECT_FALSE(rules.IsLegal(s, {0, 0}));
}

// Rope 1 paired on rod 1 folds back to end near the crossing: its verdict is
// uncertain with the nominal band, so the mode decides.
struct ModeCase {
    const char* Name;
    TouchMode Mode;
    double Kappa;
    double Delta;
    bool Waits;
};

class UncertainFold : public ::testing::TestWithParam<ModeCase> {};

TEST_P(UncertainFold, ModeAndParametersDecide) {
    const ModeCase& c = GetParam();
    const Stage stage = ParseStage(R"(
rods   (0,0) (4,0) (1,-0.8) (1,2.2)
ropes  1:R:6.25 2:B:3.75
stacks [1] [1] [2] [2]
)");
    ModelParams p;
    p.Mode = c.Mode;
    p.Kappa = c.Kappa;
    p.Delta = c.Delta;
    const StageRules rules(stage, p);
    BoardState s = rules.Start();
    const MoveOutcome outcome = rules.Apply(s, {0, 1});
    EXPECT_EQ(s.IsWaiting(1), c.Waits);
    EXPECT_EQ(outcome.ForcedWait, c.Waits);
}

INSTANTIATE_TEST_SUITE_P(Modes, UncertainFold,
                         ::testing::Values(ModeCase{"cons", TouchMode::Cons, 1.0, 0.30, true},
                                           ModeCase{"pred", TouchMode::Pred, 1.0, 0.30, false},
                                           ModeCase{"opt", TouchMode::Opt, 1.0, 0.30, false},
                                           ModeCase{"cons_narrow_band", TouchMode::Cons, 1.0, 0.15, true},
                                           ModeCase{"cons_short_fold", TouchMode::Cons, 0.8, 0.30, false},
                                           ModeCase{"pred_long_fold", TouchMode::Pred, 1.2, 0.30, true}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.Name); });

// Rope 1 (6.5 u over a 5 u span) is paired on rod 0 by carrying its end over from rod 1; rope 2
// crosses it `Crossing` u from rod 0. In the game's rope solver the paired rope keeps lying on
// about three quarters of its old path, so only a crossing near the end that moved lets go; the
// uncalibrated model lets go of everything past half the rope.
struct ReachCase {
    const char* Name;
    bool Calibrated;
    double Crossing;
    bool Waits;
};

class FoldReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(FoldReach, CalibratedFoldHoldsAllButTheEndThatMoved) {
    const ReachCase& c = GetParam();
    char text[200];
    std::snprintf(text, sizeof text, "rods (0,0) (5,0) (%g,-1) (%g,1.5)\nropes 1:R:6.5 2:B:3\nstacks [1] [1] [2] [2]",
                  c.Crossing, c.Crossing);
    const Stage stage = ParseStage(text);
    const StageRules rules(stage, c.Calibrated ? ModelParams::Calibrated() : ModelParams{});
    BoardState s = rules.Start();
    rules.Apply(s, {1, 0});
    EXPECT_EQ(s.IsWaiting(0), c.Waits);
}

INSTANTIATE_TEST_SUITE_P(Reach, FoldReach,
                         ::testing::Values(ReachCase{"nominal_past_half_goes", false, 3.5, false},
                                           ReachCase{"calibrated_past_half_waits", true, 3.5, true},
                                           ReachCase{"calibrated_near_rod_waits", true, 1.5, true},
                                           ReachCase{"calibrated_near_moved_end_goes", true, 4.45, false}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.Name); });

TEST(StageRules, CanonicalKeyIgnoresWhichOfTwoEqualRopesIsWhich) {
    // Ropes 1 and 2 have one length; swapping them gives the same state.
    const Stage a = ParseStage("rods (0,0) (2.2,0) (0,2.6)\nropes 1:R:3.25 2:B:3.25\nstacks [1] [1,2] [2]");
    const Stage b = ParseStage("rods (0,0) (2.2,0) (0,2.6)\nropes 1:R:3.25 2:B:3.25\nstacks [2] [2,1] [1]");
    const Stage c = ParseStage("rods (0,0) (2.2,0) (0,2.6)\nropes 1:R:3.25 2:B:3.5\nstacks [2] [2,1] [1]");
    const Stage d = ParseStage("rods (0,0) (2.2,0) (0,2.6)\nropes 1:R:3.25 2:B:3.5\nstacks [1] [1,2] [2]");
    const StageRules ra(a, {});
    const StageRules rb(b, {});
    const StageRules rc(c, {});
    const StageRules rd(d, {});
    EXPECT_EQ(ra.CanonicalKey(ra.Start()), rb.CanonicalKey(rb.Start()));
    EXPECT_NE(rc.CanonicalKey(rc.Start()), rd.CanonicalKey(rd.Start()));
    const BoardState s = rc.Start();
    const BoardState back = StageRules::Unpack(StageRules::Pack(s));
    EXPECT_EQ(StageRules::Pack(back), StageRules::Pack(s));
}

}  // namespace
