/*
 * Fills a caller's solver with repeatable rope layouts and returns the ids needed to drive them.
 * Each rope goes from a trapezoid path to a blueprint, into the solver, and then gets a pin at
 * both ends. A rejected rope is left out of the list, so check Error before relying on rope
 * indices.
 */
#include "platform/physics/ReferenceScenes.h"

#include <algorithm>
#include <cmath>

namespace RopeSim {

std::vector<glm::vec3> TrapezoidPath(glm::vec3 a, glm::vec3 b, float height, float length) {
    const float chord = glm::length(b - a);
    const float drop = 0.5f * (a.y + b.y) - height;
    if (length <= chord || chord <= 0.0f || drop <= 0.0f) return {a, b};
    // Sides of horizontal run u and drop `drop`: 2 sqrt(u^2 + drop^2) + chord - 2u = length.
    const float k = 0.5f * (length - chord);
    // Follows from sqrt(u^2 + drop^2) = u + k by squaring. With ends 2.0 apart at height 0.6,
    // height 0.15 and length 2.52: drop = 0.45, k = 0.26, u = 0.259.
    float u = (drop * drop - k * k) / (2.0f * k);
    // A negative u means even vertical sides would be too short to use up the length; a large one
    // leaves no flat middle.
    if (u < 0.0f || 2.0f * u >= chord) return {a, b};
    const glm::vec3 dir = (b - a) / chord;
    glm::vec3 p1 = a + dir * u, p2 = b - dir * u;
    p1.y = height;
    p2.y = height;
    return {a, p1, p2, b};
}

// The grid spans well past the rope ends at 1.7, and the capacities exceed the larger needs of the
// two scenes: 512 particles and 10 ropes.
SolverSettings ReferenceSettings() {
    SolverSettings s;
    s.GridMin = {-4.0f, -4.0f};
    s.GridMax = {4.0f, 4.0f};
    s.MaxParticles = 1024;
    s.MaxRopes = 32;
    return s;
}

namespace {

void AddSceneRope(Solver& solver, ReferenceScene& scene, glm::vec3 a, glm::vec3 b, float height, float rest, int count,
                  float radius, int group, glm::vec4 color) {
    const RopeBlueprint bp =
        MakePolylineRope(TrapezoidPath(a, b, height, rest), count, radius, rest, MakePhase(group), color);
    Result<ActorId> actor = solver.AddRope(bp);
    if (!actor) {
        if (scene.Error.empty()) scene.Error = actor.Error;
        return;
    }
    SceneRope r;
    r.Actor = actor.Value;
    r.EndA = a;
    r.EndB = b;
    // Read back from the solver, so it is the length in use and not just the one requested.
    r.Rest = solver.RestLength(actor.Value);
    r.Count = count;
    r.Radius = radius;
    // The polyline starts at a and ends at b, so the pins hold both end particles where they
    // already are.
    r.PinA = solver.Pin(actor.Value, 0, a).Value;
    r.PinB = solver.Pin(actor.Value, count - 1, b).Value;
    scene.Ropes.push_back(r);
}

const glm::vec4 kColors[] = {
    {0.90f, 0.20f, 0.20f, 1.0f}, {0.20f, 0.45f, 0.95f, 1.0f}, {0.95f, 0.80f, 0.15f, 1.0f}, {0.25f, 0.75f, 0.35f, 1.0f},
    {0.70f, 0.30f, 0.85f, 1.0f}, {0.95f, 0.55f, 0.15f, 1.0f}, {0.15f, 0.80f, 0.80f, 1.0f}, {0.55f, 0.35f, 0.20f, 1.0f},
    {0.95f, 0.45f, 0.70f, 1.0f}, {0.45f, 0.45f, 0.45f, 1.0f},
};

void AddGround(Solver& solver, ReferenceScene& scene) {
    ColliderDesc ground;
    ground.Shape = ColliderShape::Plane;
    Result<ColliderId> c = solver.AddCollider(ground);
    if (c)
        scene.Colliders.push_back(c.Value);
    else if (scene.Error.empty())
        scene.Error = c.Error;
}

}  // namespace

ReferenceScene BuildCrossingScene(Solver& solver, bool shortBelow) {
    // 2.52 over 63 elements is a spacing of 0.04, exactly the particle diameter, so a longer rest
    // length needs more particles or a larger radius.
    const float below = shortBelow ? 2.36f : 2.52f, above = shortBelow ? 2.52f : 2.36f;
    ReferenceScene scene;
    scene.Drag = DragOffset;
    AddGround(solver, scene);
    const float offsets[] = {-0.6f, -0.2f, 0.2f, 0.6f};
    // Groups run 1 to 4 here and 5 to 8 below, so no two ropes share one.
    for (int k = 0; k < 4; ++k)
        AddSceneRope(solver, scene, {-1.0f, 0.6f, offsets[k]}, {1.0f, 0.6f, offsets[k]}, 0.15f, below, 64, 0.02f, k + 1,
                     kColors[k]);
    for (int k = 0; k < 4; ++k)
        AddSceneRope(solver, scene, {offsets[k], 0.6f, -1.0f}, {offsets[k], 0.6f, 1.0f}, 0.25f, above, 64, 0.02f, k + 5,
                     kColors[k + 4]);
    return scene;
}

// The clamp holds the end still before the first step and after the last. At step 240, t = 0.5 and
// half the offset is applied.
glm::vec3 DragTarget(const SceneRope& rope, int step, glm::vec3 offset) {
    const float t = std::clamp(float(step - DragFirstStep) / float(DragLastStep - DragFirstStep), 0.0f, 1.0f);
    return rope.EndB + offset * t;
}

ReferenceScene BuildGameScene(Solver& solver) {
    ReferenceScene scene;
    // Moves the end from z = -1.2 to -0.3, midway between the rods at -0.6 and 0.0.
    scene.Drag = {0.0f, 0.3f, 0.9f};  // up over rope 1's end, to between the next two rods
    AddGround(solver, scene);
    const float offsets[] = {-1.2f, -0.6f, 0.0f, 0.6f, 1.2f};
    const float half = 1.7f, rest = 3.9f;
    for (int k = 0; k < 5; ++k)
        AddSceneRope(solver, scene, {-half, 0.6f, offsets[k]}, {half, 0.6f, offsets[k]}, 0.12f, rest, 48, 0.06f, k + 1,
                     kColors[k]);
    for (int k = 0; k < 5; ++k)
        AddSceneRope(solver, scene, {offsets[k], 0.6f, -half}, {offsets[k], 0.6f, half}, 0.3f, rest, 48, 0.06f, k + 6,
                     kColors[k + 5]);
    // A rod under every rope end.
    for (const SceneRope& r : std::vector<SceneRope>(scene.Ropes)) {
        for (glm::vec3 end : {r.EndA, r.EndB}) {
            ColliderDesc rod;
            rod.Shape = ColliderShape::Capsule;
            rod.PointA = {end.x, 0.0f, end.z};
            rod.PointB = {end.x, 0.45f, end.z};
            // The cap tops out at 0.45 + 0.05 = 0.5, below the rope's underside at 0.6 - 0.06 =
            // 0.54, so the pinned end starts clear of its rod.
            rod.Radius = 0.05f;
            rod.StaticFriction = rod.DynamicFriction = 0.1f;
            Result<ColliderId> c = solver.AddCollider(rod);
            if (c) scene.Colliders.push_back(c.Value);
        }
    }
    return scene;
}

}  // namespace RopeSim
