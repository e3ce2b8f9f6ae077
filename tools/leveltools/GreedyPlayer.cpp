/*
 * Plays a stage repeatedly from its start, trying each candidate move on a copy of the board and
 * applying one that scores lowest. A run ends when the board is solved, no move is legal or the
 * move limit is reached. The random numbers are seeded once and run on from one run to the next,
 * so a run's picks depend on the runs before it.
 */
#include "tools/leveltools/GreedyPlayer.h"

#include <vector>

#include "tools/leveltools/Rng.h"

namespace LevelTools {

GreedyPlayer::Result GreedyPlayer::Play(const StageRules& rules, int runs, int maxMoves, std::uint64_t seed) {
    Result result;
    result.Runs = runs;
    Rng rng(seed);
    std::vector<Move> moves;
    std::vector<Move> best;
    long long winMoves = 0;
    for (int run = 0; run < runs; ++run) {
        BoardState state = rules.Start();
        // Equal ends fail the From != To test below, so a run's first move is never taken for an
        // undo.
        Move last{0xFF, 0xFF};
        for (int step = 0; step < maxMoves && !state.Solved(); ++step) {
            rules.LegalMoves(state, moves);
            if (moves.empty()) {
                break;
            }
            best.clear();
            int bestH = 1 << 30;
            for (const Move& m : moves) {
                const bool undo = m.From == last.To && m.To == last.From && m.From != m.To;
                if (undo && moves.size() > 1) {
                    continue;
                }
                BoardState next = state;
                rules.Apply(next, m);
                const int h = rules.Heuristic(next);
                if (h < bestH) {
                    bestH = h;
                    best.clear();
                }
                if (h == bestH) {
                    best.push_back(m);
                }
            }
            // A sole legal move is kept even if it undoes the last, which leaves something here to
            // pick.
            const Move pick = best[rng.Below(static_cast<std::uint32_t>(best.size()))];
            rules.Apply(state, pick);
            last = pick;
            if (state.Solved()) {
                ++result.Wins;
                winMoves += step + 1;
            }
        }
    }
    if (result.Wins > 0) {
        result.MeanWinMoves = static_cast<double>(winMoves) / result.Wins;
    }
    return result;
}

}  // namespace LevelTools
