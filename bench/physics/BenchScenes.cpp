#include "BenchScenes.h"

#include <algorithm>
#include <cmath>

namespace KwBench {

std::function<glm::vec3(int)> SpeedDrag(glm::vec3 from, glm::vec3 offset, int first, float speed) {
    const float length = glm::length(offset);
    const glm::vec3 dir = length > 0.0f ? offset / length : glm::vec3(0.0f);
    return [=](int step) {
        const float travelled = std::clamp(speed * kStepTime * float(step - first), 0.0f, length);
        return from + dir * travelled;
    };
}

namespace {

void AddRope(RopeSim::Solver& solver, RopeSim::ReferenceScene& scene, const std::vector<glm::vec3>& path, float rest,
             int count, float radius, int group) {
    const RopeSim::RopeBlueprint bp =
        RopeSim::MakePolylineRope(path, count, radius, rest, RopeSim::MakePhase(group), glm::vec4(1.0f));
    RopeSim::Result<RopeSim::ActorId> actor = solver.AddRope(bp);
    if (!actor) {
        if (scene.Error.empty()) scene.Error = actor.Error;
        return;
    }
    RopeSim::SceneRope r;
    r.Actor = actor.Value;
    r.EndA = path.front();
    r.EndB = path.back();
    r.Rest = solver.RestLength(actor.Value);
    r.Count = count;
    r.Radius = radius;
    RopeSim::Result<RopeSim::PinId> a = solver.Pin(actor.Value, 0, r.EndA);
    RopeSim::Result<RopeSim::PinId> b = solver.Pin(actor.Value, count - 1, r.EndB);
    if ((!a || !b) && scene.Error.empty()) scene.Error = !a ? a.Error : b.Error;
    r.PinA = a.Value;
    r.PinB = b.Value;
    scene.Ropes.push_back(r);
}

void AddGround(RopeSim::Solver& solver, RopeSim::ReferenceScene& scene) {
    RopeSim::ColliderDesc ground;
    ground.Shape = RopeSim::ColliderShape::Plane;
    RopeSim::Result<RopeSim::ColliderId> c = solver.AddCollider(ground);
    if (c)
        scene.Colliders.push_back(c.Value);
    else if (scene.Error.empty())
        scene.Error = c.Error;
}

// The crossing scene's layout with `count` particles a rope: the same ropes, finer elements.
RopeSim::ReferenceScene BuildFineCrossing(RopeSim::Solver& solver, int count) {
    RopeSim::ReferenceScene scene;
    scene.Drag = RopeSim::DragOffset;
    AddGround(solver, scene);
    const float offsets[] = {-0.6f, -0.2f, 0.2f, 0.6f};
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 a{-1.0f, 0.6f, offsets[k]}, b{1.0f, 0.6f, offsets[k]};
        AddRope(solver, scene, RopeSim::TrapezoidPath(a, b, 0.15f, 2.52f), 2.52f, count, 0.02f, k + 1);
    }
    for (int k = 0; k < 4; ++k) {
        const glm::vec3 a{offsets[k], 0.6f, -1.0f}, b{offsets[k], 0.6f, 1.0f};
        AddRope(solver, scene, RopeSim::TrapezoidPath(a, b, 0.25f, 2.36f), 2.36f, count, 0.02f, k + 5);
    }
    return scene;
}

// Two ropes crossing near the end of rope 0: rope 0 (along x, ends at height 0.45, sagging to
// 0.05) under rope 1 (along z, ends at height 0.3, nearly taut, sagging to 0.2), 0.3 from rope 0's
// end B. That end is then pulled straight up by 0.8, so rope 0's last 0.3 sweeps up into rope 1
// at the handle's pace. Rope 1 gives way: lifted to its full 2.05 it lets rope 0 reach around
// under it with about 4 % of its 1.9 to spare, so the pose is reachable without passing
// through; a rope 0 that ends above rope 1 went through it.
RopeSim::ReferenceScene BuildPullAcross(RopeSim::Solver& solver) {
    RopeSim::ReferenceScene scene;
    AddGround(solver, scene);
    const glm::vec3 pa{-1.0f, 0.45f, 0.0f}, pb{0.3f, 0.45f, 0.0f};
    AddRope(solver, scene, RopeSim::TrapezoidPath(pa, pb, 0.05f, 1.9f), 1.9f, 64, 0.02f, 1);
    const glm::vec3 oa{0.0f, 0.3f, -1.0f}, ob{0.0f, 0.3f, 1.0f};
    AddRope(solver, scene, RopeSim::TrapezoidPath(oa, ob, 0.2f, 2.05f), 2.05f, 64, 0.02f, 2);
    scene.Drag = {0.0f, 0.8f, 0.0f};
    return scene;
}

// A rope of the game's size (61 particles of radius 0.06, 6 units lying slack on the ground)
// whose end is lifted by 1 and flown 5.2 units across in 8 steps, eased, as the game's handles
// fly from rod to rod (up to 59 u/s midway), then back and down; every 120 steps from step 60.
RopeSim::ReferenceScene BuildHandFlight(RopeSim::Solver& solver) {
    RopeSim::ReferenceScene scene;
    AddGround(solver, scene);
    const glm::vec3 a{0.0f, 0.06f, 0.0f}, b{0.0f, 0.06f, 3.0f};
    AddRope(solver, scene, {a, {0.8f, 0.06f, 1.5f}, b}, 6.0f, 61, 0.06f, 1);
    return scene;
}

std::function<glm::vec3(int)> HandFlight(glm::vec3 from) {
    const glm::vec3 top = from + glm::vec3(0.0f, 1.0f, 0.0f), there = top + glm::vec3(1.5f, 0.0f, -5.0f);
    auto ease = [](int f, int n) {
        const float u = std::clamp(float(f) / float(n), 0.0f, 1.0f);
        return u * u * (3.0f - 2.0f * u);
    };
    return [=](int step) {
        if (step < 60) return from;
        const int t = (step - 60) % 120;
        if (t < 6) return from + (top - from) * (float(t + 1) / 6.0f);
        if (t < 14) return top + (there - top) * ease(t - 5, 8);
        if (t < 74) return there;
        if (t < 82) return there + (top - there) * ease(t - 73, 8);
        if (t < 88) return top + (from - top) * (float(t - 81) / 6.0f);
        return from;
    };
}

// The reference settings with YieldWhenPressed: ropes pulled against each other give up their
// hidden slack where the contacts need it (the game keeps it off; see README.md).
RopeSim::SolverSettings BenchSettings() {
    RopeSim::SolverSettings s = RopeSim::ReferenceSettings();
    s.YieldWhenPressed = true;
    return s;
}

RopeSim::SolverSettings LongSettings() {
    RopeSim::SolverSettings s = BenchSettings();
    s.MaxParticles = 8 * 512 + 64;
    return s;
}

BenchScene WithDrag(RopeSim::ReferenceScene scene, std::function<glm::vec3(int)> target) {
    BenchScene b{std::move(scene), {}};
    if (!b.Scene.Ropes.empty()) b.Drags.push_back({0, true, std::move(target)});
    return b;
}

BenchScene ReferenceDrag(RopeSim::ReferenceScene scene) {
    if (scene.Ropes.empty()) return {std::move(scene), {}};
    const RopeSim::SceneRope rope = scene.Ropes[0];
    const glm::vec3 offset = scene.Drag;
    return WithDrag(std::move(scene), [rope, offset](int step) { return RopeSim::DragTarget(rope, step, offset); });
}

BenchScene SpeedDragScene(RopeSim::ReferenceScene scene, int first, float speed) {
    if (scene.Ropes.empty()) return {std::move(scene), {}};
    const glm::vec3 from = scene.Ropes[0].EndB, offset = scene.Drag;
    return WithDrag(std::move(scene), SpeedDrag(from, offset, first, speed));
}

}  // namespace

std::vector<SceneDef> AllScenes() {
    using RopeSim::Solver;
    const RopeSim::SolverSettings ref = BenchSettings();
    std::vector<SceneDef> all;
    all.push_back({"Crossing", ref, [](Solver& s) { return BenchScene{RopeSim::BuildCrossingScene(s, false), {}}; }});
    all.push_back({"CrossingShortBelow", ref, [](Solver& s) {
                       return BenchScene{RopeSim::BuildCrossingScene(s, true), {}};
                   }});
    all.push_back(
        {"CrossingDrag", ref, [](Solver& s) { return ReferenceDrag(RopeSim::BuildCrossingScene(s, false)); }});
    all.push_back(
        {"CrossingDragShortBelow", ref, [](Solver& s) { return ReferenceDrag(RopeSim::BuildCrossingScene(s, true)); }});
    all.push_back({"GameScene", ref, [](Solver& s) { return BenchScene{RopeSim::BuildGameScene(s), {}}; }});
    all.push_back({"GameSceneDrag", ref, [](Solver& s) { return ReferenceDrag(RopeSim::BuildGameScene(s)); }});
    for (int count : {256, 512}) {
        const std::string n = std::to_string(count);
        all.push_back({"Long" + n, LongSettings(),
                       [count](Solver& s) {
                           return BenchScene{BuildFineCrossing(s, count), {}};
                       },
                       1});
        all.push_back({"LongDrag" + n, LongSettings(),
                       [count](Solver& s) { return ReferenceDrag(BuildFineCrossing(s, count)); }, 1});
    }
    // The crossing scene's drag, covered at a hand's pace instead of in four seconds.
    for (int speed : {2, 5, 10})
        all.push_back({"FastDrag" + std::to_string(speed), ref, [speed](Solver& s) {
                           return SpeedDragScene(RopeSim::BuildCrossingScene(s, false), RopeSim::DragFirstStep,
                                                 float(speed));
                       }});
    for (int speed : {2, 5, 10})
        all.push_back({"PullAcross" + std::to_string(speed), ref,
                       [speed](Solver& s) { return SpeedDragScene(BuildPullAcross(s), 60, float(speed)); }});
    // The same at 5 u/s with the game's settings (the slack kept while pressed).
    all.push_back({"PullAcrossKeepSlack5", RopeSim::ReferenceSettings(),
                   [](Solver& s) { return SpeedDragScene(BuildPullAcross(s), 60, 5.0f); }});
    // A handle flown at the game's pace, with the game's settings and with FollowFastHands.
    RopeSim::SolverSettings fastHands;
    fastHands.FollowFastHands = true;
    for (const auto& [name, settings] :
         {std::pair{"HandFlight", RopeSim::SolverSettings{}}, std::pair{"HandFlightFollowFastHands", fastHands}})
        all.push_back({name, settings, [](Solver& s) {
                           RopeSim::ReferenceScene scene = BuildHandFlight(s);
                           if (scene.Ropes.empty()) return BenchScene{std::move(scene), {}};
                           const glm::vec3 from = scene.Ropes[0].EndB;
                           return WithDrag(std::move(scene), HandFlight(from));
                       }});
    return all;
}

}  // namespace KwBench
