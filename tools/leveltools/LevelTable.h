#pragma once
// Writes the game's level table from the stages' measured figures.
//
// One row per level, levels 1 to Rows (at least 100): the header
// "stage,<(level - 1) div 10>-<level>" sorts in level order under the game's
// (Difficult, Id) sort, and the data line holds the number of the stage that
// level plays and that stage's figures. The game never reads the data line;
// analytics take the stage from it. Level to stage follows the game: levels 1
// to 50 play stages 1 to 50, later levels stages 11 to 50 in a loop of 40.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace LevelTools {

struct StageFigures {
    int Stage = 0;  // 1-based stage number
    int D = 0;
    int Extra = 0;
    int Ropes = 0;
    int Crossings = 0;
    int Waits = 0;
    int Backward = 0;
    double Greedy = 0.0;  // share of greedy wins, 0 to 1
    double Score = 0.0;
};

class LevelTable {
public:
    static constexpr int StageCount = 50;
    static constexpr int MinRows = 100;

    // Figures file: one stage a line, "stage,d,extra,ropes,crossings,waits,
    // backward,greedy,score"; blank lines and lines starting with '#' skipped.
    struct ReadResult {
        std::map<int, StageFigures> Stages;
        int ErrorLine = 0;
        std::string Error;
    };
    static ReadResult ReadFigures(std::string_view text);

    // 1-based stage number a 1-based level plays.
    static int StageOfLevel(int level);

    // The table text, or nothing with the reason in error.
    static std::optional<std::string> Write(const std::map<int, StageFigures>& stages, int rows, std::string& error);
};

}  // namespace LevelTools
