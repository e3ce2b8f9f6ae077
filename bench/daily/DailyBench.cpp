// bench_daily: how long making and proving the daily stage takes, date by date.
//   taskset -c 3 build/default/bench/daily/bench_daily [--from YYYY-MM-DD] [--days N]
// One line per date (seconds, the candidate proven or why none was, the solution's length, the
// longest single piece of the making: what one frame of the preparing screen waits at most),
// then the median and the largest time. A date that falls back counts as a failure; so does a
// faulted rope in its proof (the proof refuses those).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DailyStage.h"
#include "platform/Log.h"
#include "platform/Resources.h"

int main(int argc, char** argv) {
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
