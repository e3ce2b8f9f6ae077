#pragma once
// One position of the abstract game: the stacks, the fold source of every
// rope lying with both ends on one rod, and which rods hold a waiting pair.
// Matched ropes are the ones missing from the stacks.
#include <array>
#include <cstdint>
#include <string>

#include "tools/leveltools/Stage.h"

namespace LevelTools {

struct BoardState {
    static constexpr std::uint8_t NoRod = 15;

    std::array<std::uint8_t, Stage::MaxRods> Count{};                              // handles on each rod
    std::array<std::array<std::uint8_t, Stage::MaxStack>, Stage::MaxRods> Slot{};  // rope index + 1, 0 empty
    std::array<std::uint8_t, Stage::MaxRopes> Fold{};                              // fold source rod or NoRod
    std::uint16_t Waiting = 0;                                                     // bit per rod

    BoardState() { Fold.fill(NoRod); }

    bool IsWaiting(int rod) const { return (Waiting >> rod) & 1u; }
    int Top(int rod) const { return Count[rod] ? Slot[rod][Count[rod] - 1] - 1 : -1; }
    bool Solved() const;
    // Rods of the two ends of a rope; -1 when the rope is matched.
    void Ends(int rope, int& rod0, int& rod1) const;
};

// A move lifts the top handle of rod From and lands it on rod To (To == From
// is a re-seat of a pair).
struct Move {
    std::uint8_t From = 0;
    std::uint8_t To = 0;
    bool operator==(const Move&) const = default;
};

std::string MoveText(Move move);

// A state packed into 192 bits: 27 slots of 4 bits, 13 fold sources of 4
// bits, 9 waiting bits.
struct StateKey {
    std::array<std::uint64_t, 3> W{};
    bool operator==(const StateKey&) const = default;
    bool operator<(const StateKey& o) const { return W < o.W; }
    std::uint64_t Hash() const;
};

}  // namespace LevelTools
