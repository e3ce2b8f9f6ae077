#include "ui/ScreenTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::string ScreenTexts::LevelCaption(int level) { return "LEVEL " + std::to_string(level); }

std::string ScreenTexts::LevelCompleted(int level) { return "Level " + std::to_string(level) + "\nCompleted"; }

std::string ScreenTexts::LevelCleared(int level) { return "Level " + std::to_string(level) + " cleared!"; }

std::string ScreenTexts::MovesAndBest(int moves, int best) {
    std::string s = "Moves: " + std::to_string(std::max(0, moves));
    if (best > 0) s += "   Best: " + std::to_string(best);
    return s;
}

int ScreenTexts::Percent(float progress) {
    const float scaled = progress * 100.0f;
    // A cast of NaN or of a value outside int is undefined; a broken progress
    // must not take the result screen down with it.
    if (std::isnan(scaled)) return 0;
    if (scaled >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (scaled <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(scaled);  // truncates toward zero
}

std::string ScreenTexts::PercentCompleted(float progress) { return std::to_string(Percent(progress)) + "% completed"; }

std::string ScreenTexts::BestScore(int best) { return "Best score: " + std::to_string(best); }
