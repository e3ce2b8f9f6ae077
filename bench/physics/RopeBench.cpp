// Rope solver benchmark: the crossing scene (8 ropes x 64 particles) at rest and with a dragged
// end, in our solver and in Bullet's soft-body ropes side by side, plus the game-sized scene.
// Time per step is measured around Step() only; the figures (stretch, fused and reversed
// crossings) are taken after every step outside the timed region.
//
//   build/default/bench/physics/physics_bench --benchmark_counters_tabular=true

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "SceneMetrics.h"
#include "platform/physics/ReferenceScenes.h"
#ifdef KW_HAVE_BULLET
#include "BulletRopes.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 600;

KwBench::Snapshot OurSnapshot(const RopeSim::Solver& s, const RopeSim::ReferenceScene& scene)
{
    KwBench::Snapshot snap;
    for (const RopeSim::SceneRope& r : scene.Ropes) {
        std::vector<glm::vec3> p;
        const int first = s.FirstParticle(r.Actor);
        for (int k = 0; k < r.Count; ++k) p.push_back(s.Position(first + k));
        snap.push_back(std::move(p));
    }
    return snap;
}

void Report(benchmark::State& state, std::vector<double>& times, const KwBench::SceneMetrics& m, bool metrics)
{
    std::sort(times.begin(), times.end());
    double total = 0.0;
    for (double t : times) total += t;
    state.counters["us_step"] = total / double(times.size()) * 1e6;
    state.counters["p50_us"] = times[times.size() / 2] * 1e6;
    state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
    if (!metrics) return;
    state.counters["stretch%"] = m.MaxStretch() * 100.0;
    state.counters["stretch%>1s"] = m.MaxStretchAfterSettling() * 100.0;
    state.counters["short%>1s"] = m.MaxShorteningAfterSettling() * 100.0;
    state.counters["overlap/r"] = m.DeepestOverlap();
    state.counters["fused"] = m.FusedPairs();
    state.counters["reversed"] = m.ReversedPairs();
    state.counters["crossings"] = m.CrossingPairs();
}

void OursCrossing(benchmark::State& state, bool drag, bool game, bool metrics)
{
    const bool shortBelow = state.range(0) != 0;
    for (auto _ : state) {
        RopeSim::Solver solver(RopeSim::ReferenceSettings());
        const RopeSim::ReferenceScene scene =
            game ? RopeSim::BuildGameScene(solver) : RopeSim::BuildCrossingScene(solver, shortBelow);
        if (!scene.Error.empty()) {
            state.SkipWithError(scene.Error.c_str());
            return;
        }
        std::vector<float> rest, radius;
        for (const RopeSim::SceneRope& r : scene.Ropes) {
            rest.push_back(r.Rest / float(r.Count - 1));
            radius.push_back(r.Radius);
        }
        KwBench::SceneMetrics m(OurSnapshot(solver, scene), rest, radius);
        std::vector<double> times;
        times.reserve(kSteps);
        for (int step = 1; step <= kSteps; ++step) {
            if (drag) solver.SetPinTarget(scene.Ropes[0].PinB, RopeSim::DragTarget(scene.Ropes[0], step, scene.Drag));
            const auto t0 = Clock::now();
            solver.Step();
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            if (metrics) m.Observe(OurSnapshot(solver, scene), step);
        }
        if (metrics) m.Finish(OurSnapshot(solver, scene));
        double total = 0.0;
        for (double t : times) total += t;
        state.SetIterationTime(total);
        Report(state, times, m, metrics);
        state.counters["substeps"] = solver.Substeps();
        state.counters["builds/step"] = double(solver.PairBuildCount()) / kSteps;
    }
}

void BM_Ours_Crossing(benchmark::State& s) { OursCrossing(s, false, false, true); }
void BM_Ours_CrossingDrag(benchmark::State& s) { OursCrossing(s, true, false, true); }
void BM_Ours_GameScene(benchmark::State& s) { OursCrossing(s, false, true, true); }
void BM_Ours_GameSceneDrag(benchmark::State& s) { OursCrossing(s, true, true, true); }
// Arg: 0 = long ropes below (the default scene), 1 = short ropes below.
BENCHMARK(BM_Ours_Crossing)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_CrossingDrag)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_GameScene)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ours_GameSceneDrag)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KW_HAVE_BULLET
void BulletCrossing(benchmark::State& state, bool drag)
{
    const int iterations = int(state.range(0));
    const bool shortBelow = state.range(1) != 0;
    for (auto _ : state) {
        KwBench::BulletRopes world(iterations, drag, shortBelow);
        KwBench::SceneMetrics m(world.Positions(), world.NominalRest(), world.Radii());
        std::vector<double> times;
        times.reserve(kSteps);
        for (int step = 1; step <= kSteps; ++step) {
            const auto t0 = Clock::now();
            world.Step(step);
            times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            m.Observe(world.Positions(), step);
        }
        m.Finish(world.Positions());
        double total = 0.0;
        for (double t : times) total += t;
        state.SetIterationTime(total);
        Report(state, times, m, true);
    }
}
void BM_Bullet_Crossing(benchmark::State& s) { BulletCrossing(s, false); }
void BM_Bullet_CrossingDrag(benchmark::State& s) { BulletCrossing(s, true); }
// Args: iterations, layout as above.
BENCHMARK(BM_Bullet_Crossing)->Args({20, 0})->Args({20, 1})->Args({10, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bullet_CrossingDrag)->Args({20, 0})->Args({20, 1})->Args({10, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
