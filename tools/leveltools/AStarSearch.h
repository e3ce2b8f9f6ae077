#pragma once
// Shortest solution by A* with the admissible rope-term bound of StageRules,
// for stages too large to explore whole. Ties go to the deeper node, then to
// the older one, so a run is the same every time.
#include <cstdint>
#include <memory>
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

    // The same search run a slice at a time, for a caller that must get on with other work in
    // between (a game drawing its frames): it expands the same states in the same order as Run,
    // so its result is Run's however it is sliced. The rules must outlive it and stay unchanged
    // while it runs.
    class Stepper {
    public:
        Stepper(const StageRules& rules, const BoardState& start, std::size_t maxExpansions);
        ~Stepper();
        Stepper(const Stepper&) = delete;
        Stepper& operator=(const Stepper&) = delete;

        // Expands up to `expansions` more states; true once the search is over.
        bool Step(std::size_t expansions);
        bool Done() const { return m_done; }
        // The outcome once Done (the expansions so far before).
        const Result& Outcome() const { return m_result; }

    private:
        struct Open;
        const StageRules& m_rules;
        std::size_t m_maxExpansions;
        std::unique_ptr<Open> m_open;
        Result m_result;
        bool m_done = false;
    };
};

}  // namespace LevelTools
