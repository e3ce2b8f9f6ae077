#pragma once
// The benchmark's scenes, built in our solver through its public API. The Bullet peer copies a
// scene from the solver it was built in (particles, rest lengths, radii, pins at both ends,
// colliders), so both solvers start from the same ropes and move the same handles.

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/ReferenceScenes.h"

namespace KwBench {

inline constexpr int kSteps = 600;  // 10 s at 60 steps a second
inline constexpr float kStepTime = 1.0f / 60.0f;

// A handle that moves one end of a rope: where the pinned particle is at the end of `step`.
struct Drag {
    int Rope = 0;
    bool EndB = true;  // the rope's last particle (else its first)
    std::function<glm::vec3(int step)> Target;
};

struct BenchScene {
    RopeSim::ReferenceScene Scene;
    std::vector<Drag> Drags;
};

struct SceneDef {
    std::string Name;
    RopeSim::SolverSettings Settings;
    std::function<BenchScene(RopeSim::Solver&)> Build;
    int Iterations = 3;  // benchmark repetitions (the heavy scenes run once)
};

// Every scene, in the order the table shows them.
std::vector<SceneDef> AllScenes();

// A straight move of `offset` starting after step `first`, at `speed` units a second until it
// arrives (the last step covers what is left).
std::function<glm::vec3(int)> SpeedDrag(glm::vec3 from, glm::vec3 offset, int first, float speed);

}  // namespace KwBench
