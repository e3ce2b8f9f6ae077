// How long a hint takes on the heaviest shipped stage: the search from a state off the
// recorded line (a player's own first move), where the whole A* runs, and on the line, where
// the recorded move is read. Built when the game program's library is part of the build.
#include <benchmark/benchmark.h>

#if KW_BENCH_HAVE_APP

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/Autoplay.h"
#include "app/Bootstrap.h"
#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "bench/puzzle/PuzzleBenchScene.h"
#include "puzzle/HintAdvisor.h"
#include "puzzle/Rod.h"

namespace {

using namespace PuzzleBench;

void HintBench(benchmark::State& state, bool offTheLine) {
    const Heaviest& h = HeaviestStage();
    const auto dir = std::filesystem::temp_directory_path() / ("knotwork-hint-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    App::Options opts;
    opts.Headless = true;
    opts.ResourcesDir = ResourcesRoot();
    opts.DataDir = dir.string();
    opts.Level = h.Level;
    opts.Seed = 1;
    auto boot = App::Bootstrap(opts, "bench_puzzle");
    if (!boot.Ok()) {
        state.SkipWithError(boot.Error.c_str());
        return;
    }
    {
        App::GameSession session(opts, boot.Where);
        if (auto err = session.Start()) {
            state.SkipWithError(err->Message.c_str());
            return;
        }
        session.RunFrames(60);
        std::string why;
        auto first = HintAdvisor::Instance ? HintAdvisor::Instance->Find(why) : std::nullopt;
        if (!first) {
            state.SkipWithError(("no hint at the start: " + why).c_str());
            return;
        }
        if (offTheLine) {
            // The first move a player could make that is not the recorded one.
            const auto& rods = GamePlay::Instance->Stage->Rods;
            bool moved = false;
            for (size_t a = 0; a < rods.size() && !moved; ++a)
                for (size_t b = 0; b < rods.size() && !moved; ++b) {
                    if (a == b || !rods[a]->HasHandle() || rods[b]->Full()) continue;
                    if (static_cast<int>(a) == first->From && static_cast<int>(b) == first->To) continue;
                    const auto r = App::Autoplay::Play(session, {{static_cast<int>(a), static_cast<int>(b)}});
                    moved = !r.Moves.empty() && r.Moves.back().Landed;
                }
        }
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
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_HintOffTheRecordedLine(benchmark::State& state) { HintBench(state, true); }
void BM_HintOnTheRecordedLine(benchmark::State& state) { HintBench(state, false); }
BENCHMARK(BM_HintOffTheRecordedLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintOnTheRecordedLine)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
