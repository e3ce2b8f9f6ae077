// Renderer data of a rope, and the promise that a step allocates nothing.

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"
#include "platform/physics/RopeRenderData.h"

// Counting allocations means replacing the global operator new with one on
// top of malloc; the matching delete frees with free(), which the compiler
// cannot see is the pair of our new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Atomic so that an allocation on another thread is counted too; tests compare two readings, since
// the rest of the program also allocates.
std::atomic<long> g_allocations{0};
}
// The standard new[] forwards here, so arrays count as well. malloc(0) may return null, so a
// request for 0 bytes asks for 1, and null then means only that memory ran out.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace RopeSimTest {
namespace {

TEST(RenderData, CenterLinePassesThroughTheParticlesWithOrthonormalFrames) {
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.3f, 48, 0.03f, 1);
    for (int k = 0; k < 60; ++k) s.Step();
    std::vector<TubeFrame> frames;
    BuildRopeCenterLine(s, r.Actor, 4, frames);
    // 48 particles leave 47 spans; 4 samples each plus the closing end make 189 frames, so frame k
    // * 4 must sit on particle k.
    ASSERT_EQ(frames.size(), size_t(47 * 4 + 1));
    const int first = s.FirstParticle(r.Actor);
    for (int k = 0; k < 48; ++k) EXPECT_LT(glm::length(frames[size_t(k * 4)].Position - s.Position(first + k)), 1e-4f);
    float maxTwist = 0.0f;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TubeFrame& f = frames[i];
        EXPECT_NEAR(glm::length(f.Tangent), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::length(f.Normal), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(f.Tangent, f.Normal), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(f.Binormal, glm::cross(f.Tangent, f.Normal)), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(f.Radius, 0.03f);
        // Two unit normals that flip differ by about 2, while 0.2 allows a turn of roughly 11
        // degrees.
        if (i > 0) maxTwist = std::max(maxTwist, glm::length(f.Normal - frames[i - 1].Normal));
    }
    EXPECT_LT(maxTwist, 0.2f);  // frames do not flip between samples
    std::vector<glm::vec3> pos, nrm;
    std::vector<uint32_t> idx;
    // Eight sides give 189 * 8 vertices and 188 * 8 quads of two triangles, with no end caps.
    ExtrudeTube(frames, 8, pos, nrm, idx);
    EXPECT_EQ(pos.size(), frames.size() * 8);
    EXPECT_EQ(idx.size(), (frames.size() - 1) * 8 * 6);
}

TEST(RenderData, ConsumedParticlesAreMerged) {
    Solver s;
    TestRope r = AddPinnedRope(s, {-1, 1, 0}, {1, 1, 0}, 2.3f, 48, 0.03f, 1);
    // The rest length falls from 2.3 to 1.0, so the rope's cursor consumes particles; the frame
    // count must drop below the full 95.
    s.SetRopeLength(r.Actor, 1.0f);
    for (int k = 0; k < 30; ++k) s.Step();
    std::vector<TubeFrame> frames;
    BuildRopeCenterLine(s, r.Actor, 2, frames);
    for (const TubeFrame& f : frames) ASSERT_TRUE(std::isfinite(f.Tangent.x) && std::isfinite(f.Normal.y));
    EXPECT_LT(frames.size(), size_t(47 * 2 + 1));
}

TEST(Allocation, StepAllocatesNothing) {
    Solver s(ReferenceSettings());
    ReferenceScene scene = BuildCrossingScene(s);
    // Thirty steps run before the first reading, so only steps 31 to 400 must be free of
    // allocations, pin moves included.
    for (int step = 1; step <= 30; ++step) s.Step();
    const long before = g_allocations.load();
    for (int step = 31; step <= 400; ++step) {
        s.SetPinTarget(scene.Ropes[0].PinB, DragTarget(scene.Ropes[0], step));
        s.Step();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace RopeSimTest
