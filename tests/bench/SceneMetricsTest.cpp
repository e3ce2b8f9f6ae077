// The benchmark's scene figures: stretch measured right on tiny hand-made ropes, crossings that
// flip counted as pass-through and reversed, and non-finite or malformed input refused with a
// message naming what is wrong instead of slipping through a max or a comparison.

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "SceneMetrics.h"

namespace {

using KwBench::SceneMetrics;
using KwBench::Snapshot;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct StretchCase {
    const char* Name;
    std::vector<glm::vec3> Rope;
    float Rest;
    float Factor;      // the solver's target, as a fraction of rest
    float Stretch;     // expected MaxStretch
    float Target;      // expected MaxTargetStretch
    float Shortening;  // expected MaxShorteningAfterSettling
};

TEST(SceneMetricsStretch, MeasuresTheLongestElementAgainstRestAndTarget) {
    const StretchCase cases[] = {
        {"one element 10 % long",
         {{0, 0, 0}, {1.1f, 0, 0}, {2.1f, 0, 0}},
         1.0f,
         0.98f,
         0.1f,
         1.1f / 0.98f - 1.0f,
         0.0f},
        {"diagonal element twice its rest",
         {{0, 0, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0.5f}},
         0.5f,
         1.0f,
         1.0f,
         1.0f,
         0.0f},
        {"at rest, 2 % over a slack target",
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}},
         1.0f,
         0.98f,
         0.0f,
         1.0f / 0.98f - 1.0f,
         0.0f},
        {"compressed: no stretch, 10 % short", {{0, 0, 0}, {0.9f, 0, 0}, {1.8f, 0, 0}}, 1.0f, 1.0f, 0.0f, 0.0f, 0.1f},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Snapshot s{c.Rope};
        SceneMetrics m(s, {c.Rest}, {0.1f});
        const float factor[] = {c.Factor};
        m.Observe(s, 61, factor);
        EXPECT_NEAR(m.MaxStretch(), c.Stretch, 1e-6f);
        EXPECT_NEAR(m.MaxTargetStretch(), c.Target, 1e-6f);
        EXPECT_NEAR(m.MaxShorteningAfterSettling(), c.Shortening, 1e-6f);
    }
}

TEST(SceneMetricsStretch, KeepsTheWorstStepAndCountsStepsOverOnePercent) {
    const Snapshot straight{{{0, 0, 0}, {1, 0, 0}}};
    const Snapshot longer{{{0, 0, 0}, {1.05f, 0, 0}}};
    const Snapshot slight{{{0, 0, 0}, {1.005f, 0, 0}}};
    SceneMetrics m(straight, {1.0f}, {0.1f});
    m.Observe(slight, 1);
    m.Observe(longer, 2);
    m.Observe(straight, 3);
    EXPECT_NEAR(m.MaxStretch(), 0.05f, 1e-6f);
    EXPECT_EQ(m.StepsOverOnePercent(), 1);
    EXPECT_EQ(m.MaxShorteningAfterSettling(), 0.0f) << "steps before 61 are settling";
}

// Rope 0 along x at height 0.1, rope 1 along z at height `y1`, both from -1 to 1 in `n`
// particles: one crossing at the origin (beyond the first chunk of 16 when n is large).
Snapshot Cross(float y1, int n) {
    Snapshot s(2);
    for (int k = 0; k < n; ++k) {
        const float t = -1.0f + 2.0f * float(k) / float(n - 1);
        s[0].push_back({t, 0.1f, 0.0f});
        s[1].push_back({0.0f, y1, t});
    }
    return s;
}

TEST(SceneMetricsCrossings, CountsFusedPassedAndReversedPairs) {
    for (int n : {3, 41}) {
        SCOPED_TRACE(std::to_string(n) + " particles a rope");
        const float rest = 2.0f / float(n - 1);
        SceneMetrics m(Cross(0.3f, n), {rest, rest}, {0.05f, 0.05f});
        ASSERT_EQ(m.CrossingPairs(), 1);
        m.Observe(Cross(0.3f, n), 1);
        EXPECT_EQ(m.FusedPairs(), 0);
        EXPECT_EQ(m.PassThroughPairs(), 0);

        m.Observe(Cross(0.12f, n), 2);  // centres 0.02 apart: 0.08 of overlap, 1.6 radii
        EXPECT_EQ(m.FusedPairs(), 1);
        EXPECT_NEAR(m.DeepestOverlap(), 1.6f, 1e-4f);

        m.Observe(Cross(-0.2f, n), 3);  // rope 1 now under rope 0: it went through
        m.Observe(Cross(0.3f, n), 4);   // and back
        EXPECT_EQ(m.PassThroughPairs(), 1) << "a pass-through is counted even if the rope comes back";
        m.Finish(Cross(0.3f, n));
        EXPECT_EQ(m.ReversedPairs(), 0);

        SceneMetrics stays(Cross(0.3f, n), {rest, rest}, {0.05f, 0.05f});
        stays.Observe(Cross(-0.2f, n), 1);
        stays.Finish(Cross(-0.2f, n));
        EXPECT_EQ(stays.PassThroughPairs(), 1);
        EXPECT_EQ(stays.ReversedPairs(), 1);
        EXPECT_EQ(stays.FusedPairs(), 0) << "never closer than two radii at a step's end";
    }
}

// Rope 0 straight along x at height 0.1; rope 1 crosses it over the top at x = -0.5, then (when
// `draped`) turns back and forth in the top view so that it runs under rope 0 twice more, in
// opposite directions, as a rope pushed into an S under another does. `throughAtStart` puts the
// first crossing under rope 0 instead, as if rope 1 had gone through there.
Snapshot Draped(bool draped, bool throughAtStart) {
    const float y0 = throughAtStart ? -0.1f : 0.3f;
    Snapshot s{{{-1, 0.1f, 0}, {0, 0.1f, 0}, {1, 0.1f, 0}}};
    if (draped)
        s.push_back({{-0.5f, y0, -1},
                     {-0.5f, y0, 0.3f},
                     {-0.3f, -0.1f, 0.3f},
                     {-0.2f, -0.1f, -0.3f},
                     {0.2f, -0.1f, -0.3f},
                     {0.3f, -0.1f, 1}});
    else
        s.push_back({{-0.5f, y0, -1},
                     {-0.5f, y0, -0.5f},
                     {-0.5f, y0, 0.3f},
                     {-0.5f, y0, 0.5f},
                     {-0.5f, y0, 0.7f},
                     {-0.5f, y0, 1}});
    return s;
}

TEST(SceneMetricsCrossings, ADrapedRopeIsNoPassThroughButAFlippedCrossingIs) {
    struct Case {
        const char* Name;
        Snapshot After;
        int Passed;
    };
    const Case cases[] = {
        {"pushed into an S under the other", Draped(true, false), 0},
        {"pushed into an S, first crossing went through", Draped(true, true), 1},
        {"straight, went through", Draped(false, true), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SceneMetrics m(Draped(false, false), {1.0f, 0.5f}, {0.02f, 0.02f});
        ASSERT_EQ(m.CrossingPairs(), 1);
        m.Observe(c.After, 1);
        m.Finish(c.After);
        EXPECT_EQ(m.PassThroughPairs(), c.Passed);
        EXPECT_EQ(m.ReversedPairs(), c.Passed);
    }
}

void ExpectRejected(const std::function<void()>& call, const std::string& says) {
    try {
        call();
        ADD_FAILURE() << "accepted; expected an error saying \"" << says << "\"";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
    }
}

TEST(SceneMetricsInput, NonFiniteOrMalformedInputIsRefusedWithWhatIsWrong) {
    const Snapshot good{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}};
    Snapshot nan = good;
    nan[1][2].y = kNaN;
    Snapshot inf = good;
    inf[0][1].x = kInf;
    Snapshot shorter = good;
    shorter[1].pop_back();
    const std::vector<float> rest{1.0f, 1.0f}, radius{0.1f, 0.1f};

    struct Case {
        const char* Name;
        std::function<void()> Call;
        const char* Says;
    };
    const Case cases[] = {
        {"NaN in the initial state", [&] { SceneMetrics m(nan, rest, radius); }, "rope 1 particle 2 is not finite"},
        {"NaN after a step",
         [&] {
             SceneMetrics m(good, rest, radius);
             m.Observe(nan, 7);
         },
         "rope 1 particle 2 is not finite at step 7"},
        {"infinity after a step",
         [&] {
             SceneMetrics m(good, rest, radius);
             m.Observe(inf, 3);
         },
         "rope 0 particle 1 is not finite at step 3"},
        {"NaN in the final state",
         [&] {
             SceneMetrics m(good, rest, radius);
             m.Finish(nan);
         },
         "final state: rope 1 particle 2 is not finite"},
        {"NaN target factor",
         [&] {
             SceneMetrics m(good, rest, radius);
             const float f[] = {1.0f, kNaN};
             m.Observe(good, 2, f);
         },
         "rope 1: target factor"},
        {"rope lost a particle",
         [&] {
             SceneMetrics m(good, rest, radius);
             m.Observe(shorter, 1);
         },
         "rope 1 has 2 particles, expected 3"},
        {"zero rest length",
         [&] {
             SceneMetrics m(good, {1.0f, 0.0f}, radius);
         },
         "rope 1: rest length"},
        {"NaN radius",
         [&] {
             SceneMetrics m(good, rest, {kNaN, 0.1f});
         },
         "rope 0: radius"},
        {"fewer radii than ropes", [&] { SceneMetrics m(good, rest, {0.1f}); },
         "2 ropes but 2 rest lengths and 1 radii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRejected(c.Call, c.Says);
    }
}

TEST(SceneMetricsInput, MarkNonFiniteCountsEachParticleOnce) {
    Snapshot s{{{0, 0, 0}, {kNaN, 0, 0}}, {{0, kInf, 0}, {1, 1, 1}}};
    std::vector<std::vector<char>> seen;
    EXPECT_EQ(KwBench::MarkNonFinite(s, seen), 2);
    s[1][1].z = kNaN;
    EXPECT_EQ(KwBench::MarkNonFinite(s, seen), 1) << "only the newly non-finite particle";
    EXPECT_EQ(KwBench::MarkNonFinite(s, seen), 0);
}

}  // namespace
