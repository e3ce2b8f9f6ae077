#pragma once
// A simulated hasty player: always plays a move whose result has the lowest
// bound on the moves left, breaking ties at random, never undoing its last
// move while it has another, and never looking back. Its win rate over many
// runs tells how far a stage gives itself away.
#include <cstdint>

#include "tools/leveltools/StageRules.h"

namespace LevelTools {

class GreedyPlayer {
public:
    struct Result {
        int Runs = 0;
        int Wins = 0;
        double MeanWinMoves = 0.0;  // over the won runs
        double WinShare() const { return Runs ? static_cast<double>(Wins) / Runs : 0.0; }
    };

    // Each run may take at most maxMoves moves.
    static Result Play(const StageRules& rules, int runs, int maxMoves, std::uint64_t seed);
};

}  // namespace LevelTools
