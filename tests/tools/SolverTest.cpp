// The solver on the example stages, and exhaustive search against A* and an
// independent replay on many small random stages.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/ToolsTestUtil.h"
#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/Report.h"
#include "tools/leveltools/Rng.h"
#include "tools/leveltools/StageMeasures.h"
#include "tools/leveltools/StateGraph.h"

using namespace LevelTools;
using namespace LevelToolsTest;

namespace {

// Checks the solver from several sides: planned figures for example stages, a pinned touch, small
// budgets, a search cut into slices, report wording and random stages. StageRules decides which
// moves are legal and what they do; AStarSearch and StateGraph both work from it, so their
// shortest lengths can be compared, and Wins replays their lines without either search. An example
// that can't be read records a failure and goes on with empty text, since a function that returns
// a value can't use ASSERT.
Stage Example(const char* name) {
    const auto text = CliArgs::ReadFile(StageFile(name));
    EXPECT_TRUE(text) << name;
    return ParseStage(text ? *text : std::string());
}

// Plays moves from the start; true when every move is legal and the last wins.
bool Wins(const StageRules& rules, const std::vector<Move>& moves) {
    BoardState s = rules.Start();
    for (const Move& m : moves) {
        if (!rules.IsLegal(s, m)) {
            return false;
        }
        rules.Apply(s, m);
    }
    return s.Solved();
}

struct ExampleCase {
    const char* Name;
    int D;
    std::size_t States;
    // Whole counts this small are exact in a double, so EXPECT_EQ is enough.
    double Solutions;
    int FirstOptimal;
    int FirstMoves;
    int ForcedWaits;
    // A lower limit, unlike the exact figures around it.
    int BackwardAtLeast;
    int DepthNeeded;
    std::size_t Traps;
    // Zero skips the checks of both MoveCount and Traps for that stage.
    std::size_t MoveCount;
    bool Robust;
    // An upper limit; 0 demands that no greedy play wins.
    int GreedyWinsAtMost;
};

class Examples : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(Examples, MeasureAsPlanned) {
    const ExampleCase& c = GetParam();
    const Stage stage = Example(c.Name);
    const Measures m = StageMeasures::Measure(stage, MeasureOptions{});
    // These two are ASSERTs because the exact figures below hold only for a solved stage whose
    // states were all counted.
    ASSERT_EQ(m.Status, ModelStatus::ModelSolvable);
    ASSERT_TRUE(m.Exhaustive);
    EXPECT_EQ(m.D, c.D);
    EXPECT_EQ(m.States, c.States);
    EXPECT_EQ(m.Solutions, c.Solutions);
    EXPECT_EQ(m.FirstOptimal, c.FirstOptimal);
    EXPECT_EQ(m.FirstMoves, c.FirstMoves);
    EXPECT_EQ(m.ForcedWaits, c.ForcedWaits);
    EXPECT_GE(m.BackwardMoves, c.BackwardAtLeast);
    EXPECT_EQ(m.DepthNeeded, c.DepthNeeded);
    if (c.MoveCount) {
        EXPECT_EQ(m.MoveCount, c.MoveCount);
        EXPECT_EQ(m.Traps, c.Traps);
    }
    EXPECT_EQ(m.DeadStates, 0u) << "a winnable start without a pair has no dead end";
    // A positive value would mean the bound overestimates some state's distance, and A* could then
    // return a line that isn't the shortest.
    EXPECT_LE(m.MaxHMinusD, 0);
    EXPECT_EQ(m.Robust, c.Robust);
    EXPECT_LE(m.GreedyWins, c.GreedyWinsAtMost);
    EXPECT_TRUE(Wins(StageRules(stage, ModelParams{}), m.Solution));
}

// Values follow the field order of ExampleCase. E3-mid-park expects 8 moves, 12008 states and 20
// solutions, and is the only row with a non-zero MoveCount, so only its 160 traps are checked.
INSTANTIATE_TEST_SUITE_P(
    Stages, Examples,
    ::testing::Values(ExampleCase{"E1-tutorial", 1, 2, 2, 2, 2, 0, 0, 2, 0, 0, true, 200},
                      ExampleCase{"L07-free-it-first", 3, 3703, 1, 1, 9, 1, 0, 2, 0, 0, false, 200},
                      ExampleCase{"E3-mid-park", 8, 12008, 20, 1, 4, 0, 2, 3, 160, 60028, true, 0},
                      ExampleCase{"E4-tight-four-rods", 17, 4625, 48, 2, 2, 0, 4, 3, 0, 0, true, 0}),
    [](const ::testing::TestParamInfo<ExampleCase>& info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(Solver, FreeItFirstHasOneShortestSolutionAndLosesOnlyTheWidestLongFold) {
    const Stage stage = Example("L07-free-it-first");
    const Measures m = StageMeasures::Measure(stage, MeasureOptions{});
    EXPECT_EQ(Report::SolutionText(m.Solution), "0>3 2>0 2>1");
    // Robust in 8 of the 9 variants; only kappa 1.2 with delta 0.45 needs a 4th move.
    const std::vector<ModelParams> variants = ModelParams::RobustVariants();
    // Both lists are read with the same index below, so their sizes must agree first.
    ASSERT_EQ(m.VariantD.size(), variants.size());
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Exact comparison works only while the variants hold these same literals; a value
        // computed another way could differ in its last bit, and no variant would count as widest.
        const bool widest = variants[i].Kappa == 1.2 && variants[i].Delta == 0.45;
        EXPECT_EQ(m.VariantD[i], widest ? 4 : 3) << variants[i].Describe();
    }
}

TEST(Solver, APinnedTouchHoldsThatPairUntilTheRopeItTouchesMoves) {
    // L07's shortest line pairs blue on rod 0 with its fold from rod 2, where the model finds it
    // free of yellow (ends on rods 1 and 2). Pinned as touching, that pair waits instead; once
    // yellow pairs on rod 1 and goes, the pin no longer applies and blue follows in the cascade.
    const Stage stage = Example("L07-free-it-first");
    // Not const, because PinTouching changes the verdicts of later Apply calls.
    StageRules rules(stage, ModelParams{});
    const int blue = stage.RopeIndex(1), yellow = stage.RopeIndex(2);
    BoardState free = rules.Start();
    rules.Apply(free, {0, 3});
    // Copied after the shared first move, so that 2>0 can be tried from the same board before and
    // after the pin.
    BoardState pinned = free;
    EXPECT_EQ(rules.Apply(free, {2, 0}).Matched, 1) << "the model's own verdict";
    rules.PinTouching(blue, 0, 2, yellow, 2, 1, BoardState::NoRod);
    EXPECT_EQ(rules.Apply(pinned, {2, 0}).Matched, 0);
    EXPECT_TRUE(pinned.IsWaiting(0));
    EXPECT_EQ(rules.Apply(pinned, {2, 1}).Matched, 3) << "yellow, then blue and red";
    EXPECT_TRUE(pinned.Solved());
    // A* keeps its answer with the pin (rope-exact keys instead of the relabelled ones).
    const AStarSearch::Result r = AStarSearch::Run(rules, 100'000);
    ASSERT_EQ(r.Outcome, AStarSearch::Status::Found);
    // The same three moves still win: the second now leaves blue waiting, and the third clears it
    // along with the rest.
    EXPECT_EQ(Report::SolutionText(r.Solution), "0>3 2>0 2>1");
}

TEST(Solver, AStarExpandsFewNodesOnTheExamples) {
    // A* stops at the first win popped; on E4 its bound leads it straight there.
    const StageRules rules(Example("E4-tight-four-rods"), ModelParams{});
    const AStarSearch::Result r = AStarSearch::Run(rules, 1'000'000);
    ASSERT_EQ(r.Outcome, AStarSearch::Status::Found);
    EXPECT_EQ(r.Solution.size(), 17u);
    // An exact count, so a change to the bound or to the order of expansion shows here even if the
    // answer still has 17 moves.
    EXPECT_EQ(r.Expansions, 125u);
}

TEST(Solver, ProvenUnsolvableAndGivingUpAreTold) {
    // Both full rods' top ropes are too short for the one rod with room.
    const Stage stuck = ParseStage(
        "rods (0,0) (2.2,0) (10,0)\nropes 1:R:3 2:B:3 3:Y:3\n"
        "stacks [1,2,3] [1,2,3] []");
    // Each rope spans rods 0 and 1. Moving an end to the third rod would stretch it over 7.8 or
    // 10, depending on which end stays, but each rope is only 3 long. With no move to make, the
    // search runs dry within its budget, which proves the stage unsolvable.
    const StageRules rules(stuck, ModelParams{});
    EXPECT_EQ(AStarSearch::Run(rules, 1000).Outcome, AStarSearch::Status::Exhausted);
    const Measures m = StageMeasures::Measure(stuck, MeasureOptions{});
    EXPECT_EQ(m.Status, ModelStatus::ModelUnsolvable);
    // E3 needs 8 moves, so three expansions can't reach a win. Running out of budget proves
    // nothing and must not be reported as Exhausted.
    EXPECT_EQ(AStarSearch::Run(StageRules(Example("E3-mid-park"), ModelParams{}), 3).Outcome,
              AStarSearch::Status::GaveUp);
    MeasureOptions tiny;
    // Ten states are far fewer than E3's 12008, and three expansions can't reach its win, so
    // neither limit leaves room for a verdict.
    tiny.MaxStates = 10;
    tiny.MaxExpansions = 3;
    EXPECT_EQ(StageMeasures::Measure(Example("E3-mid-park"), tiny).Status, ModelStatus::Unknown);
}

TEST(Solver, AStarInSlicesEndsAsInOneRun) {
    // However the search is cut (one expansion a slice up to all at once), it ends where one run
    // ends: found, proven unsolvable, or out of budget, with the same line and the same count.
    const Stage stuck = ParseStage(
        "rods (0,0) (2.2,0) (10,0)\nropes 1:R:3 2:B:3 3:Y:3\n"
        "stacks [1,2,3] [1,2,3] []");
    struct Case {
        const char* What;
        Stage Of;
        // Expansions allowed over the whole search; the number given to Step limits a single call.
        std::size_t Budget;
        AStarSearch::Status Outcome;
    };
    const Case cases[] = {
        {"E4 found", Example("E4-tight-four-rods"), 1'000'000, AStarSearch::Status::Found},
        {"stuck, exhausted", stuck, 1000, AStarSearch::Status::Exhausted},
        {"E3 out of budget", Example("E3-mid-park"), 3, AStarSearch::Status::GaveUp},
    };
    for (const Case& c : cases) {
        const StageRules rules(c.Of, ModelParams{});
        const AStarSearch::Result whole = AStarSearch::Run(rules, c.Budget);
        ASSERT_EQ(whole.Outcome, c.Outcome) << c.What;
        // A slice of 1 pauses as often as possible, 7 stops at points unrelated to the budgets,
        // and the last is larger than any budget here, so it never cuts the search.
        for (std::size_t slice : {std::size_t{1}, std::size_t{7}, std::size_t{1'000'000'000}}) {
            AStarSearch::Stepper search(rules, rules.Start(), c.Budget);
            // Starts at 1 to count the final call, the one that returns true and so skips the loop
            // body: false, false, true gives 3.
            int slices = 1;
            while (!search.Step(slice)) ++slices;
            EXPECT_TRUE(search.Done()) << c.What;
            // This extra call comes before the result is read, so any work it did would also show
            // in the counts compared below.
            EXPECT_TRUE(search.Step(slice)) << c.What << ": a finished search stays finished";
            const AStarSearch::Result& r = search.Outcome();
            EXPECT_EQ(r.Outcome, whole.Outcome) << c.What << ", " << slice << " a slice";
            EXPECT_EQ(Report::SolutionText(r.Solution), Report::SolutionText(whole.Solution)) << c.What;
            EXPECT_EQ(r.Expansions, whole.Expansions) << c.What << ", " << slice << " a slice";
            EXPECT_EQ(r.StatesSeen, whole.StatesSeen) << c.What << ", " << slice << " a slice";
            // A call that expands at most one node can't finish in fewer calls than there are
            // expansions; more calls are allowed.
            if (slice == 1) EXPECT_GE(static_cast<std::size_t>(slices), whole.Expansions) << c.What;
        }
    }
}

TEST(Solver, ReportNeverCallsAStageSolvable) {
    MeasureOptions tiny;
    tiny.MaxStates = 10;
    tiny.MaxExpansions = 3;
    const Stage stuck = ParseStage(
        "rods (0,0) (2.2,0) (10,0)\nropes 1:R:3 2:B:3 3:Y:3\n"
        "stacks [1,2,3] [1,2,3] []");
    // The three runs cover a solved stage, one cut off before a verdict and one proven unsolvable,
    // so the wording of each status is checked in both text and JSON.
    const std::vector<std::pair<Stage, Measures>> runs = {
        {Example("E3-mid-park"), StageMeasures::Measure(Example("E3-mid-park"), MeasureOptions{})},
        {Example("E3-mid-park"), StageMeasures::Measure(Example("E3-mid-park"), tiny)},
        {stuck, StageMeasures::Measure(stuck, MeasureOptions{})}};
    for (const auto& [stage, m] : runs) {
        for (const std::string& text : {Report::MeasuresText(stage, m), Report::MeasuresJson(stage, m)}) {
            // Each hit must follow "model-" or "model-un". In "model-unsolvable" the six
            // characters before the hit are "del-un", so the second test looks back eight. The
            // ASSERT keeps at - 6 from wrapping round, as at is unsigned.
            for (std::size_t at = text.find("solvable"); at != std::string::npos; at = text.find("solvable", at + 1)) {
                ASSERT_GE(at, 6u) << text;
                const std::string before = text.substr(at - 6, 6);
                EXPECT_TRUE(before == "model-" || (at >= 8 && text.substr(at - 8, 8) == "model-un")) << text;
            }
        }
    }
}

// Random small stages: 3 or 4 rods on a 2.2 x 2.6 grid, 2 to 4 ropes, any
// pairs and lengths, pairs at the start and unsolvable starts included.
Stage RandomStage(std::uint64_t seed) {
    // The seed fixes the stage, but so does the order of the draws: an added or moved rng call
    // changes the stages, and with them the totals asserted at the end of the random test.
    Rng rng(seed);
    Stage stage;
    stage.Name = "random-" + std::to_string(seed);
    const int rods = 3 + static_cast<int>(rng.Below(2));
    for (int r = 0; r < rods; ++r) {
        // r % 2 picks the column and r / 2 the row, so rod 3 stands at (2.2, 2.6).
        stage.Rods.push_back({2.2 * (r % 2), 2.6 * (r / 2)});
    }
    stage.Stacks.assign(rods, {});
    const int ropes = 2 + static_cast<int>(rng.Below(3));
    std::vector<int> slots;
    for (int r = 0; r < rods; ++r) {
        // Each rod is listed three times, so ends dealt from the shuffled list can't put more than
        // three on one rod.
        for (int k = 0; k < 3; ++k) {
            slots.push_back(r);
        }
    }
    rng.Shuffle(slots);
    const char colours[] = {'R', 'B', 'Y'};
    // Rope k takes slots 2k and 2k + 1. Even the tightest case fits: three rods give 9 slots and
    // four ropes use 8.
    for (int k = 0; k < ropes && 2 * k + 1 < static_cast<int>(slots.size()); ++k) {
        const int a = slots[2 * k];
        const int b = slots[2 * k + 1];
        const double span = Distance(stage.Rods[a], stage.Rods[b]);
        // The length is the span plus 0.25 to 2, but at least 2.5. Rods 2.2 apart give 2.45 to
        // 4.2, so only the smallest draw is raised; a rope with both ends on one rod has span 0
        // and gets 2.5.
        stage.Ropes.push_back({k + 1, colours[rng.Below(3)], std::max(2.5, span + 0.25 * (1 + rng.Below(8)))});
        stage.Stacks[a].push_back(k + 1);
        stage.Stacks[b].push_back(k + 1);
    }
    // Ends were added in rope order, so without this shuffle a lower id would sit earlier in every
    // stack.
    for (auto& s : stage.Stacks) {
        rng.Shuffle(s);
    }
    return stage;
}

TEST(Solver, ExhaustiveSearchAndAStarAgreeAndTheBoundIsAdmissible) {
    int solvable = 0;
    int unsolvable = 0;
    int tooLarge = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        const Stage stage = RandomStage(seed);
        ASSERT_EQ(stage.Validate(), "") << seed;
        for (const TouchMode mode : {TouchMode::Cons, TouchMode::Opt}) {
            ModelParams p;
            p.Mode = mode;
            const StageRules rules(stage, p);
            const StateGraph graph(rules, 60'000);
            // A graph cut off at its state limit can't prove a distance or a dead end, so the run
            // is only counted.
            if (!graph.Complete()) {
                ++tooLarge;
                continue;
            }
            const AStarSearch::Result astar = AStarSearch::Run(rules, 2'000'000);
            // State 0 is the start, so d is the length A* has to match.
            const std::uint16_t d = graph.DistGoal(0);
            bool pairAtStart = false;
            for (const auto& s : stage.Stacks) {
                // Starting at 1 is enough: if a rope has both ends in this stack, one of them is
                // at index 1 or higher.
                for (std::size_t k = 1; k < s.size(); ++k) {
                    pairAtStart = pairAtStart || std::count(s.begin(), s.end(), s[k]) == 2;
                }
            }
            if (d == StateGraph::Unreached) {
                ++unsolvable;
                EXPECT_EQ(astar.Outcome, AStarSearch::Status::Exhausted) << seed;
                continue;
            }
            ++solvable;
            ASSERT_EQ(astar.Outcome, AStarSearch::Status::Found) << seed;
            EXPECT_EQ(astar.Solution.size(), d) << seed;
            for (std::uint32_t u = 0; u < graph.StateCount(); ++u) {
                // States that can still win test the bound against the true distance. The others
                // are dead ends, allowed only when the stage starts with a pair.
                if (graph.DistGoal(u) != StateGraph::Unreached) {
                    ASSERT_LE(graph.H(u), graph.DistGoal(u)) << "seed " << seed << " state " << u;
                } else if (!pairAtStart) {
                    ADD_FAILURE() << "dead state in a winnable stage without a pair at the start, seed " << seed;
                }
            }
            // The solution replays to a win, and dropping any one move loses.
            EXPECT_TRUE(Wins(rules, astar.Solution)) << seed;
            EXPECT_TRUE(Wins(rules, graph.ShortestSolution())) << seed;
            // The line is already as short as a win can be, so any line one move shorter must
            // fail, either on an illegal move or by ending unsolved.
            for (std::size_t skip = 0; skip < astar.Solution.size(); ++skip) {
                std::vector<Move> shorter = astar.Solution;
                shorter.erase(shorter.begin() + static_cast<std::ptrdiff_t>(skip));
                EXPECT_FALSE(Wins(rules, shorter)) << seed << " without move " << skip;
            }
        }
    }
    // Thirty seeds under two modes make 60 runs; these limits keep the test from passing when too
    // many were skipped or one kind of outcome is missing.
    EXPECT_LT(tooLarge, 10);
    EXPECT_GT(solvable, 20);
    EXPECT_GT(unsolvable, 0) << "the set should hold unsolvable starts too";
}

}  // namespace
