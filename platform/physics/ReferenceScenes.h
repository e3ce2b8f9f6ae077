#pragma once
// Reference scenes shared by the solver's tests, its benchmark and the debug plot tool, so that
// every figure is measured on the same ropes.

#include <vector>

#include "platform/physics/Solver.h"

namespace RopeSim {

struct SceneRope {
    ActorId Actor;
    PinId PinA, PinB;  // first and last particle
    glm::vec3 EndA{0.0f}, EndB{0.0f};
    float Rest = 0.0f;
    int Count = 0;
    float Radius = 0.0f;
};

struct ReferenceScene {
    std::vector<SceneRope> Ropes;
    std::vector<ColliderId> Colliders;
    std::string Error;     // first rejected call, if any
    glm::vec3 Drag{0.0f};  // how far the drag variant moves rope 0's end B
};

// A path from a down to `height`, along, and up to b, as long as `length` (a trapezoid whose
// sides slope symmetrically). Falls back to the straight segment if length <= |b - a|.
std::vector<glm::vec3> TrapezoidPath(glm::vec3 a, glm::vec3 b, float height, float length);

// 8 ropes of 64 particles, radius 0.02, spacing <= 0.04, ends pinned 2.0 apart at height 0.6;
// four along x at height 0.15 and four along z at height 0.25, crossing 16 times; ground plane at
// y = 0. Rest lengths 2.52 below and 2.36 above; `shortBelow` swaps them (then the lower ropes'
// slopes start just under the upper ropes, slightly overlapping them).
ReferenceScene BuildCrossingScene(Solver& solver, bool shortBelow = false);

// The drag variant moves rope 0's end B by this much, linearly over steps 120..360.
inline constexpr int DragFirstStep = 120;
inline constexpr int DragLastStep = 360;
inline const glm::vec3 DragOffset{0.0f, -0.25f, 1.2f};
// Where end B is at the end of `step`, moved by `offset` in all.
glm::vec3 DragTarget(const SceneRope& rope, int step, glm::vec3 offset = DragOffset);

// Game-sized: 10 ropes of 48 particles, radius 0.06, five along x and five along z crossing 25
// times, ends pinned above twenty capsule rods, ground plane. Its drag lifts rope 0's end over
// its neighbour's pinned end and carries it between two rods, as a player's handle flies (the
// crossing scene's offset would end inside a rod, where no rope fits between pin and rod).
ReferenceScene BuildGameScene(Solver& solver);

// Settings the reference scenes are made for (grid bounds, capacities).
SolverSettings ReferenceSettings();

}  // namespace RopeSim
