// Ropes never pass through each other: a sagging rope dragged across four pinned ropes at the
// drag speed and beyond keeps its crossing order and never overlaps deeply. The same run with
// rope contacts switched off must show the faults, or the check proves nothing.

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

struct DragResult {
    int ReversedCrossings = 0;
    int DeepOverlapSteps = 0;
};

DragResult DragAcross(float speed, bool contacts) {
    Solver s;
    AddGround(s);
    std::vector<TestRope> fixed;
    for (float x : {-0.3f, -0.1f, 0.1f, 0.3f})
        fixed.push_back(AddPinnedRope(s, {x, 0.3f, -1.6f}, {x, 0.3f, 1.6f}, 3.3f, 64, 0.03f, 1 + int(fixed.size())));
    // Same group as the fixed ropes = no contacts between them.
    TestRope dragged = AddPinnedRope(s, {-0.8f, 0.5f, -0.6f}, {0.8f, 0.5f, -0.6f}, 2.2f, 64, 0.03f, contacts ? 9 : 1);
    if (!contacts)
        for (const TestRope& r : fixed) s.SetCollisionGroup(r.Actor, 1);
    // Let it drape over the others.
    for (int k = 0; k < 90; ++k) s.Step();
    std::vector<int> before;
    for (const TestRope& r : fixed)
        before.push_back(CrossingOrder(RopePositions(s, dragged.Actor), RopePositions(s, r.Actor)));
    DragResult out;
    const float travel = 1.2f;
    const int steps = int(travel / speed * 60.0f);
    for (int k = 1; k <= steps + 30; ++k) {
        const float z = -0.6f + travel * std::min(1.0f, float(k) / float(steps));
        s.SetPinTarget(dragged.A, {-0.8f, 0.5f, z});
        s.SetPinTarget(dragged.B, {0.8f, 0.5f, z});
        s.Step();
        bool deep = false;
        const int fa = s.FirstParticle(dragged.Actor);
        for (int i = fa; i < fa + 64 && !deep; ++i)
            for (const TestRope& r : fixed) {
                const int fb = s.FirstParticle(r.Actor);
                for (int j = fb; j < fb + 64; ++j)
                    if (glm::length(s.Position(i) - s.Position(j)) < 0.03f) deep = true;
            }
        out.DeepOverlapSteps += deep;
    }
    for (size_t k = 0; k < fixed.size(); ++k) {
        const int after = CrossingOrder(RopePositions(s, dragged.Actor), RopePositions(s, fixed[k].Actor));
        // Swinging off the end (no crossing left) is allowed; the other side or both sides is not.
        if (before[k] != 0 && (after == -before[k] || after == 2)) ++out.ReversedCrossings;
    }
    return out;
}

TEST(Tunnelling, DraggedRopeNeverPassesThroughOthers) {
    for (float speed : {2.5f, 5.0f, 10.0f}) {
        SCOPED_TRACE(speed);
        const DragResult r = DragAcross(speed, true);
        EXPECT_EQ(r.ReversedCrossings, 0);
        EXPECT_EQ(r.DeepOverlapSteps, 0);
    }
}

TEST(Tunnelling, WithoutContactsTheDetectorFires) {
    const DragResult r = DragAcross(5.0f, false);
    EXPECT_GT(r.ReversedCrossings + r.DeepOverlapSteps, 0);
}

TEST(Tunnelling, CrossingSceneKeepsItsCrossingsUnderTheDrag) {
    Solver s(ReferenceSettings());
    ReferenceScene scene = BuildCrossingScene(s);
    std::vector<std::vector<int>> before(8, std::vector<int>(8, 0));
    for (int a = 0; a < 4; ++a)
        for (int b = 4; b < 8; ++b)
            before[a][b] =
                CrossingOrder(RopePositions(s, scene.Ropes[a].Actor), RopePositions(s, scene.Ropes[b].Actor));
    for (int step = 1; step <= 600; ++step) {
        s.SetPinTarget(scene.Ropes[0].PinB, DragTarget(scene.Ropes[0], step));
        s.Step();
    }
    for (int a = 0; a < 4; ++a)
        for (int b = 4; b < 8; ++b) {
            ASSERT_EQ(before[a][b], -1);  // the x ropes start below the z ropes
            EXPECT_EQ(CrossingOrder(RopePositions(s, scene.Ropes[a].Actor), RopePositions(s, scene.Ropes[b].Actor)), -1)
                << a << " x " << b;
        }
}

}  // namespace
}  // namespace RopeSimTest
