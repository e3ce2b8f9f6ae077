#pragma once
// Seeded stage generator. Forward random with rejection: deal the ropes onto
// rod pairs of short enough span whose chord grazes no rod, shuffle each
// stack, 3-colour the ropes by backtracking so that crossing ropes and stack
// neighbours differ, and keep the stage only if it is readable, inside the
// crossing band and solved by the model. An optional hill-climb then mutates
// the stage (reorder a stack, swap two handles, move a rope end), keeping a
// candidate that stays readable, in the band, solved and robust, and whose
// score does not fall.
//
// The stage name is its recipe (g1-<layout>-r<ropes>-s<seed>) and seeds the
// generator's own random numbers, so one recipe gives one stage, byte for
// byte, on every machine.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tools/leveltools/ModelParams.h"
#include "tools/leveltools/Stage.h"
#include "tools/leveltools/StageMeasures.h"

namespace LevelTools {

struct GeneratorOptions {
    // gCxR: grid of C columns and R rows (2.2 x 2.6 u pitch); stCxR: odd rows shifted half a pitch;
    // uCxR: uneven gaps; dmCxR: a grid turned 45 degrees (rods on diagonals); ringN: N rods on a
    // circle; ringcN: the same with one in the middle; triN: rows of 1, 2, 3 (6) or 2, 3, 4 (9);
    // zigN: a zigzag; arcN: an arc; plus5: a cross. See LayoutRods.
    std::string Layout = "g3x2";
    int Ropes = 4;
    std::uint64_t Seed = 1;
    double MaxSpan = 5.2;
    int MaxStack = 3;
    int MinCrossings = 0;
    int MaxCrossings = 99;
    double CrossBias = 0.0;  // chance that a rope is dealt onto a pair crossing one dealt before
    int MinBlocking = 0;     // crossings that hold a match whichever end pairs (BlockingCrossings)
    // Rope lengths. Slack 0 keeps the fixed rule (QuantisedLength). Otherwise the stage draws its
    // own slack factor from [SlackMin, SlackMax] and each rope a few per cent either side of it,
    // lengths rounded to 0.05 u and at least 0.3 u longer than the span.
    double SlackMin = 0.0;
    double SlackMax = 0.0;
    int MaxAttempts = 5000;
    int ClimbSteps = 0;
    bool ClimbNeedsRobust = true;
    std::size_t MaxStates = 300'000;      // solver budget per candidate (whole exploration)
    std::size_t MaxExpansions = 300'000;  // A* budget per candidate beyond that
    ModelParams Params;
};

struct GeneratorResult {
    std::optional<Stage> Value;
    std::string Error;  // when no stage was found
    int Attempts = 0;
    std::map<std::string, int> Rejections;  // by reason, over the attempts
    int ClimbAccepted = 0;
    Measures Figures;  // of the returned stage
};

class Generator {
public:
    static constexpr const char* Version = "g1";

    static std::string RecipeName(const GeneratorOptions& options);
    // Rod positions of a layout name, or an error text.
    static bool LayoutRods(const std::string& layout, std::vector<Vec2>& rods, std::string& error);
    static double QuantisedLength(double span);
    // Crossings of the start between ropes a and b where a, paired on either of its rods with
    // the others as they start, still touches b (or b likewise touches a): b must move before a
    // can go, or the other way round.
    static int BlockingCrossings(const Stage& stage, const ModelParams& params);

    static GeneratorResult Generate(const GeneratorOptions& options);
};

}  // namespace LevelTools
