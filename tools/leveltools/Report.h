#pragma once
// Text and JSON forms of a stage and of its measures, for the command-line
// tools. The status line says model-solvable, model-unsolvable or unknown:
// the model proposes, and only a replay through the game may call a stage
// winnable.
#include <string>

#include "tools/leveltools/StageMeasures.h"

namespace LevelTools {

class Report {
public:
    static std::string SolutionText(const std::vector<Move>& solution);
    static std::string MeasuresText(const Stage& stage, const Measures& m);
    static std::string StageJson(const Stage& stage);
    static std::string MeasuresJson(const Stage& stage, const Measures& m);
    static std::string JsonString(const std::string& text);
    // "stage,d,extra,ropes,crossings,waits,backward,greedy,score", the line
    // knotwork-leveltable reads.
    static std::string FiguresLine(int stageNumber, const Measures& m);
};

}  // namespace LevelTools
