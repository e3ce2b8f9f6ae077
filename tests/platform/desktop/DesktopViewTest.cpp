#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/gtc/packing.hpp>

#include "platform/desktop/DynamicResolution.h"
#include "platform/desktop/Particles.h"
#include "platform/desktop/PngWriter.h"
#include "platform/desktop/RopeMesher.h"
#include "platform/desktop/Theme.h"
#include "platform/desktop/UiSnapshotAdapter.h"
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
    // Shadow ribbon: whole triangles, on the ground, one quad a span at most.
    EXPECT_EQ(r.RibbonVertexCount % 3, 0u);
    EXPECT_GT(r.RibbonVertexCount, 0u);
    EXPECT_LE(r.RibbonVertexCount, 6 * (centre.size() - 1));
    for (const auto& v : m.Ribbon()) EXPECT_NEAR(v.Position.y, 0.003f, 1e-4f);
}

// Signed area of a ground triangle seen from above.
float GroundArea(const Desktop::RibbonVertex& a, const Desktop::RibbonVertex& b, const Desktop::RibbonVertex& c) {
    return 0.5f * ((b.Position.x - a.Position.x) * (c.Position.z - a.Position.z) -
                   (c.Position.x - a.Position.x) * (b.Position.z - a.Position.z));
}

TEST(RopeMesher, ShadowRibbonNeverFoldsOverItself) {
    // Ropes that bend tighter than their shadow is wide: a hairpin on the
    // ground, a zig-zag, and a rope rising straight up to a lifted handle
    // (its tangent vertical, so only the projected line says which way is
    // across). A folded strip shows as triangles facing the other way.
    std::vector<glm::vec3> hairpin, zigzag, rising;
    for (int i = 0; i < 24; ++i) {
        const float a = 3.14159f * float(i) / 23.0f;
        hairpin.push_back({0.12f * std::cos(a), 0.06f, 0.12f * std::sin(a)});
        zigzag.push_back({0.08f * float(i), 0.06f, (i % 2) ? 0.07f : 0.0f});
    }
    for (int i = 0; i < 12; ++i) rising.push_back({0.1f * float(i), 0.06f, 0.0f});
    for (int i = 1; i < 12; ++i) rising.push_back({1.1f + 0.001f * float(i % 2), 0.06f + 0.15f * float(i), 0.0f});
    const struct {
        const char* Name;
        const std::vector<glm::vec3>& Points;
    } cases[] = {{"hairpin", hairpin}, {"zig-zag", zigzag}, {"rising to a lifted handle", rising}};
    for (const auto& c : cases) {
        Desktop::RopeMesher m;
        Desktop::RopeShape s;
        s.Key = 1;
        s.Points = c.Points;
        s.Radius = 0.06f;
        s.RadiusPx = 12;
        s.PixelsPerUnit = 200;
        m.Begin();
        const auto r = m.Add(s, {12, 3}, glm::vec3(-0.45f, 1.0f, 0.35f));
        ASSERT_GE(r.RibbonVertexCount, 6u) << c.Name << ": the shadow is still drawn";
        int positive = 0, negative = 0;
        for (uint32_t i = r.FirstRibbonVertex; i + 2 < r.FirstRibbonVertex + r.RibbonVertexCount; i += 3) {
            const float area = GroundArea(m.Ribbon()[i], m.Ribbon()[i + 1], m.Ribbon()[i + 2]);
            if (std::abs(area) > 1e-8f) (area > 0.0f ? positive : negative)++;
            for (uint32_t k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(m.Ribbon()[i + k].Position.x)) << c.Name;
        }
        EXPECT_TRUE(positive == 0 || negative == 0)
            << c.Name << ": " << positive << " triangles one way, " << negative << " the other";
    }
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

TEST(Particles, MatchBurstsAlongWhereTheRopeLay) {
    // The burst's pieces start along the rope's old centre line, not in a
    // ring round the rod, rise on average, and are gone after 0.7 s.
    std::vector<glm::vec3> line;
    for (int i = 0; i < 20; ++i) line.push_back({-2.0f + 0.2f * float(i), 0.06f, 1.0f});
    Desktop::ParticleEmitter e;
    e.Style = "burst";
    e.Color = {0.73f, 0.33f, 0.4f, 1.0f};
    e.Position = {-2.0f, 1.0f, 1.0f};
    e.Seed = 5;
    e.Line = line;
    Desktop::ParticleScreen screen;
    std::vector<Desktop::ParticleInstance> born, later, none, s2;
    e.Age = 0.0;
    ASSERT_TRUE(Desktop::EmitParticles(e, screen, born, s2));
    EXPECT_EQ(born.size(), 40u) << "36 pieces and 4 emblem pieces";
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& p : born) {
        minX = std::min(minX, p.PosSize.x);
        maxX = std::max(maxX, p.PosSize.x);
        EXPECT_NEAR(p.PosSize.z, 1.0f, 1e-3f);
    }
    EXPECT_LT(minX, -1.5f);
    EXPECT_GT(maxX, 1.3f) << "pieces spread over the whole rope";
    e.Age = 0.2;
    Desktop::EmitParticles(e, screen, later, s2);
    ASSERT_EQ(later.size(), born.size());
    float rise = 0.0f;
    for (size_t i = 0; i < later.size(); ++i) rise += later[i].PosSize.y - born[i].PosSize.y;
    EXPECT_GT(rise / float(later.size()), 0.1f);
    e.Age = 0.71;
    EXPECT_FALSE(Desktop::EmitParticles(e, screen, none, s2));
    // Without a line the burst starts at the rod.
    e.Line = {};
    e.Age = 0.0;
    born.clear();
    Desktop::EmitParticles(e, screen, born, s2);
    for (const auto& p : born) EXPECT_NEAR(p.PosSize.x, -2.0f, 1e-3f);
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

namespace {

// Frame times of a scene whose cost is a fixed part plus a part that goes
// with its pixels, fed to the controller until it settles.
// A frame's cost: a fixed part, the scene's pixels, and the pass that
// stretches a scaled-down scene onto the window.
float Settle(Desktop::DynamicResolution& d, double fixedMs, double fullSceneMs, int frames, double stretchMs = 0.0) {
    for (int i = 0; i < frames; ++i) {
        const double s = d.Scale();
        d.AddFrame(fixedMs + fullSceneMs * s * s + (s < 1.0 ? stretchMs : 0.0));
    }
    return d.Scale();
}

}  // namespace

TEST(DynamicResolution, ScaleFollowsTheFrameTime) {
    const struct {
        const char* Name;
        double FixedMs, SceneMs, StretchMs;
        float Lo, Hi;
    } cases[] = {
        {"fast machine stays sharp", 3.0, 5.0, 0.0, 1.0f, 1.0f},
        {"slow machine drops until the frame fits", 4.0, 30.0, 0.0, 0.5f, 0.65f},
        {"hopeless machine stops at half", 20.0, 30.0, 0.0, 0.5f, 0.5f},
        {"in between settles in between", 4.0, 14.0, 0.0, 0.75f, 0.95f},
        {"a cheap stretch still pays", 4.0, 30.0, 2.0, 0.5f, 0.65f},
        {"a stretch dearer than it saves keeps full size", 8.0, 10.0, 10.0, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        Desktop::DynamicResolution d;
        const float s = Settle(d, c.FixedMs, c.SceneMs, 600, c.StretchMs);
        EXPECT_GE(s, c.Lo) << c.Name;
        EXPECT_LE(s, c.Hi) << c.Name;
        // Settled means settled: no swinging between two sizes.
        std::set<float> seen;
        for (int i = 0; i < 200; ++i) {
            Settle(d, c.FixedMs, c.SceneMs, 1, c.StretchMs);
            seen.insert(d.Scale());
        }
        EXPECT_EQ(seen.size(), 1u) << c.Name;
    }
}

TEST(DynamicResolution, ADropThatDidNotHelpIsTriedAgainOnlyAfterAWhile) {
    Desktop::DynamicResolution::Settings s;
    s.HoldWindows = 10;
    Desktop::DynamicResolution d(s);
    // Every smaller size costs more than full size (a dear stretch).
    std::vector<float> scales;
    for (int i = 0; i < 8 * 40; ++i) {
        d.AddFrame(d.Scale() < 1.0f ? 30.0 : 18.0);
        scales.push_back(d.Scale());
    }
    const auto smaller = std::count_if(scales.begin(), scales.end(), [](float k) { return k < 1.0f; });
    EXPECT_GT(smaller, 0) << "it does try";
    EXPECT_LT(smaller, long(scales.size()) / 8) << "but spends few frames there";
    EXPECT_EQ(d.Scale(), 1.0f);

    // A slow patch at full size makes even a dear stretch look good for a
    // window; once the patch is over, the smaller scene is no faster than
    // full size was, and it goes back.
    Desktop::DynamicResolution e(s);
    for (int i = 0; i < 8 * 6; ++i) e.AddFrame(12.0);
    for (int i = 0; i < 8; ++i) e.AddFrame(60.0);
    EXPECT_LT(e.Scale(), 1.0f) << "the slow patch made it drop";
    for (int i = 0; i < 8 * 4; ++i) e.AddFrame(e.Scale() < 1.0f ? 13.0 : 12.0);
    EXPECT_EQ(e.Scale(), 1.0f);

    // A slow start at full size, then small frames slower than full size
    // now is, and still over the budget: full size is measured again.
    s.RetryWindows = 8;
    Desktop::DynamicResolution g(s);
    for (int i = 0; i < 8 * 5; ++i) g.AddFrame(g.Scale() < 1.0f ? 40.0 : 60.0);
    EXPECT_LT(g.Scale(), 1.0f);
    int small = 0;
    for (int i = 0; i < 8 * 40; ++i) {
        g.AddFrame(g.Scale() < 1.0f ? 25.0 : 18.0);
        small += g.Scale() < 1.0f;
    }
    EXPECT_LT(small, 8 * 40 / 4) << "mostly at full size";
}

TEST(DynamicResolution, RecoversAfterASlowPatchAndIgnoresNonsense) {
    Desktop::DynamicResolution d;
    Settle(d, 0.0, 80.0, 200);  // a long slow patch (another program busy)
    EXPECT_EQ(d.Scale(), 0.5f);
    Settle(d, 0.0, 5.0, 2000);
    EXPECT_EQ(d.Scale(), 1.0f) << "back to full size once frames are fast again";
    // One spike does not move it; non-finite or negative times are ignored.
    for (int i = 0; i < 7; ++i) d.AddFrame(5.0);
    d.AddFrame(200.0);
    EXPECT_EQ(d.Scale(), 1.0f);
    for (int i = 0; i < 64; ++i) {
        d.AddFrame(std::nan(""));
        d.AddFrame(-3.0);
        d.AddFrame(INFINITY);
    }
    EXPECT_EQ(d.Scale(), 1.0f);
    // A fixed scale holds whatever the frame time.
    d.Fix(0.75f);
    Settle(d, 0.0, 80.0, 100);
    EXPECT_EQ(d.Scale(), 0.75f);
    d.Fix(0.1f);
    EXPECT_EQ(d.Scale(), 0.5f) << "clamped to the allowed range";
}

TEST(UiText, LongLinesWrapAtSpacesToTheirBox) {
    Desktop::UiStyle style;  // no fonts: widths from the average advance
    const struct {
        const char* Text;
        float Width;
        size_t Lines;
    } cases[] = {
        {"A rope clears only when it touches no other rope", 840.0f, 2},
        {"Lift a rope end", 840.0f, 1},
        {"Unbreakablewordlongerthanthebox", 200.0f, 1},
        {"two  spaces", 1.0f, 2},
        {"", 100.0f, 1},
    };
    for (const auto& c : cases) {
        const auto lines = Desktop::WrapLine(c.Text, c.Width, 57.0f, false, style);
        EXPECT_EQ(lines.size(), c.Lines) << c.Text;
        std::string joined;
        for (const auto& l : lines) {
            joined += (joined.empty() ? "" : " ") + l;
            if (lines.size() > 1 && l.find(' ') != std::string::npos) {
                EXPECT_LE(57.0f * 0.6f * float(l.size()), c.Width) << "'" << l << "' overflows";
            }
        }
        if (c.Lines > 1 && std::string(c.Text).find("  ") == std::string::npos) {
            EXPECT_EQ(joined, c.Text) << "no word lost";
        }
    }
    // With the renderer's measure it wraps where the fonts say.
    style.MeasureText = [](const std::string& t, float, bool) { return float(t.size()) * 10.0f; };
    const auto lines = Desktop::WrapLine("aaaa bbbb cccc", 95.0f, 20.0f, false, style);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa bbbb", "cccc"}));
}
