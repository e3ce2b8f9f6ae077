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

namespace {

// The proof paces: taps 0.15-1 s apart with 1-3 s between moves, drags resting 0.5-2 s.
TEST(SolverBotPaces, CoverTheRangeOfPlayers) {
    double minLift = 9, maxLift = 0, minBetween = 9, maxBetween = 0, minHold = 9, maxHold = 0;
    int drags = 0;
    for (const auto& p : App::AutoplayPace::ProofPaces()) {
        EXPECT_FALSE(p.Quiet()) << p.Name();
        minBetween = std::min(minBetween, p.BetweenMoves);
        maxBetween = std::max(maxBetween, p.BetweenMoves);
        if (p.Drag) {
            ++drags;
            minHold = std::min(minHold, p.Hold);
            maxHold = std::max(maxHold, p.Hold);
        } else {
            minLift = std::min(minLift, p.LiftToDrop);
            maxLift = std::max(maxLift, p.LiftToDrop);
        }
    }
    EXPECT_EQ(minLift, 0.15);
    EXPECT_EQ(maxLift, 1.0);
    EXPECT_EQ(minBetween, 1.0);
    EXPECT_EQ(maxBetween, 3.0);
    EXPECT_EQ(minHold, 0.5);
    EXPECT_EQ(maxHold, 2.0);
    EXPECT_GE(drags, 3);
}

// Stage 3 (blue across red): taking blue first wins at every pace, by taps and by drags;
// pairing red on rod 1 and then blue on rod 3 leaves the two waiting on each other at any pace. (Faulted ropes are the
// shipped-content proof's to count; this is about the hands.)
TEST(SolverBotPaces, AStageIsWonOrLostAtEveryPaceByItsMoves) {
    const auto won = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, 3, {{3, 2}, {1, 0}}, false);
    EXPECT_TRUE(won.AllWon) << (won.Lost.empty() ? "" : won.Lost.front());
    const auto lost = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, 3, {{0, 1}, {2, 3}}, false);
    EXPECT_FALSE(lost.AllWon);
    EXPECT_EQ(lost.Lost.size(), App::AutoplayPace::ProofPaces().size());
}

// The longest rope element is recorded where it happened: the run's figure is its largest move's,
// the move and rope it names are that move's, and the proof names the pace and the move.
TEST(SolverBotPaces, TellTheLongestElementAndWhere) {
    const App::AutoplayPace tap = App::AutoplayPace::ProofPaces().front();
    const auto r = Content::SolverBot::ReplayInGame(KW_TEST_RESOURCES_DIR, 1, 3, {{3, 2}, {1, 0}}, tap);
    ASSERT_TRUE(r.Won) << r.Problem;
    ASSERT_EQ(r.Moves.size(), 2u);
    EXPECT_GT(r.MaxStretch, 0.0f) << "a handle flown to its rod pulls the elements next to it";
    ASSERT_GE(r.MaxStretchMove, 1);
    ASSERT_LE(r.MaxStretchMove, 2);
    float largest = 0.0f;
    for (const auto& m : r.Moves) largest = std::max(largest, m.MaxStretch);
    EXPECT_EQ(r.MaxStretch, largest);
    const auto& worst = r.Moves[static_cast<size_t>(r.MaxStretchMove - 1)];
    EXPECT_EQ(worst.MaxStretch, r.MaxStretch);
    EXPECT_EQ(r.MaxStretchRope, worst.MaxStretchRope);
    EXPECT_GT(r.MaxStretchRope, 0);

    const auto proof = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, 3, {{3, 2}, {1, 0}}, false);
    EXPECT_GE(proof.MaxStretch, r.MaxStretch);
    EXPECT_NE(proof.MaxStretchAt.find(", move "), std::string::npos) << proof.MaxStretchAt;
    EXPECT_NE(proof.MaxStretchAt.find(", rope "), std::string::npos) << proof.MaxStretchAt;
}

// The greedy random player takes a move that completes a free rope: on the tutorial it wins in
// one move whatever its seed; its runs repeat for a seed.
TEST(SolverBotGreedy, CompletesAFreeRopeAndRepeatsForASeed) {
    const Content::GreedyFigures f = Content::SolverBot::MeasureGreedy(KW_TEST_RESOURCES_DIR, 1, 3, 3);
    EXPECT_EQ(f.Runs, 3);
    EXPECT_EQ(f.Wins, 3);
    EXPECT_EQ(f.ShortestWin, 1);
    const auto a = Content::SolverBot::PlayGreedy(KW_TEST_RESOURCES_DIR, 2, 7, 6);
    const auto b = Content::SolverBot::PlayGreedy(KW_TEST_RESOURCES_DIR, 2, 7, 6);
    EXPECT_EQ(a.Moves, b.Moves);
    EXPECT_LE(a.Moves.size(), 6u);
}

// A won run that wanders is cut down in the game: on stage 3 red's end carried onto blue's rod
// and back changes nothing, so the cut win is the lesson's two moves; a cut the caller refuses
// (the stage loader's check, in the bot) is never kept.
TEST(SolverBotShorten, CutsADetourTheGameDoesNotNeed) {
    const std::vector<std::string> wandering{"1>2", "2>1", "3>2", "1>0"};
    const std::vector<std::vector<int>> start{{1}, {1}, {2}, {2}};
    const auto any = [](const std::vector<std::string>&) { return true; };
    EXPECT_EQ(Content::SolverBot::ShortenWin(KW_TEST_RESOURCES_DIR, 3, wandering, start, any, 20),
              (std::vector<std::string>{"3>2", "1>0"}));
    const auto none = [](const std::vector<std::string>&) { return false; };
    EXPECT_EQ(Content::SolverBot::ShortenWin(KW_TEST_RESOURCES_DIR, 3, wandering, start, none, 20), wandering);
}

}  // namespace
