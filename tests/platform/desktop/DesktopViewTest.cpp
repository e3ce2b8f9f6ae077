#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <glm/gtc/packing.hpp>

#include "platform/desktop/Particles.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/RopeMesher.h"
#include "platform/desktop/Theme.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<glm::vec3> Arc(int n, float phase) {
    std::vector<glm::vec3> p;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        p.push_back({4.0f * t - 2.0f, 0.06f + 0.3f * std::sin(3.0f * t + phase), 1.5f * std::sin(2.5f * t)});
    }
    return p;
}

glm::vec3 Unpack(uint32_t v) { return glm::vec3(glm::unpackSnorm3x10_1x2(v)); }

TEST(RopeMesher, SidesFollowTheOnScreenRadius) {
    const struct {
        float Px;
        int Sides;
    } cases[] = {{6, 8}, {10, 10}, {14, 12}, {20, 16}, {1, 6}, {200, 16}};
    for (const auto& c : cases) EXPECT_EQ(Desktop::RopeSidesFor(c.Px, 16), c.Sides) << c.Px << " px";
    EXPECT_EQ(Desktop::RopeSidesFor(20, 8), 8) << "the tier's cap wins";
}

TEST(RopeMesher, TubeHugsTheCentreLineWithUnitNormals) {
    Desktop::RopeMesher m;
    const auto pts = Arc(24, 0.0f);
    Desktop::RopeShape s;
    s.Key = 7;
    s.Points = pts;
    s.Radius = 0.06f;
    s.RadiusPx = 10;
    s.PixelsPerUnit = 160;
    m.Begin();
    const auto r = m.Add(s, {12, 3}, glm::vec3(-0.45f, 1.0f, 0.35f));
    m.End();
    ASSERT_GT(r.IndexCount, 0u);
    EXPECT_EQ(r.IndexCount % 3, 0u);
    for (uint32_t i : m.Indices()) ASSERT_LT(i, m.Vertices().size());
    // Every vertex lies at about one radius from the smoothed centre line.
    const auto& centre = m.LastCenterLine();
    for (const auto& v : m.Vertices()) {
        float best = 1e9f;
        for (const auto& c : centre) best = std::min(best, glm::distance(v.Position, c));
        ASSERT_LT(best, 0.06f * 1.05f);
        EXPECT_NEAR(glm::length(Unpack(v.Normal)), 1.0f, 0.01f);
        EXPECT_NEAR(glm::length(Unpack(v.Tangent)), 1.0f, 0.01f);
    }
    // The centre line passes through every particle.
    for (const auto& p : pts) {
        float best = 1e9f;
        for (const auto& c : centre) best = std::min(best, glm::distance(p, c));
        EXPECT_LT(best, 1e-4f);
    }
    // Shadow ribbon: two vertices per sample, on the ground.
    EXPECT_EQ(r.RibbonVertexCount, 2 * centre.size());
    for (const auto& v : m.Ribbon()) EXPECT_NEAR(v.Position.y, 0.003f, 1e-4f);
}

TEST(RopeMesher, FramesCarryOverSoPatternsDoNotSwim) {
    // The same rope moved a little: its first ring keeps its orientation
    // (seeded from the last frame), where a fresh rope starts from world up.
    Desktop::RopeMesher m;
    Desktop::RopeShape s;
    s.Key = 3;
    auto a = Arc(20, 0.0f);
    s.Points = a;
    m.Begin();
    m.Add(s, {12, 3}, {0, 1, 0});
    m.End();
    const glm::vec3 n0 = Unpack(m.Vertices()[0].Normal);
    auto b = Arc(20, 0.05f);
    s.Points = b;
    m.Begin();
    m.Add(s, {12, 3}, {0, 1, 0});
    m.End();
    EXPECT_GT(glm::dot(n0, Unpack(m.Vertices()[0].Normal)), 0.99f);
    // Degenerate input draws nothing rather than garbage.
    std::vector<glm::vec3> one = {glm::vec3(0.0f), glm::vec3(0.0f)};
    s.Points = one;
    m.Begin();
    EXPECT_EQ(m.Add(s, {12, 3}, {0, 1, 0}).IndexCount, 0u);
}

TEST(Particles, SameAgeSameParticlesAndTheyDie) {
    Desktop::ParticleEmitter e;
    e.Style = "sparks";
    e.Count = 36;
    e.Duration = 0.1f;
    e.Age = 0.2;
    e.Seed = 9;
    Desktop::ParticleScreen screen;
    std::vector<Desktop::ParticleInstance> a, b, s2;
    EXPECT_TRUE(Desktop::EmitParticles(e, screen, a, s2));
    EXPECT_TRUE(Desktop::EmitParticles(e, screen, b, s2));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])));
    for (const auto& p : a) EXPECT_GE(p.PosSize.y, 0.0f) << "no spark under the ground";
    a.clear();
    e.Age = 2.0;
    EXPECT_FALSE(Desktop::EmitParticles(e, screen, a, s2));
    e.Style = "confetti";
    e.Count = 500;
    e.Age = 1.0;
    screen.ConfettiCap = 60;
    std::vector<Desktop::ParticleInstance> w, c;
    Desktop::EmitParticles(e, screen, w, c);
    EXPECT_TRUE(w.empty());
    EXPECT_LE(c.size(), 60u);
    EXPECT_GT(c.size(), 30u);
}

TEST(Theme, EnvironmentNamesMapToThemes) {
    EXPECT_EQ(Desktop::ThemeIndexFromName("Scene_1"), 0);
    EXPECT_EQ(Desktop::ThemeIndexFromName("Scene_6"), 5);
    EXPECT_EQ(Desktop::ThemeIndexFromName("Scene_3(Clone)"), 2);
    EXPECT_EQ(Desktop::ThemeIndexFromName("Scene_7"), -1);
    EXPECT_EQ(Desktop::ThemeIndexFromName("Scene_"), -1);
    EXPECT_EQ(Desktop::ThemeIndexFromName("Stage_001"), -1);
    // An unlit colour round-trips: squared in, square root out.
    const glm::vec3 lin = Desktop::HexLinear(0xBB5566);
    EXPECT_NEAR(std::sqrt(lin.r) * 255.0f, 187.0f, 1e-3f);
}

TEST(PngWriter, WritesAReadablePngAndReportsBadPaths) {
    KwTest::TempDir dir;
    const std::string path = (dir.Path() / "shot.png").string();
    std::vector<uint8_t> px(4 * 3 * 4, 200);
    std::string error;
    ASSERT_TRUE(Desktop::WritePng(path, 4, 3, px, error)) << error;
    std::ifstream f(path, std::ios::binary);
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_FALSE(Desktop::WritePng((dir.Path() / "no/such/dir/x.png").string(), 4, 3, px, error));
    EXPECT_NE(error.find("no/such/dir"), std::string::npos);
    EXPECT_FALSE(Desktop::WritePng(path, 4, 3, std::vector<uint8_t>(5), error)) << "too few pixels";
}

}  // namespace
