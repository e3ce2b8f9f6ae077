// bench_daily: how long making and proving the daily stage takes, date by date.
//   taskset -c 3 build/default/bench/daily/bench_daily [--from YYYY-MM-DD] [--days N]
// One line per date (seconds, the candidate proven or why none was, the solution's length), then
// the median and the largest time. A date that falls back counts as a failure; so does a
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
    int failed = 0;
    for (int d = 0; d < days; ++d) {
        const App::DailyDate date = App::DailyDate::FromDayNumber(first->DayNumber() + d);
        const App::DailyStage::Made made = App::DailyStage::Make(date);
        seconds.push_back(made.Seconds);
        if (made.File) {
            std::printf("%s  %.3f s  candidate %d, %zu moves\n", date.Text().c_str(), made.Seconds, made.Candidate,
                        made.File->value("solution", nlohmann::json::array()).size());
        } else {
            ++failed;
            std::printf("%s  %.3f s  FAILED\n", date.Text().c_str(), made.Seconds);
        }
        for (const auto& p : made.Problems) std::printf("    %s\n", p.c_str());
        std::fflush(stdout);
    }
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    std::printf("dates %zu, proven %zu, failed %d; making and proving: median %.3f s, max %.3f s\n", n, n - failed,
                failed, median, sorted.back());
    return failed == 0 ? 0 : 1;
}
