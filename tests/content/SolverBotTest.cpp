// The bot's verdict follows the replay, never the model: a failed replay of a stage the model
// solves is replay-failed, and only a won game ships.
#include <gtest/gtest.h>

#include <set>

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

// The proof paces: taps 0.15-1 s apart with 1-3 s between moves, drags resting 0.5-2 s, the
// ends of every range played by a fixed pace, and mixed paces whose moves differ from each other
// inside those ranges.
TEST(SolverBotPaces, CoverTheRangeOfPlayers) {
    double minLift = 9, maxLift = 0, minBetween = 9, maxBetween = 0, minHold = 9, maxHold = 0;
    int drags = 0, mixedTaps = 0, mixedDrags = 0;
    for (const auto& p : App::AutoplayPace::ProofPaces()) {
        EXPECT_FALSE(p.Quiet()) << p.Name();
        (p.Mixed ? (p.Drag ? mixedDrags : mixedTaps) : drags) += p.Drag || p.Mixed ? 1 : 0;
        std::set<double> betweens;
        for (size_t move = 0; move < 40; ++move) {
            const App::AutoplayPace m = p.ForMove(move);
            EXPECT_EQ(m.Mixed, 0u) << p.Name();
            EXPECT_EQ(m.Drag, p.Drag) << p.Name();
            minBetween = std::min(minBetween, m.BetweenMoves);
            maxBetween = std::max(maxBetween, m.BetweenMoves);
            betweens.insert(m.BetweenMoves);
            if (m.Drag) {
                minHold = std::min(minHold, m.Hold);
                maxHold = std::max(maxHold, m.Hold);
            } else {
                minLift = std::min(minLift, m.LiftToDrop);
                maxLift = std::max(maxLift, m.LiftToDrop);
            }
        }
        // A fixed pace plays every move alike; a mixed one hardly ever twice the same.
        EXPECT_EQ(betweens.size() > 30, p.Mixed != 0) << p.Name();
    }
    EXPECT_EQ(minLift, 0.15);
    EXPECT_EQ(maxLift, 1.0);
    EXPECT_EQ(minBetween, 1.0);
    EXPECT_EQ(maxBetween, 3.0);
    EXPECT_EQ(minHold, 0.5);
    EXPECT_EQ(maxHold, 2.0);
    EXPECT_GE(drags, 3);
    EXPECT_EQ(mixedTaps, static_cast<int>(App::AutoplayPace::MixedProofPaces));
    EXPECT_EQ(mixedDrags, static_cast<int>(App::AutoplayPace::MixedProofPaces));
}

// A mixed pace is the same on every run (a proof that fails can be played again) and its seeds
// are different hands: a search asking for more mixed paces gets the proof's and new ones.
TEST(SolverBotPaces, MixedPacesRepeatAndDifferBySeed) {
    const auto proof = App::AutoplayPace::ProofPaces();
    const auto wider = App::AutoplayPace::ProofPaces(App::AutoplayPace::MixedProofPaces + 2);
    ASSERT_EQ(wider.size(), proof.size() + 4);
    for (size_t i = 0; i < proof.size(); ++i) EXPECT_EQ(wider[i].Name(), proof[i].Name());
    std::set<std::string> names;
    for (const auto& p : wider) EXPECT_TRUE(names.insert(p.Name()).second) << p.Name() << " twice";
    App::AutoplayPace a, b;
    a.Mixed = 1;
    b.Mixed = 2;
    for (size_t move = 0; move < 5; ++move) {
        EXPECT_EQ(a.ForMove(move).LiftToDrop, a.ForMove(move).LiftToDrop);
        EXPECT_EQ(a.ForMove(move).BetweenMoves, a.ForMove(move).BetweenMoves);
        EXPECT_NE(a.ForMove(move).BetweenMoves, b.ForMove(move).BetweenMoves);
    }
    // A drag's travel and press vary too, from a quick stroke to a slow one.
    a.Drag = true;
    double minTravel = 9, maxTravel = 0;
    for (size_t move = 0; move < 60; ++move) {
        const App::AutoplayPace m = a.ForMove(move);
        EXPECT_GE(m.LiftToDrop, App::AutoplayPace::PressMin);
        EXPECT_LE(m.LiftToDrop, App::AutoplayPace::PressMax);
        minTravel = std::min(minTravel, m.Travel);
        maxTravel = std::max(maxTravel, m.Travel);
    }
    EXPECT_LT(minTravel, 0.5);
    EXPECT_GT(maxTravel, 1.2);
    EXPECT_LE(maxTravel, App::AutoplayPace::TravelMax);
}

// Stage 3 (blue across red): taking blue first wins at every pace, by taps and by drags, mixed
// paces too; pairing red on rod 1 and then blue on rod 3 leaves the two waiting on each other at
// every fixed pace (at a hand that keeps no pace red was once seen to slip out first, so the
// wrong order is a loss to a steady hand, not to every hand). (Faulted ropes are the
// shipped-content proof's to count; this is about the hands.)
TEST(SolverBotPaces, AStageIsWonOrLostAtEveryPaceByItsMoves) {
    const auto won = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, 3, {{3, 2}, {1, 0}}, false);
    EXPECT_TRUE(won.AllWon) << (won.Lost.empty() ? "" : won.Lost.front());
    const auto lost = Content::SolverBot::ProveAtPaces(KW_TEST_RESOURCES_DIR, 3, {{0, 1}, {2, 3}}, false, false, 0);
    EXPECT_FALSE(lost.AllWon);
    std::string wonAt;
    for (const auto& pace : App::AutoplayPace::ProofPaces(0)) {
        bool lostHere = false;
        for (const auto& l : lost.Lost) lostHere = lostHere || l.rfind(pace.Name() + ":", 0) == 0;
        if (!lostHere) wonAt += " " + pace.Name();
    }
    EXPECT_EQ(lost.Lost.size(), App::AutoplayPace::ProofPaces(0).size()) << "won at" << wonAt;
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
