/*
 * Turns one stage into a full record of difficulty figures. The state graph is tried first: when
 * it fits the budget, counts are read off every state and the path figures come from a pass over
 * all shortest solutions. Otherwise A* supplies one solution, which is replayed to get the same
 * path figures for that solution alone. Both branches meet at the status check; a stage not shown
 * to be solvable leaves there, so the greedy, robustness and score fields keep their defaults.
 */
#include "tools/leveltools/StageMeasures.h"

#include <algorithm>

#include "tools/leveltools/AStarSearch.h"
#include "tools/leveltools/GreedyPlayer.h"
#include "tools/leveltools/Readability.h"
#include "tools/leveltools/StateGraph.h"

namespace LevelTools {

const char* ModelStatusName(ModelStatus status) {
    switch (status) {
        case ModelStatus::ModelSolvable: return "model-solvable";
        case ModelStatus::ModelUnsolvable: return "model-unsolvable";
        case ModelStatus::Unknown: return "unknown";
    }
    // Reached only when status holds a value outside the three enumerators.
    return "unknown";
}

namespace {

// Larger than a real count of moves, yet far enough below the int limit that adding 1 to it cannot
// overflow.
constexpr int Infinite = 1 << 20;

// Fewest flagged moves / lowest tallest landing over the shortest solutions,
// by dynamic programming on the optimal moves in order of distance to the win.
void OptimalPathMeasures(const StateGraph& graph, Measures& m) {
    const std::size_t n = graph.StateCount();
    const std::uint32_t goal = graph.GoalId();
    // State 0 is the start and must be able to reach the goal, since its distance sizes the
    // buckets. The caller checks this first.
    std::vector<std::vector<std::uint32_t>> byDist(graph.DistGoal(0) + 1u);
    for (std::uint32_t u = 0; u < n; ++u) {
        const std::uint16_t d = graph.DistGoal(u);
        // A state farther from the goal than the start cannot lie on a shortest solution, so it is
        // left out.
        if (d != StateGraph::Unreached && d <= graph.DistGoal(0)) {
            byDist[d].push_back(u);
        }
    }
    std::vector<double> paths(n, 0.0);
    std::vector<int> waits(n, Infinite);
    std::vector<int> backward(n, Infinite);
    std::vector<int> depth(n, Infinite);
    // The goal is the base case: one way to finish, with no moves left to flag.
    paths[goal] = 1.0;
    waits[goal] = 0;
    backward[goal] = 0;
    depth[goal] = 0;
    // Distances rise, so the values of every successor at d - 1 are final before a state at d
    // reads them. The order of states within one bucket does not matter.
    for (std::size_t d = 1; d < byDist.size(); ++d) {
        for (const std::uint32_t u : byDist[d]) {
            for (const StateGraph::Edge* e = graph.EdgesBegin(u); e != graph.EdgesEnd(u); ++e) {
                if (graph.DistGoal(e->To) + 1u != d) {
                    continue;
                }
                // Counts are summed over edges: successors with 1 and 2 shortest paths give this
                // state 3.
                paths[u] += paths[e->To];
                // The three minima are taken separately, so the fewest waits and the fewest
                // backward moves may belong to different shortest solutions.
                waits[u] = std::min(waits[u], waits[e->To] + ((e->Flags & StateGraph::FlagForcedWait) ? 1 : 0));
                backward[u] = std::min(backward[u], backward[e->To] + ((e->Flags & StateGraph::FlagRaisesH) ? 1 : 0));
                // The tallest landing on a path is a maximum, and the lowest of these is kept: a
                // landing of 3 before a depth of 2 gives 3, another edge landing at 2 before a
                // depth of 2 gives 2, so 2 stays.
                depth[u] = std::min(depth[u], std::max<int>(depth[e->To], e->Height));
            }
        }
    }
    m.Solutions = paths[0];
    m.ForcedWaits = waits[0];
    m.BackwardMoves = backward[0];
    m.DepthNeeded = depth[0];
}

// Replays one solution from the start and adds up its figures. They describe this solution, not
// the minimum over all shortest ones as OptimalPathMeasures gives.
void AlongSolution(const StageRules& rules, const std::vector<Move>& solution, Measures& m) {
    BoardState state = rules.Start();
    m.ForcedWaits = 0;
    m.BackwardMoves = 0;
    m.DepthNeeded = 0;
    for (const Move& move : solution) {
        // Read before Apply, which changes state in place.
        const int before = rules.RopeTermSum(state);
        const MoveOutcome outcome = rules.Apply(state, move);
        m.ForcedWaits += outcome.ForcedWait ? 1 : 0;
        m.BackwardMoves += rules.RopeTermSum(state) > before ? 1 : 0;
        m.DepthNeeded = std::max<int>(m.DepthNeeded, outcome.LandingHeight);
    }
}

}  // namespace

int StageMeasures::ShortestLength(const Stage& stage, const ModelParams& params, std::size_t maxStates,
                                  std::size_t maxExpansions) {
    const StageRules rules(stage, params);
    const AStarSearch::Result r = AStarSearch::Run(rules, maxExpansions);
    (void)maxStates;
    if (r.Outcome == AStarSearch::Status::Found) {
        return static_cast<int>(r.Solution.size());
    }
    // Covers both a finished search without a win and an exhausted budget; the caller cannot tell
    // them apart.
    return -1;
}

Measures StageMeasures::Measure(const Stage& stage, const MeasureOptions& options) {
    Measures m;
    m.Rods = static_cast<int>(stage.Rods.size());
    m.Ropes = static_cast<int>(stage.Ropes.size());
    m.FreeSlots = Readability::FreeSlots(stage);
    m.Crossings = static_cast<int>(Readability::Crossings(stage).size());
    const StageRules rules(stage, options.Params);
    {
        std::vector<Move> first;
        rules.LegalMoves(rules.Start(), first);
        m.FirstMoves = static_cast<int>(first.size());
    }

    const StateGraph graph(rules, options.MaxStates);
    if (graph.Complete()) {
        m.Exhaustive = true;
        m.States = graph.StateCount();
        m.MoveCount = graph.EdgeCount();
        std::size_t unsolved = 0;
        for (std::uint32_t u = 0; u < graph.StateCount(); ++u) {
            const std::uint16_t du = graph.DistGoal(u);
            if (du == StateGraph::Unreached) {
                // An unsolvable start is itself counted here.
                ++m.DeadStates;
            } else {
                m.MaxHMinusD = std::max(m.MaxHMinusD, static_cast<int>(graph.H(u)) - static_cast<int>(du));
            }
            if (u != graph.GoalId()) {
                ++unsolved;
            }
            for (const StateGraph::Edge* e = graph.EdgesBegin(u); e != graph.EdgesEnd(u); ++e) {
                const std::uint16_t dv = graph.DistGoal(e->To);
                // A trap leaves a solvable state for a dead one or loses at least two moves. From
                // a distance of 5, a move to 6 is not counted but a move to 7 is. Moves out of
                // dead states are not counted.
                if (du != StateGraph::Unreached && (dv == StateGraph::Unreached || dv >= du + 2)) {
                    ++m.Traps;
                }
            }
        }
        // The goal is left out of the divisor; a graph holding nothing but the goal gives 0
        // instead of a division by zero.
        m.Branching = unsolved ? static_cast<double>(m.MoveCount) / static_cast<double>(unsolved) : 0.0;
        if (graph.DistGoal(0) == StateGraph::Unreached) {
            m.Status = ModelStatus::ModelUnsolvable;
        } else {
            m.Status = ModelStatus::ModelSolvable;
            m.D = graph.DistGoal(0);
            m.Solution = graph.ShortestSolution();
            for (const StateGraph::Edge* e = graph.EdgesBegin(0); e != graph.EdgesEnd(0); ++e) {
                if (graph.DistGoal(e->To) + 1u == graph.DistGoal(0)) {
                    ++m.FirstOptimal;
                }
            }
            OptimalPathMeasures(graph, m);
        }
    } else {
        const AStarSearch::Result r = AStarSearch::Run(rules, options.MaxExpansions);
        m.AStarExpansions = r.Expansions;
        m.AStarStatesSeen = r.StatesSeen;
        if (r.Outcome == AStarSearch::Status::Found) {
            m.Status = ModelStatus::ModelSolvable;
            m.D = static_cast<int>(r.Solution.size());
            m.Solution = r.Solution;
            AlongSolution(rules, m.Solution, m);
        } else {
            // Only an exhausted search proves there is no win; a search that stopped early proves
            // nothing.
            m.Status =
                r.Outcome == AStarSearch::Status::Exhausted ? ModelStatus::ModelUnsolvable : ModelStatus::Unknown;
        }
    }
    if (m.Status != ModelStatus::ModelSolvable) {
        return m;
    }
    m.Extra = m.D - m.Ropes;
    const GreedyPlayer::Result greedy = GreedyPlayer::Play(rules, options.GreedyRuns, 4 * m.D + 10, options.GreedySeed);
    m.GreedyRuns = greedy.Runs;
    m.GreedyWins = greedy.Wins;
    m.GreedyMeanMoves = greedy.MeanWinMoves;
    if (options.Robustness) {
        m.RobustChecked = true;
        m.Robust = true;
        for (const ModelParams& variant : ModelParams::RobustVariants(options.Params)) {
            ModelParams p = variant;
            // Variants are compared at the caller's reach margin, whatever margin they carry
            // themselves.
            p.ReachMargin = options.Params.ReachMargin;
            const int d = ShortestLength(stage, p, options.MaxStates, options.MaxExpansions);
            m.VariantD.push_back(d);
            // The variant is solved before this test, so VariantD is filled even after robustness
            // is lost. A result of -1 counts as a difference, because m.D is at least 0 here.
            m.Robust = m.Robust && d == m.D;
        }
    }
    const double share = greedy.WinShare();
    // For example, D = 12 with 10 ropes, one forced wait, no backward move and a win share of 0.5
    // scores 12 + 4 + 3 + 0 + 2 = 21.
    m.Score = m.D + 2.0 * m.Extra + 3.0 * std::max(0, m.ForcedWaits) + 3.0 * std::max(0, m.BackwardMoves) +
              4.0 * (1.0 - share);
    return m;
}

}  // namespace LevelTools
