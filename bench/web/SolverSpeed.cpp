// The rope solver's speed, in a form both builds run: the native program and
// the browser page (solver_speed.html) step the same scenes the same number of
// times and print one JSON line each, with the state hash so a faster run
// that computed something else cannot pass for a faster solver.
//
//   build/default/bench/web/solver_speed
//   scripts/web test   (prints the browser's against native)
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/physics/ReferenceScenes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 600;

struct Result {
    double UsStep = 0.0;
    uint64_t Hash = 0;
    bool Finite = true;
    std::string Error;
};

Result Run(bool game) {
    RopeSim::Solver solver(RopeSim::ReferenceSettings());
    const RopeSim::ReferenceScene scene = game ? RopeSim::BuildGameScene(solver) : RopeSim::BuildCrossingScene(solver);
    Result r;
    if (!scene.Error.empty()) {
        r.Error = scene.Error;
        return r;
    }
    double total = 0.0;
    for (int step = 1; step <= kSteps; ++step) {
        solver.SetPinTarget(scene.Ropes[0].PinB, RopeSim::DragTarget(scene.Ropes[0], step, scene.Drag));
        const auto t0 = Clock::now();
        solver.Step();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    for (const RopeSim::SceneRope& rope : scene.Ropes) {
        const int first = solver.FirstParticle(rope.Actor);
        for (int k = 0; k < rope.Count; ++k) {
            const glm::vec3 p = solver.Position(first + k);
            r.Finite = r.Finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        }
    }
    r.UsStep = total / kSteps * 1e6;
    r.Hash = solver.StateHash();
    return r;
}

}  // namespace

int main() {
    // Best of three runs: the figure is the solver, not a neighbour's build.
    bool ok = true;
    std::string line = "{";
    for (bool game : {false, true}) {
        Result best;
        for (int i = 0; i < 3; ++i) {
            Result r = Run(game);
            if (!r.Error.empty() || !r.Finite) {
                std::fprintf(stderr, "solver_speed: %s\n", r.Error.empty() ? "non-finite particle" : r.Error.c_str());
                return 1;
            }
            if (i > 0 && r.Hash != best.Hash) ok = false;
            if (i == 0 || r.UsStep < best.UsStep) best.UsStep = r.UsStep;
            best.Hash = r.Hash;
        }
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s\"%s\":{\"us_step\":%.1f,\"hash\":\"%016" PRIx64 "\"}", game ? "," : "",
                      game ? "game_drag" : "crossing_drag", best.UsStep, best.Hash);
        line += buf;
    }
    std::printf("%s}\n", line.c_str());
    return ok ? 0 : 1;
}
