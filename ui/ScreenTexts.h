#pragma once
// The texts the screens write, in one place so every screen and test agrees
// on them. Numbers are plain decimal with a leading minus sign, no grouping.
#include <string>

class ScreenTexts {
public:
    // The level HUD's caption: "LEVEL 7".
    static std::string LevelCaption(int level);
    // The success screen's title: "Level 5" over "Completed".
    static std::string LevelCompleted(int level);
    // The result line of a won level: "Level 12 cleared!".
    static std::string LevelCleared(int level);
    // The success card's tally: "Moves: 4   Best: 3", the best being the
    // fewest moves known to win the level; without one only the moves.
    static std::string MovesAndBest(int moves, int best);
    // The result line of a failed level: "42% completed", the progress times
    // 100 truncated toward zero (0.999 gives 99). A progress that is not a
    // number counts as 0; one beyond the int range is held at its end.
    static std::string PercentCompleted(float progress);
    static int Percent(float progress);
    // "Best score: 120".
    static std::string BestScore(int best);
};
