// Rope solver benchmark: every scene of BenchScenes.cpp in our solver and, side by side, in
// Bullet's soft-body ropes at 20 iterations and at 4 substeps x 5 iterations. Time per step is
// measured around the step only; the figures are taken after every step outside the timed
// region. A row whose run turned a particle non-finite, faulted a rope or had a call refused
// shows the error instead of figures. How to run it and what each counter means: README.md in
// this folder.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchScenes.h"
#include "SceneMetrics.h"
#ifdef KW_HAVE_BULLET
#include "BulletRopes.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using KwBench::kSteps;

KwBench::Snapshot OurSnapshot(const RopeSim::Solver& s, const RopeSim::ReferenceScene& scene) {
    KwBench::Snapshot snap;
    for (const RopeSim::SceneRope& r : scene.Ropes) {
        std::vector<glm::vec3> p;
        const int first = s.FirstParticle(r.Actor);
        for (int k = 0; k < r.Count; ++k) p.push_back(s.Position(first + k));
        snap.push_back(std::move(p));
    }
    return snap;
}

// The fraction of rest our solver aims a rope's elements at: a slack rope is solved up to
// HiddenSlack shorter than rest, the factor follows the pins' distance over the rest length,
// never below it, and otherwise moves by at most HiddenSlackRate a second (Solver.h, Length).
// Modelled from the settings and the positions after each step, so it can lag the solver's own
// factor by up to one step's rate (HiddenSlackRate / 60, 0.17 % at the default 0.1).
class HiddenSlackModel {
public:
    HiddenSlackModel(const RopeSim::SolverSettings& s, const KwBench::Snapshot& initial, std::vector<float> rest)
        : m_rest(std::move(rest)),
          m_floor(std::min(1.0f - s.HiddenSlack, kHi)),
          m_rate(s.HiddenSlackRate * s.TimeStep) {
        for (size_t r = 0; r < initial.size(); ++r)
            m_factor.push_back(std::clamp(Length(initial[r]) / m_rest[r], 0.5f * m_floor, kHi));
    }
    const std::vector<float>& Update(const KwBench::Snapshot& s) {
        for (size_t r = 0; r < s.size(); ++r) {
            const float span = std::min(glm::length(s[r].back() - s[r].front()) / m_rest[r], kHi);
            const float target = std::clamp(span, m_floor, kHi);
            float& f = m_factor[r];
            f = f < target ? std::min(target, f + m_rate) : std::max(target, f - m_rate);
            f = std::max(f, span);
        }
        return m_factor;
    }

private:
    static constexpr float kHi = 1.0f - 1.0f / 4096.0f;  // the solver's rounding margin below rest
    static float Length(const std::vector<glm::vec3>& p) {
        float sum = 0.0f;
        for (size_t k = 0; k + 1 < p.size(); ++k) sum += glm::length(p[k + 1] - p[k]);
        return sum;
    }
    std::vector<float> m_rest, m_factor;
    float m_floor, m_rate;
};

// Everything a row shows, gathered over one run.
struct Run {
    std::vector<double> Times;  // seconds per step
    int NonFinite = 0;          // particles non-finite at any step
    int FirstBadStep = 0;
    std::string Error;  // first refused call, fault or rejected figure
    int Substeps = 0;
    double BuildsPerStep = 0.0;
    double PairsPerStep = 0.0;      // skin-list pairs after a step, mean
    double NearPairsPerStep = 0.0;  // of those, the pairs the substeps solve, mean
    size_t MaxPairs = 0;

    void Observe(KwBench::SceneMetrics& m, const KwBench::Snapshot& s, int step, std::vector<std::vector<char>>& seen,
                 std::span<const float> factors = {}) {
        const int fresh = KwBench::MarkNonFinite(s, seen);
        if (fresh > 0 && NonFinite == 0) FirstBadStep = step;
        NonFinite += fresh;
        if (NonFinite == 0) m.Observe(s, step, factors);  // figures of a partly NaN scene mean nothing
    }
};

void Report(benchmark::State& state, Run& run, const KwBench::SceneMetrics& m) {
    if (run.NonFinite > 0) {
        const std::string e = std::to_string(run.NonFinite) + " particles became non-finite (first at step " +
                              std::to_string(run.FirstBadStep) + "); no figures";
        state.SkipWithError(e.c_str());
        return;
    }
    if (!run.Error.empty()) {
        state.SkipWithError(run.Error.c_str());
        return;
    }
    std::vector<double>& t = run.Times;
    double total = 0.0;
    for (double x : t) total += x;
    state.SetIterationTime(total);
    std::sort(t.begin(), t.end());
    state.counters["us_step"] = total / double(t.size()) * 1e6;
    state.counters["p99_us"] = t[t.size() * 99 / 100] * 1e6;
    state.counters["nonfinite"] = run.NonFinite;
    state.counters["max_stretch_pct"] = m.MaxStretch() * 100.0;
    state.counters["target_stretch_pct"] = m.MaxTargetStretch() * 100.0;
    state.counters["steps_over_1pct"] = m.StepsOverOnePercent();
    state.counters["short_pct"] = m.MaxShorteningAfterSettling() * 100.0;
    state.counters["overlap_r"] = m.DeepestOverlap();
    state.counters["fused"] = m.FusedPairs();
    state.counters["passthrough"] = m.PassThroughPairs();
    state.counters["reversed"] = m.ReversedPairs();
    state.counters["crossings"] = m.CrossingPairs();
    state.counters["substeps"] = run.Substeps;
    state.counters["builds_step"] = run.BuildsPerStep;
    state.counters["pairs"] = run.PairsPerStep;
    state.counters["near_pairs"] = run.NearPairsPerStep;
    state.counters["max_pairs"] = double(run.MaxPairs);
}

void RunOurs(benchmark::State& state, const KwBench::SceneDef& def) {
    for (auto _ : state) {
        Run run;
        RopeSim::SolverSettings settings = def.Settings;
        settings.OnError = [&run](std::string_view message) {
            if (run.Error.empty()) run.Error = "solver: " + std::string(message);
        };
        RopeSim::Solver solver(settings);
        const KwBench::BenchScene scene = def.Build(solver);
        if (!scene.Scene.Error.empty()) {
            state.SkipWithError(("scene: " + scene.Scene.Error).c_str());
            break;
        }
        try {
            std::vector<float> rest, radius, total;
            for (const RopeSim::SceneRope& r : scene.Scene.Ropes) {
                rest.push_back(r.Rest / float(r.Count - 1));
                radius.push_back(r.Radius);
                total.push_back(r.Rest);
            }
            const KwBench::Snapshot initial = OurSnapshot(solver, scene.Scene);
            KwBench::SceneMetrics m(initial, rest, radius);
            HiddenSlackModel slack(settings, initial, total);
            std::vector<std::vector<char>> seen;
            run.Times.reserve(kSteps);
            for (int step = 1; step <= kSteps && run.Error.empty(); ++step) {
                for (const KwBench::Drag& d : scene.Drags) {
                    const RopeSim::SceneRope& r = scene.Scene.Ropes[size_t(d.Rope)];
                    const RopeSim::Status st = solver.SetPinTarget(d.EndB ? r.PinB : r.PinA, d.Target(step));
                    if (!st && run.Error.empty()) run.Error = "solver: " + st.Error;  // a lost handle
                }
                const auto t0 = Clock::now();
                solver.Step();
                run.Times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                run.Substeps = std::max(run.Substeps, solver.Substeps());
                run.PairsPerStep += double(solver.PairCount()) / kSteps;
                run.NearPairsPerStep += double(solver.NearPairCount()) / kSteps;
                run.MaxPairs = std::max(run.MaxPairs, solver.PairCount());
                const KwBench::Snapshot snap = OurSnapshot(solver, scene.Scene);
                run.Observe(m, snap, step, seen, slack.Update(snap));
            }
            int faulted = 0;
            for (const RopeSim::SceneRope& r : scene.Scene.Ropes) faulted += solver.IsFaulted(r.Actor) ? 1 : 0;
            if (faulted > 0 && run.Error.empty()) run.Error = std::to_string(faulted) + " ropes faulted";
            if (run.NonFinite == 0 && run.Error.empty()) m.Finish(OurSnapshot(solver, scene.Scene));
            run.BuildsPerStep = double(solver.PairBuildCount()) / kSteps;
            Report(state, run, m);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        if (state.error_occurred()) break;
    }
}

#ifdef KW_HAVE_BULLET
void RunBullet(benchmark::State& state, const KwBench::SceneDef& def, KwBench::BulletSetup setup) {
    for (auto _ : state) {
        RopeSim::Solver ours(def.Settings);
        const KwBench::BenchScene scene = def.Build(ours);
        if (!scene.Scene.Error.empty()) {
            state.SkipWithError(("scene: " + scene.Scene.Error).c_str());
            break;
        }
        try {
            KwBench::BulletRopes world(ours, scene, setup);
            Run run;
            run.Substeps = setup.Substeps;
            KwBench::SceneMetrics m(world.Positions(), world.NominalRest(), world.Radii());
            std::vector<std::vector<char>> seen;
            run.Times.reserve(kSteps);
            for (int step = 1; step <= kSteps; ++step) {
                const auto t0 = Clock::now();
                world.Step(step);
                run.Times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
                run.Observe(m, world.Positions(), step, seen);
            }
            if (run.NonFinite == 0) m.Finish(world.Positions());
            Report(state, run, m);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        if (state.error_occurred()) break;
    }
}
#endif

void RegisterAll() {
    for (const KwBench::SceneDef& def : KwBench::AllScenes()) {
        benchmark::RegisterBenchmark((def.Name + "/ours").c_str(), [def](benchmark::State& s) { RunOurs(s, def); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(def.Iterations);
#ifdef KW_HAVE_BULLET
        const KwBench::BulletSetup setups[] = {{20, 1}, {5, 4}};
        for (const KwBench::BulletSetup& b : setups) {
            const std::string name = def.Name + (b.Substeps == 1 ? "/bullet_i" + std::to_string(b.Iterations)
                                                                 : "/bullet_" + std::to_string(b.Substeps) + "x" +
                                                                       std::to_string(b.Iterations));
            benchmark::RegisterBenchmark(name.c_str(), [def, b](benchmark::State& s) { RunBullet(s, def, b); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(def.Iterations);
        }
#endif
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
