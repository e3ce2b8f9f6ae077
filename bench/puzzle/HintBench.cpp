// How long a hint takes on the heaviest shipped stage: the search from a state off the
// recorded line (a player's own first move), where the whole A* runs, and on the line, where
// the recorded move is read. Built when the game program's library is part of the build.
#include <benchmark/benchmark.h>

#if KW_BENCH_HAVE_APP

#include <algorithm>
#include <chrono>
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

void HintBench(benchmark::State& state, bool offTheLine) {
    const Heaviest& h = HeaviestStage();
    BenchSession run(h.Level, 60);
    const auto first = FirstHint(state, run);
    if (!first) return;
    if (offTheLine) LeaveTheRecordedLine(run.Session(), *first);
    std::string why;
    int movesLeft = 0;
    for (auto _ : state) {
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
// game stepping on while a worker searches (in the background, as in a person's game).
void HintFrameBench(benchmark::State& state, bool inBackground) {
    const Heaviest& h = HeaviestStage();
    BenchSession run(h.Level, 60);
    const auto first = FirstHint(state, run);
    if (!first) return;
    App::GameSession& session = run.Session();
    LeaveTheRecordedLine(session, *first);
    HintAdvisor& hints = *HintAdvisor::Instance;
    hints.SetInBackground(inBackground);
    using Clock = std::chrono::steady_clock;
    double longest = 0.0, frames = 0.0;
    for (auto _ : state) {
        longest = 0.0;
        frames = 0.0;
        bool pressed = false;
        while (frames < 100000) {
            const auto t0 = Clock::now();
            if (!pressed) {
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

void BM_HintLongestFrame(benchmark::State& state) { HintFrameBench(state, state.range(0) != 0); }
BENCHMARK(BM_HintLongestFrame)->ArgName("inBackground")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HintOffTheRecordedLine(benchmark::State& state) { HintBench(state, true); }
void BM_HintOnTheRecordedLine(benchmark::State& state) { HintBench(state, false); }
BENCHMARK(BM_HintOffTheRecordedLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintOnTheRecordedLine)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
