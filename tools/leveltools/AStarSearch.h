#pragma once
// Shortest solution by A* with the admissible rope-term bound of StageRules,
// for stages too large to explore whole. Ties go to the deeper node, then to
// the older one, so a run is the same every time.
#include <cstdint>
#include <vector>

#include "tools/leveltools/StageRules.h"

namespace LevelTools {

class AStarSearch {
public:
    enum class Status {
        Found,      // a shortest solution in the model
        Exhausted,  // every reachable state seen and none is won
        GaveUp,     // the expansion budget ran out
    };

    struct Result {
        Status Outcome = Status::GaveUp;
        std::vector<Move> Solution;
        std::size_t Expansions = 0;
        std::size_t StatesSeen = 0;
    };

    static Result Run(const StageRules& rules, std::size_t maxExpansions);
    // The same from another state of the stage (a game in progress).
    static Result Run(const StageRules& rules, const BoardState& start, std::size_t maxExpansions);
};

}  // namespace LevelTools
