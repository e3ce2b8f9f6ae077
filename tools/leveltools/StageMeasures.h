#pragma once
// The difficulty measures of a stage in the model. Small stages are explored
// whole and get every measure; larger ones get an A* solution, the greedy
// player's win rate and the measures read along that one solution.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/leveltools/BoardState.h"
#include "tools/leveltools/ModelParams.h"
#include "tools/leveltools/Stage.h"

namespace LevelTools {

// What the model says about a stage. None of these claims the stage can be
// won in the game: only a replay through the game can.
enum class ModelStatus {
    ModelSolvable,    // the model has a solution
    ModelUnsolvable,  // the model explored every state and found no win
    Unknown,          // the search budget ran out
};

const char* ModelStatusName(ModelStatus status);

struct MeasureOptions {
    ModelParams Params;
    std::size_t MaxStates = 5'000'000;      // exhaustive search up to this many states
    std::size_t MaxExpansions = 3'000'000;  // A* budget beyond it
    int GreedyRuns = 200;
    std::uint64_t GreedySeed = 1;
    bool Robustness = true;  // solve every model variant too
};

struct Measures {
    ModelStatus Status = ModelStatus::Unknown;
    int Rods = 0;
    int Ropes = 0;
    int FreeSlots = 0;
    int Crossings = 0;

    int D = -1;      // shortest solution length
    int Extra = -1;  // D minus ropes
    std::vector<Move> Solution;

    bool Exhaustive = false;     // the fields below marked (x) need it
    std::size_t States = 0;      // (x) reachable states, canonical
    std::size_t MoveCount = 0;   // (x) moves between them
    std::size_t DeadStates = 0;  // (x) reachable states with no win
    double Solutions = 0.0;      // (x) number of shortest solutions
    int FirstMoves = 0;
    int FirstOptimal = 0;    // (x) first moves on a shortest solution
    double Branching = 0.0;  // (x) mean legal moves per unsolved state
    int ForcedWaits = -1;    // fewest pairs made still crossed, over optimal solutions
    int BackwardMoves = -1;  // fewest moves raising the bound, over optimal solutions
    int DepthNeeded = -1;    // lowest tallest stack built, over optimal solutions
    std::size_t Traps = 0;   // (x) moves raising D by 2 or more
    int MaxHMinusD = 0;      // (x) above 0 would mean the bound is not admissible

    std::size_t AStarExpansions = 0;  // when A* was used
    std::size_t AStarStatesSeen = 0;

    int GreedyRuns = 0;
    int GreedyWins = 0;
    double GreedyMeanMoves = 0.0;

    bool RobustChecked = false;
    bool Robust = false;
    std::vector<int> VariantD;  // per ModelParams::RobustVariants(), -1 unsolved or unknown

    // D + 2 extra + 3 waits + 3 backward + 4 (1 - greedy share): a stand-in
    // for human difficulty until playtest times exist.
    double Score = 0.0;
};

class StageMeasures {
public:
    static Measures Measure(const Stage& stage, const MeasureOptions& options);
    // Shortest solution length alone (exhaustive when small, else A*); -1 when
    // the model finds none or gives up.
    static int ShortestLength(const Stage& stage, const ModelParams& params, std::size_t maxStates,
                              std::size_t maxExpansions);
};

}  // namespace LevelTools
