#pragma once
// Why the level table could not be read: the file, the line (1-based, 0 when
// the fault is not on one line) and what is wrong. The game cannot start
// without its level table; the app exits with ExitStatus after printing
// Describe().
#include <string>

struct LevelTableError {
    static constexpr int ExitStatus = 2;

    std::string File;
    int Line = 0;
    std::string What;

    // "resources/Table/level:12: <what>" (without ":line" when Line is 0).
    std::string Describe() const {
        return "level table " + File + (Line > 0 ? ":" + std::to_string(Line) : std::string()) + ": " + What;
    }
};
