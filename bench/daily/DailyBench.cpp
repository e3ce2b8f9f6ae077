// bench_daily: how long making and proving the daily stage takes, date by date.
//   taskset -c 3 build/default/bench/daily/bench_daily [--from YYYY-MM-DD] [--days N]
//   build/default/bench/daily/bench_daily --hasty DATA/daily/*.json   (the model's hasty player)
// One line per date (seconds, the candidate proven or why none was, the solution's length, the
// longest single piece of the making: what one frame of the preparing screen waits at most),
// then the median and the largest time. A date that falls back counts as a failure; so does a
// faulted rope in its proof (the proof refuses those).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DailyStage.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "tools/leveltools/StageText.h"

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--hasty") {
        // Stored dailies: the model's hasty player on each plan (the window's runs, three times
        // the stored solution), to set beside the greedy player's win rate through the game.
        Engine::Log::SetEchoToStderr(false);
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const auto root = nlohmann::json::parse(text.str(), nullptr, false);
            const auto stage = root.is_object() ? root.value("stage", nlohmann::json::object()) : nlohmann::json();
            const auto plan = LevelTools::StageText::Parse(stage.is_object() ? stage.value("plan", std::string()) : "");
            if (!plan.Value) {
                std::fprintf(stderr, "bench_daily: %s: no stored daily with a plan\n", argv[i]);
                status = 2;
                continue;
            }
            const int moves = static_cast<int>(stage.value("solution", nlohmann::json::array()).size());
            std::printf("%s  hasty %.1f %%\n", argv[i],
                        100.0 * App::DailyStage::HastyWinRate(*plan.Value, App::DailyStage::Rules(),
                                                              App::DailyStage::HastyBudget * moves,
                                                              App::DailyStage::HastyRuns, 7));
        }
        return status;
    }
    std::string from = "2026-12-01";
    int days = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--from" && i + 1 < argc)
            from = argv[++i];
        else if (a == "--days" && i + 1 < argc)
            days = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: bench_daily [--from YYYY-MM-DD] [--days N]\n");
            return 2;
        }
    }
    std::string why;
    const auto first = App::DailyDate::Parse(from, why);
    if (!first) {
        std::fprintf(stderr, "bench_daily: --from: %s\n", why.c_str());
        return 2;
    }
    Engine::Resources::SetRoot(KW_SHIPPED_RESOURCES);
    Engine::Log::SetEchoToStderr(false);
    std::vector<double> seconds;
    double longestPiece = 0.0;
    int failed = 0;
    for (int d = 0; d < days; ++d) {
        const App::DailyDate date = App::DailyDate::FromDayNumber(first->DayNumber() + d);
        // Made the way the game makes it, a piece a frame, with no store.
        App::DailyMaker maker(date, {});
        double piece = 0.0;
        for (bool done = false; !done;) {
            const auto t = std::chrono::steady_clock::now();
            done = maker.Step();
            piece = std::max(piece, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        }
        longestPiece = std::max(longestPiece, piece);
        const App::DailyStage::Outcome& made = maker.Result();
        seconds.push_back(made.Seconds);
        if (made.Ok()) {
            const auto file = nlohmann::json::parse(made.FileText);
            std::printf("%s  %.3f s  candidate %d, %zu moves, longest piece %.3f s\n", date.Text().c_str(),
                        made.Seconds, maker.Candidate(), file.value("solution", nlohmann::json::array()).size(), piece);
        } else {
            ++failed;
            std::printf("%s  %.3f s  FAILED: %s\n", date.Text().c_str(), made.Seconds, made.Error.c_str());
        }
        std::fflush(stdout);
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    std::printf(
        "dates %zu, proven %zu, failed %d; making and proving: median %.3f s, max %.3f s; longest piece %.3f s\n", n,
        n - failed, failed, median, sorted.back(), longestPiece);
    return failed == 0 ? 0 : 1;
}
