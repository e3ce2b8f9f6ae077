#pragma once
// When two stages are the same puzzle. The player sees rods, ropes and stacks; colour plays no
// part in the rules, and a board turned, mirrored or moved is the same board. So two stages are
// the same puzzle when a rigid motion of the plane (with or without a mirror) carries the rods
// of one onto the rods of the other, and with them every stack onto a stack holding the same
// ropes in the same order - and at most one rope differs in length.
#include <string>

#include "tools/leveltools/Stage.h"

namespace LevelTools {

class StageIdentity {
public:
    static constexpr double PositionTolerance = 0.05;  // u, rods that count as the same place
    static constexpr double LengthTolerance = 0.01;    // u, ropes that count as the same length

    // True when a and b are the same puzzle up to symmetry or one rope's length; `why` (may be
    // null) then says which motion and how many lengths differ.
    static bool SamePuzzle(const Stage& a, const Stage& b, std::string* why = nullptr);
};

}  // namespace LevelTools
