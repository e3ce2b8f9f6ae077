// knotwork-leveltable: reads the measured figures of stages 1 to 50 and
// writes the level table text the game loads ("Table/level"), one row per
// level in level order.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/leveltools/CliArgs.h"
#include "tools/leveltools/LevelTable.h"

using namespace LevelTools;

namespace {

// Returning the exit code lets every failing path in main end with one return statement. The text
// goes to stderr, so a table sent to standard output is never mixed with messages.
int Bad(const std::string& message) {
    std::fprintf(stderr, "knotwork-leveltable: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string outPath;
    int rows = LevelTable::MinRows;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fprintf(
                stderr,
                "usage: knotwork-leveltable FIGURES_FILE [--rows N] [--out FILE]\n"
                "  FIGURES_FILE   one stage a line: stage,d,extra,ropes,crossings,waits,backward,greedy,score\n"
                "  --rows N       rows to write, at least 100 (default 100)\n"
                "  --out FILE     write the table to FILE instead of standard output\n");
            return 0;
        } else if (arg == "--rows") {
            // The index moves on only when a value follows. A missing value and a malformed one,
            // such as "100x", both give an empty optional and share the message below.
            const auto n = i + 1 < argc ? CliArgs::Unsigned(argv[++i]) : std::nullopt;
            // The range is tested on the 64-bit value, before the cast to int, so a huge number
            // cannot wrap into an acceptable one.
            if (!n || *n < static_cast<unsigned>(LevelTable::MinRows) || *n > 100000) {
                return Bad("--rows takes 100 to 100000");
            }
            rows = static_cast<int>(*n);
        } else if (arg == "--out") {
            if (i + 1 >= argc) {
                return Bad("--out takes a file name");
            }
            outPath = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Bad("unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return Bad("one figures file at a time");
        }
    }
    // An empty argument is stored as an empty name, so it ends here just like no argument.
    if (input.empty()) {
        return Bad("usage: knotwork-leveltable FIGURES_FILE [--rows N] [--out FILE]");
    }
    const auto text = CliArgs::ReadFile(input);
    if (!text) {
        return Bad(input + ": cannot be read");
    }
    const LevelTable::ReadResult figures = LevelTable::ReadFigures(*text);
    if (!figures.Error.empty()) {
        // Joins file, line and reason as "file:12: reason", while errors from Write below carry no
        // line.
        return Bad(input + ":" + std::to_string(figures.ErrorLine) + ": " + figures.Error);
    }
    std::string error;
    const auto table = LevelTable::Write(figures.Stages, rows, error);
    if (!table) {
        return Bad(input + ": " + error);
    }
    if (outPath.empty()) {
        std::fputs(table->c_str(), stdout);
        return 0;
    }
    // Opening empties an existing file, so it waits until the table is built; bad figures leave an
    // earlier table intact. Binary mode keeps line endings as built.
    std::ofstream out(outPath, std::ios::binary);
    out << *table;
    if (!out) {
        return Bad(outPath + ": cannot be written");
    }
    return 0;
}
