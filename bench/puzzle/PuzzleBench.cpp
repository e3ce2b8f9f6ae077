// The cost of the puzzle on the headless core: a frame of play on the heaviest shipped stage
// (controller, handle motion, rods, ropes, contact tracking and the rope solver's fixed step),
// and the cost of building a stage.
//
// The scene is the game's puzzle part as the game scene assembles it: camera, rope solver with
// the game's settings, contact tracker, stage root and controller, on the shipped resources.
// The heaviest stage is the one with the most rope particles. During the play frames one end
// is lifted and then dragged in a small circle above its own rod, so the drag step, the
// solver's pins and the contacts between ropes all do their work every frame; when a stretched
// rope drops the drag, the end flies home and is lifted again, as a player would.
//
// Run on one core:  taskset -c 2 build/qa/bench/puzzle/bench_puzzle
// Another stage set: KW_BENCH_RESOURCES=/path/to/resources taskset -c 2 .../bench_puzzle
#include <benchmark/benchmark.h>

#include "bench/puzzle/PuzzleBenchScene.h"

namespace {

using namespace PuzzleBench;

void SetLabel(benchmark::State& state, const Heaviest& h) { state.SetLabel(h.Stage); }

// A frame of play: an end lifted and dragged, its rope among others.
void BM_PlayFrame(benchmark::State& state) {
    const Heaviest& h = HeaviestStage();
    static const int rod = PlayRod(h.Level);
    BenchScene s(h.Level);
    for (int i = 0; i < 60; ++i) s.W.Step(kFrame);  // ropes settle onto each other
    if (rod < 0) {
        state.SkipWithError("no liftable end on the stage");
        return;
    }
    Player player(s, rod);
    s.Contacts = 0;
    const uint64_t steps0 = s.Solver->StepCount();
    int64_t dragged = 0;
    for (auto _ : state) dragged += player.Frame();
    const double steps = static_cast<double>(s.Solver->StepCount() - steps0);
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["particles"] = s.Particles();
    state.counters["contacts/step"] = steps > 0 ? static_cast<double>(s.Contacts) / steps : 0.0;
    state.counters["steps/frame"] = steps / frames;
    state.counters["dragged"] = static_cast<double>(dragged) / frames;  // share of frames with the end in hand
    state.counters["rod"] = rod;
    SetLabel(state, h);
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A frame of the same stage once everything rests (the solver's sleep at work).
void BM_RestingFrame(benchmark::State& state) {
    const Heaviest& h = HeaviestStage();
    BenchScene s(h.Level);
    for (int i = 0; i < 240; ++i) s.W.Step(kFrame);
    for (auto _ : state) s.W.Step(kFrame);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    SetLabel(state, h);
}
BENCHMARK(BM_RestingFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A level reset (ResetGame: the old stage switched off, the template copied, the theme kept)
// plus the frame in which the old stage is destroyed and the new one starts.
void BM_ResetGameAndItsFrame(benchmark::State& state) {
    const Heaviest& h = HeaviestStage();
    BenchScene s(h.Level);
    for (auto _ : state) {
        s.Game->ResetGame(false);
        s.W.Step(kFrame);
    }
    SetLabel(state, h);
}
BENCHMARK(BM_ResetGameAndItsFrame)->Unit(benchmark::kMicrosecond);

// The stage template alone: ResetGame without the frame after it (the destruction of the
// previous copy is left out of the timing).
void BM_ResetGameOnly(benchmark::State& state) {
    const Heaviest& h = HeaviestStage();
    BenchScene s(h.Level);
    for (auto _ : state) {
        s.Game->ResetGame(false);
        state.PauseTiming();
        s.W.Step(kFrame);
        state.ResumeTiming();
    }
    SetLabel(state, h);
}
BENCHMARK(BM_ResetGameOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
