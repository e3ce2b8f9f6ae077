#pragma once
// The hard rules that keep a stage readable from the game's camera. Each
// broken rule is reported by its name with the ropes or rods concerned:
//   crossing-angle         two ropes cross at less than 30 degrees
//   crossing-near-rod      a crossing lies within 0.7 u of a rod
//   crossing-near-crossing two crossings lie within 0.5 u of each other
//   chord-near-rod         a rope passes within 0.45 u of a foreign rod
//   crossing-behind-rod    a crossing hides behind a rod (|dx| < 0.32, 0 < dz < 0.8;
//                          the camera looks toward +z)
//   ropes-leave-together   two ropes leave one rod less than 25 degrees apart
//   doubled-ropes          two ropes join the same two rods
//   false-pair             adjacent ends of different ropes share a colour
//   same-colour-crossing   two ropes of one colour cross
//   pair-at-start          a rope starts with both ends on one rod
//   taut-at-start          a rope starts with span above L - 0.25
//   free-slots             fewer than 2 free slots
//   fold-margin            a step of the solution hangs on an uncertain verdict
#include <string>
#include <vector>

#include "tools/leveltools/BoardState.h"
#include "tools/leveltools/ModelParams.h"
#include "tools/leveltools/Stage.h"

namespace LevelTools {

struct Crossing {
    int RopeA = 0;  // rope indices, RopeA < RopeB
    int RopeB = 0;
    Vec2 Point;
    double Angle = 0.0;  // acute, degrees
};

struct Finding {
    std::string Rule;
    std::string Detail;
};

class Readability {
public:
    // Crossings of the start's chords (ropes sharing a rod do not cross).
    static std::vector<Crossing> Crossings(const Stage& stage);
    static int FreeSlots(const Stage& stage);

    // The rules that need no solution, in the order listed above.
    static std::vector<Finding> Check(const Stage& stage, const ModelParams& params);
    // fold-margin: replays the solution and reports each step that hangs on an
    // uncertain verdict.
    static std::vector<Finding> CheckSolution(const Stage& stage, const ModelParams& params,
                                              const std::vector<Move>& solution);
};

}  // namespace LevelTools
