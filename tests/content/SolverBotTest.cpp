// The bot's verdict follows the replay, never the model: a failed replay of a stage the model
// solves is replay-failed, and only a won game ships.
#include <gtest/gtest.h>

#include "tools/solver-bot/SolverBot.h"

namespace {

struct Case {
    const char* Name;
    bool Won;
    bool WonEarly;
    Content::ProofStatus Expected;
};

class BotVerdict : public ::testing::TestWithParam<Case> {};

TEST_P(BotVerdict, FollowsTheReplay) {
    const Case c = GetParam();
    Content::BotOptions options;
    options.ResourcesRoot = KW_TEST_RESOURCES_DIR;
    int replays = 0;
    Content::SolverBot bot(options, [&](int level, const std::vector<App::AutoplayMove>& moves) {
        ++replays;
        EXPECT_EQ(level, 1);
        App::AutoplayReport r;
        r.Won = c.Won;
        r.WonEarly = c.WonEarly;
        if (!c.Won) r.Problem = "stubbed: the level was not won";
        for (const auto& m : moves) {
            App::AutoplayMoveReport mr;
            mr.Move = m;
            mr.Stacks = {{}, {}};  // stage 1 ends with both rods empty
            r.Moves.push_back(mr);
        }
        return r;
    });
    const Content::StageProof p = bot.Prove(1);
    EXPECT_EQ(replays, 1);
    EXPECT_EQ(p.Figures.Status, LevelTools::ModelStatus::ModelSolvable);
    EXPECT_EQ(p.Status, c.Expected) << Content::ProofStatusName(p.Status);
    EXPECT_EQ(Content::IsShippable(p.Status), c.Won);
    EXPECT_EQ(Content::SolverBot::ToJson(p)["status"], Content::ProofStatusName(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BotVerdict,
                         ::testing::Values(Case{"Failed", false, false, Content::ProofStatus::ReplayFailed},
                                           Case{"Won", true, false, Content::ProofStatus::ReplayWon},
                                           Case{"WonEarly", true, true, Content::ProofStatus::ReplayWonDiverged}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SolverBot, MissingStageIsNeverSolvable) {
    Content::BotOptions options;
    options.ResourcesRoot = "/nonexistent-knotwork-resources";
    Content::SolverBot bot(options, [](int, const std::vector<App::AutoplayMove>&) {
        ADD_FAILURE() << "nothing to replay";
        return App::AutoplayReport{};
    });
    const Content::StageProof p = bot.Prove(3);
    EXPECT_EQ(p.Status, Content::ProofStatus::Unknown);
    EXPECT_FALSE(p.Problem.empty());
}

TEST(SolverBot, RealReplayOfTheTutorialWins) {
    const auto r = Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, 1, {{1, 0}});
    EXPECT_TRUE(r.Won) << r.Problem;
    const auto wrong = Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, 1, {{0, 0}});
    EXPECT_FALSE(wrong.Won);
}

}  // namespace
