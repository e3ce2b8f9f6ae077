#pragma once
// The knotwork command line. Tests, tools and people rely on it, so options
// only ever grow:
//   knotwork [--headless] [--data-dir DIR] [--resources DIR] [--level N]
//            [--seed N] [--screen WxH] [--platform android|desktop]
//            [--remote KEY=VALUE]... [--script FILE|-] [--trace FILE|-]
//            [--screenshot FILE] [--frames N] [--autoplay] [--daily YYYY-MM-DD]
//            [--help] [--version]
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace App {

struct Options {
    bool Headless = false;
    std::optional<std::string> DataDir;
    std::optional<std::string> ResourcesDir;
    std::optional<int> Level;      // overrides the stored level for this run
    std::optional<uint32_t> Seed;  // fixes every random draw of the run
    int ScreenWidth = 1080;
    int ScreenHeight = 1920;
    std::string Platform = "desktop";
    std::vector<std::pair<std::string, std::string>> Remote;
    std::optional<std::string> Script;  // "-" is stdin
    std::optional<std::string> Trace;   // "-" is stdout
    std::optional<std::string> Screenshot;
    std::optional<int> Frames;
    bool Autoplay = false;
    std::optional<std::string> Daily;  // --daily YYYY-MM-DD: plays that date's daily stage
    // Not from the command line: the daily stage file to play, when it is ready (the proof games,
    // and a session that has prepared it); empty: the session prepares the stage of Daily.
    std::string DailyStageFile;
    bool Help = false;
    bool Version = false;
};

struct ParseResult {
    Options Opts;
    std::string Error;  // empty when the line was understood
    bool Ok() const { return Error.empty(); }
};

// Parses argv[1..]. Both "--opt value" and "--opt=value" are accepted.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string Usage();

// Exit statuses the program uses.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

}  // namespace App
