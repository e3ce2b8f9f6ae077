// How long a hint takes on the heaviest shipped stage: the search from a state off the
// recorded line (a player's own first move), where the whole A* runs, and on the line, where
// the recorded move is read. Built when the game program's library is part of the build.
#include <benchmark/benchmark.h>

#if KW_BENCH_HAVE_APP

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "bench/puzzle/BenchSession.h"
#include "bench/puzzle/PuzzleBenchScene.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/Rod.h"

namespace {

using namespace PuzzleBench;

// Plays the first move a player could make that is not the recorded one (the hinted one).
void LeaveTheRecordedLine(App::GameSession& session, const HintAdvisor::Hint& recorded) {
    const auto& rods = GamePlay::Instance->Stage->Rods;
    bool moved = false;
    for (size_t a = 0; a < rods.size() && !moved; ++a)
        for (size_t b = 0; b < rods.size() && !moved; ++b) {
            if (a == b || !rods[a]->HasHandle() || rods[b]->Full()) continue;
            if (static_cast<int>(a) == recorded.From && static_cast<int>(b) == recorded.To) continue;
            const auto r = App::Autoplay::Play(session, {{static_cast<int>(a), static_cast<int>(b)}});
            moved = !r.Moves.empty() && r.Moves.back().Landed;
        }
}

// The hint at the start of the session's stage; nothing (the benchmark skipped with the reason)
// when the session did not start or no hint is found.
std::optional<HintAdvisor::Hint> FirstHint(benchmark::State& state, BenchSession& run) {
    if (!run.Error().empty()) {
        state.SkipWithError(run.Error().c_str());
        return std::nullopt;
    }
    std::string why;
    auto first = HintAdvisor::Instance ? HintAdvisor::Instance->Find(why) : std::nullopt;
    if (!first) state.SkipWithError(("no hint at the start: " + why).c_str());
    return first;
}

void HintBench(benchmark::State& state, bool offTheLine, int level = 0) {
    const Heaviest& h = level > 0 ? Heaviest{level, "level " + std::to_string(level), 0} : HeaviestStage();
    BenchSession run(h.Level, 60);
    const auto first = FirstHint(state, run);
    if (!first) return;
    if (offTheLine) LeaveTheRecordedLine(run.Session(), *first);
    std::string why;
    int movesLeft = 0;
    for (auto _ : state) {
        HintAdvisor::Instance->ForgetLine();  // each round a search of its own
        auto hint = HintAdvisor::Instance->Find(why);
        if (!hint) {
            state.SkipWithError(("no hint: " + why).c_str());
            break;
        }
        movesLeft = hint->MovesLeft;
    }
    state.counters["movesLeft"] = movesLeft;
    state.SetLabel(h.Stage);
}

// The longest frame from the press of the Hint button off the recorded line until the hint shows:
// the press and the search inside one frame (synchronous), or the press taking its copy and the
// game stepping on while a worker searches, or while each frame gives the search its share of
// time (in the background, as in a person's game in the window and in the browser).
enum class HintWay { Synchronous, Worker, Slices };

void HintFrameBench(benchmark::State& state, HintWay way) {
    const Heaviest& h = HeaviestStage();
    BenchSession run(h.Level, 60);
    const auto first = FirstHint(state, run);
    if (!first) return;
    App::GameSession& session = run.Session();
    LeaveTheRecordedLine(session, *first);
    HintAdvisor& hints = *HintAdvisor::Instance;
    hints.SetInBackground(way != HintWay::Synchronous);
    hints.SetSliced(way == HintWay::Slices ? std::optional(HintAdvisor::SliceBudget{}) : std::nullopt);
    using Clock = std::chrono::steady_clock;
    double longest = 0.0, frames = 0.0;
    for (auto _ : state) {
        longest = 0.0;
        frames = 0.0;
        bool pressed = false;
        while (frames < 100000) {
            const auto t0 = Clock::now();
            if (!pressed) {
                hints.ForgetLine();
                const std::string miss = hints.RequestHint();
                if (!miss.empty()) {
                    state.SkipWithError(("no hint: " + miss).c_str());
                    return;
                }
                pressed = true;
            }
            session.Step();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++frames;
            if (!hints.Working()) break;
        }
        if (!hints.Shown()) {
            state.SkipWithError(("no hint shown: " + hints.LastMiss()).c_str());
            return;
        }
        // Let the arrow go so the next press starts from the same stage.
        session.RunFrames(static_cast<int>(HintAdvisor::ShowSeconds * 60) + 2);
    }
    state.counters["longestFrameMs"] = longest;
    state.counters["frames"] = frames;
    state.SetLabel(h.Stage);
}

void BM_HintLongestFrame(benchmark::State& state) { HintFrameBench(state, static_cast<HintWay>(state.range(0))); }
// way: 0 synchronous, 1 on a worker, 2 in slices (the browser's way, SliceBudget's default share).
BENCHMARK(BM_HintLongestFrame)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HintOffTheRecordedLine(benchmark::State& state) { HintBench(state, true); }
void BM_HintOnTheRecordedLine(benchmark::State& state) { HintBench(state, false); }
BENCHMARK(BM_HintOffTheRecordedLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintOnTheRecordedLine)->Unit(benchmark::kMillisecond);

// The levels whose hint off the line (after the same first move as above) took longest when
// measured over all fifty: where a frame would freeze longest if the search ran inside one.
void BM_HintOffTheLineLevel(benchmark::State& state) { HintBench(state, true, static_cast<int>(state.range(0))); }
BENCHMARK(BM_HintOffTheLineLevel)
    ->ArgName("level")
    ->Arg(19)
    ->Arg(26)
    ->Arg(28)
    ->Arg(31)
    ->Arg(42)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

#endif
