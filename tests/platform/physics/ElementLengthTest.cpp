// Ropes keep their length: no element grows past its rest length, in the crossing scene with
// and without a drag, and in a long rope swinging free; a rope laid out at full length eases
// into its slack instead of jerking.

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace RopeSimTest {
namespace {

// Largest element length over rest length, minus 1, over all ropes of the solver.
float MaxElementStretch(const Solver& s, const std::vector<ActorId>& ropes) {
    float worst = -1.0f;
    for (ActorId rope : ropes) {
        const std::vector<glm::vec3> p = RopePositions(s, rope);
        const float rest = s.RestLength(rope) / float(p.size() - 1);
        for (size_t k = 0; k + 1 < p.size(); ++k) worst = std::max(worst, glm::length(p[k + 1] - p[k]) / rest - 1.0f);
    }
    return worst;
}

struct CrossingCase {
    const char* Name;
    bool ShortBelow;
    bool Drag;
};

class CrossingStretch : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(CrossingStretch, NoElementGrowsPastOnePercentOfItsRest) {
    const CrossingCase c = GetParam();
    Solver s(ReferenceSettings());
    const ReferenceScene scene = BuildCrossingScene(s, c.ShortBelow);
    ASSERT_TRUE(scene.Error.empty()) << scene.Error;
    std::vector<ActorId> ropes;
    for (const SceneRope& r : scene.Ropes) ropes.push_back(r.Actor);
    float worst = -1.0f;
    int worstStep = 0;
    for (int step = 1; step <= 420; ++step) {
        if (c.Drag) s.SetPinTarget(scene.Ropes[0].PinB, DragTarget(scene.Ropes[0], step, scene.Drag));
        s.Step();
        const float stretch = MaxElementStretch(s, ropes);
        if (stretch > worst) {
            worst = stretch;
            worstStep = step;
        }
    }
    // The ropes start at their full length along their paths and fall onto each other; one of
    // them is dragged within half a percent of taut across four others.
    EXPECT_LT(worst, 0.01f) << "at step " << worstStep;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CrossingStretch,
                         ::testing::Values(CrossingCase{"LongBelow", false, false},
                                           CrossingCase{"ShortBelow", true, false},
                                           CrossingCase{"LongBelowDragged", false, true},
                                           CrossingCase{"ShortBelowDragged", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ElementLength, ALongRopeSwingingFromOneEndKeepsItsLength) {
    // 96 particles released horizontally from one pin: the fall pulls hardest on the elements
    // near the pin, which a sweep that carries corrections one element at a time leaves long.
    Solver s;
    const float rest = 3.8f;
    RopeBlueprint bp = MakePolylineRope({{0, 4, 0}, {rest, 4, 0}}, 96, 0.02f, rest, MakePhase(1), glm::vec4(1.0f));
    const ActorId rope = s.AddRope(bp).Value;
    ASSERT_TRUE(s.Pin(rope, 0, {0, 4, 0}));
    float worst = -1.0f;
    for (int step = 1; step <= 90; ++step) {
        s.Step();
        worst = std::max(worst, MaxElementStretch(s, {rope}));
    }
    EXPECT_LT(worst, 0.005f);
    EXPECT_LT(s.Position(s.FirstParticle(rope) + 95).y, 2.0f) << "the rope did swing down";
}

// Ropes that a substep count made for the radius alone leaves long: elements far shorter than
// the particles (the crossing layout with 256 particles a rope: its substeps follow the element
// length), and an end dragged at twice MaxHandleSpeed across the others (faster than a free
// particle may move: that step gets more substeps), also with AdaptToPinPace.
struct FastCase {
    const char* Name;
    int Count;
    float Speed;  // u/s of rope 0's end B from step 60, 0 = held
    bool AdaptToPinPace;
    float MaxStretch;
};

class FineOrFast : public ::testing::TestWithParam<FastCase> {};

TEST_P(FineOrFast, ElementsStayWithinTheirRestAndCrossingsHold) {
    const FastCase c = GetParam();
    SolverSettings settings = ReferenceSettings();
    settings.MaxParticles = 8 * c.Count + 64;
    settings.AdaptToPinPace = c.AdaptToPinPace;
    Solver s(settings);
    AddGround(s);
    std::vector<ActorId> ropes;
    std::vector<PinId> ends;
    const float offsets[] = {-0.6f, -0.2f, 0.2f, 0.6f};
    for (int k = 0; k < 8; ++k) {
        const bool alongX = k < 4;
        const float o = offsets[k % 4], rest = alongX ? 2.52f : 2.36f;
        const glm::vec3 a = alongX ? glm::vec3(-1, 0.6f, o) : glm::vec3(o, 0.6f, -1);
        const glm::vec3 b = alongX ? glm::vec3(1, 0.6f, o) : glm::vec3(o, 0.6f, 1);
        RopeBlueprint bp = MakePolylineRope(TrapezoidPath(a, b, alongX ? 0.15f : 0.25f, rest), c.Count, 0.02f, rest,
                                            MakePhase(k + 1), glm::vec4(1.0f));
        ropes.push_back(s.AddRope(bp).Value);
        ASSERT_TRUE(s.Pin(ropes.back(), 0, a));
        ends.push_back(s.Pin(ropes.back(), c.Count - 1, b).Value);
    }
    std::vector<std::vector<int>> order(8, std::vector<int>(8, 0));
    for (int i = 0; i < 4; ++i)
        for (int j = 4; j < 8; ++j) order[i][j] = CrossingOrder(RopePositions(s, ropes[i]), RopePositions(s, ropes[j]));
    const glm::vec3 from{1, 0.6f, -0.6f};
    float worst = -1.0f;
    for (int step = 1; step <= 150; ++step) {
        if (c.Speed > 0.0f) {
            const float travelled = std::clamp(c.Speed * (float(step) - 60.0f) / 60.0f, 0.0f, 1.2f);
            ASSERT_TRUE(s.SetPinTarget(ends[0], from + glm::vec3(0, -0.25f, 1.2f) * (travelled / 1.2247f)));
        }
        s.Step();
        worst = std::max(worst, MaxElementStretch(s, ropes));
    }
    EXPECT_LT(worst, c.MaxStretch);
    for (int i = 0; i < 4; ++i)
        for (int j = 4; j < 8; ++j)
            EXPECT_EQ(CrossingOrder(RopePositions(s, ropes[i]), RopePositions(s, ropes[j])), order[i][j])
                << "ropes " << i << " and " << j;
}

INSTANTIATE_TEST_SUITE_P(Ropes, FineOrFast,
                         ::testing::Values(FastCase{"Fine256", 256, 0.0f, false, 0.01f},
                                           FastCase{"DraggedAtTen", 64, 10.0f, false, 0.01f},
                                           FastCase{"DraggedAtTenWithPinPace", 64, 10.0f, true, 0.02f}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PinPace, OnlyAPinThatOutrunsItsRopeAddsSubsteps) {
    // Substeps cost time in every rope: a drag at the handle speed the count covers keeps it; a
    // pin moving more than half a radius a substep (the free particles' limit) raises it for
    // that step only.
    Solver s(ReferenceSettings());
    const glm::vec3 a{-1.0f, 0.6f, 0.0f}, b{1.0f, 0.6f, 0.0f};
    RopeBlueprint bp =
        MakePolylineRope(TrapezoidPath(a, b, 0.15f, 2.52f), 64, 0.02f, 2.52f, MakePhase(1), glm::vec4(1.0f));
    const ActorId rope = s.AddRope(bp).Value;
    ASSERT_TRUE(s.Pin(rope, 0, a));
    const PinId end = s.Pin(rope, 63, b).Value;
    s.Step();
    const int base = s.Substeps();
    glm::vec3 at = b;
    struct Move {
        float Speed;
        bool More;
    };
    for (const Move m : {Move{5.0f, false}, Move{10.0f, true}, Move{0.0f, false}, Move{40.0f, false}}) {
        SCOPED_TRACE(m.Speed);
        at.z += m.Speed / 60.0f;
        ASSERT_TRUE(s.SetPinTarget(end, at));
        s.Step();
        // 40 u/s is three times MaxHandleSpeed: a jump, solved like a drag at the handle speed.
        EXPECT_EQ(s.Substeps() > base, m.More) << s.Substeps() << " against " << base;
    }
}

TEST(HiddenSlack, ARopeLaidOutAtFullLengthEasesIntoItsSlackWithoutAJolt) {
    Solver s(ReferenceSettings());
    AddGround(s);
    const glm::vec3 a{-1.0f, 0.6f, 0.0f}, b{1.0f, 0.6f, 0.0f};
    const float rest = 2.52f;
    RopeBlueprint bp =
        MakePolylineRope(TrapezoidPath(a, b, 0.15f, rest), 64, 0.02f, rest, MakePhase(1), glm::vec4(1.0f));
    const ActorId rope = s.AddRope(bp).Value;
    ASSERT_TRUE(s.Pin(rope, 0, a));
    ASSERT_TRUE(s.Pin(rope, 63, b));
    s.Step();
    float fastest = 0.0f;
    for (int i = s.FirstParticle(rope); i < s.FirstParticle(rope) + 64; ++i)
        fastest = std::max(fastest, glm::length(s.Velocity(i)));
    // Falling from this taut layout alone moves its corners at about 0.6 u/s after one step;
    // pulling the rope 2 % shorter within the step throws them about at over 5 u/s.
    EXPECT_LT(fastest, 1.0f);
    for (int step = 0; step < 60; ++step) s.Step();
    EXPECT_LT(s.RopeLength(rope), 0.985f * s.RestLength(rope)) << "the slack has set in after a second";
}

// A rope whose end is pulled up into the rope lying across it, into a pose reachable only if the
// upper rope lifts to its full length (with 2 % hidden slack in both ropes it is not): with
// YieldWhenPressed both give up their slack where the contact needs it, the elements stay
// within 1 % of rest at every pace, the pulled rope stays under the other, and once the pull is
// undone the slack sets in again.
class PulledAcross : public ::testing::TestWithParam<float> {};

TEST_P(PulledAcross, TheRopeAcrossLiftsToItsFullLengthWithoutStretching) {
    const float speed = GetParam();
    SolverSettings settings = ReferenceSettings();
    settings.YieldWhenPressed = true;
    Solver s(settings);
    AddGround(s);
    const glm::vec3 pa{-1.0f, 0.45f, 0.0f}, pb{0.3f, 0.45f, 0.0f}, oa{0.0f, 0.3f, -1.0f}, ob{0.0f, 0.3f, 1.0f};
    const ActorId lower =
        s.AddRope(MakePolylineRope(TrapezoidPath(pa, pb, 0.05f, 1.9f), 64, 0.02f, 1.9f, MakePhase(1), glm::vec4(1)))
            .Value;
    const ActorId upper =
        s.AddRope(MakePolylineRope(TrapezoidPath(oa, ob, 0.2f, 2.05f), 64, 0.02f, 2.05f, MakePhase(2), glm::vec4(1)))
            .Value;
    ASSERT_TRUE(s.Pin(lower, 0, pa));
    const PinId end = s.Pin(lower, 63, pb).Value;
    ASSERT_TRUE(s.Pin(upper, 0, oa));
    ASSERT_TRUE(s.Pin(upper, 63, ob));
    for (int step = 0; step < 60; ++step) s.Step();
    ASSERT_EQ(CrossingOrder(RopePositions(s, lower), RopePositions(s, upper)), -1);
    float worst = -1.0f, highest = 0.0f;
    auto pull = [&](float from, float to) {
        const float steps = std::ceil(std::fabs(to - from) * 60.0f / speed);
        for (int step = 1; step <= int(steps) + 60; ++step) {
            const float k = std::min(1.0f, float(step) / steps);
            ASSERT_TRUE(s.SetPinTarget(end, pb + glm::vec3(0.0f, from + (to - from) * k, 0.0f)));
            s.Step();
            worst = std::max(worst, MaxElementStretch(s, {lower, upper}));
            highest = std::max(highest, s.Position(s.FirstParticle(upper) + 32).y);
        }
    };
    pull(0.0f, 0.8f);
    EXPECT_LT(worst, 0.01f) << "up";
    // Lifted at its full length between pins 2 apart its middle rises above the pins' 0.3; a
    // rope pulled through it would leave it sagging below them.
    EXPECT_GT(highest, 0.4f);
    EXPECT_EQ(CrossingOrder(RopePositions(s, lower), RopePositions(s, upper)), -1) << "pulled through";
    pull(0.8f, 0.0f);
    for (int step = 0; step < 120; ++step) s.Step();
    EXPECT_LT(worst, 0.01f) << "down";
    EXPECT_FALSE(s.IsTouching(upper));
    EXPECT_LT(s.RopeLength(upper), 0.99f * s.RestLength(upper)) << "the slack is back";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PulledAcross, ::testing::Values(2.0f, 5.0f, 10.0f),
                         [](const auto& info) { return "At" + std::to_string(int(info.param)); });

}  // namespace
}  // namespace RopeSimTest

namespace RopeSimTest {
namespace {

// The solver's own figure of the longest element is what a caller reads off the positions: near
// 0 for a slack rope, the pins' excess for a rope pulled past its rest length, 0 for a stale id.
TEST(MaxElementStretch, ReadsTheLongestElementOffThePositions) {
    struct Case {
        const char* Name;
        float PinDistanceOverRest;  // where the pins end up
        float AtLeast, AtMost;      // the figure after a second
    };
    // Pulled past rest, the elements share at least the pins' excess (how unevenly is the length
    // pass's business, not this figure's).
    const Case cases[] = {
        {"slack", 0.8f, 0.0f, 0.001f},
        {"pulled 20 % past rest", 1.2f, 0.19f, 1e30f},
    };
    for (const Case& c : cases) {
        Solver s(ReferenceSettings());
        AddGround(s);
        const float rest = 1.5f;
        const TestRope r = AddPinnedRope(s, {-0.6f, 0.5f, 0.0f}, {0.6f, 0.5f, 0.0f}, rest, 32, 0.03f, 1);
        const float half = 0.5f * c.PinDistanceOverRest * rest;
        for (int step = 1; step <= 60; ++step) {
            const float k = std::min(1.0f, float(step) / 30.0f);
            ASSERT_TRUE(s.SetPinTarget(r.A, {-(0.6f + (half - 0.6f) * k), 0.5f, 0.0f}));
            ASSERT_TRUE(s.SetPinTarget(r.B, {0.6f + (half - 0.6f) * k, 0.5f, 0.0f}));
            s.Step();
        }
        const float figure = s.MaxElementStretch(r.Actor);
        EXPECT_NEAR(figure, std::max(0.0f, MaxElementStretch(s, {r.Actor})), 1e-5f) << c.Name;
        EXPECT_GE(figure, c.AtLeast) << c.Name;
        EXPECT_LE(figure, c.AtMost) << c.Name;
        ASSERT_TRUE(s.RemoveRope(r.Actor));
        EXPECT_EQ(s.MaxElementStretch(r.Actor), 0.0f) << c.Name << ": a removed rope";
    }
}

}  // namespace
}  // namespace RopeSimTest
namespace RopeSimTest {
namespace {

// A handle lifted and flown across the board the way the game's handles go from rod to rod
// (eased, 5.2 units in a few frames, far faster than MaxHandleSpeed) over a slack rope of the
// game's size: with FollowFastHands the rope follows it, no element longer than 1 % over rest
// at any step, and the pin lands where it was sent. By default such a flight is a jump, and the
// elements next to the hand trail behind it at 1.9-2.7 times their rest (20-8 frames).
struct FlightCase {
    const char* Name;
    int Frames;
};

class HandFlight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(HandFlight, TheRopeFollowsAFlyingHandWithoutStretching) {
    SolverSettings settings;
    settings.FollowFastHands = true;
    Solver s(settings);
    AddGround(s);
    const glm::vec3 a{0.0f, 0.06f, 0.0f}, b{0.0f, 0.06f, 3.0f};
    const ActorId rope =
        s.AddRope(MakePolylineRope({a, {0.8f, 0.06f, 1.5f}, b}, 61, 0.06f, 6.0f, MakePhase(1), glm::vec4(1.0f))).Value;
    ASSERT_TRUE(s.Pin(rope, 0, a));
    const PinId end = s.Pin(rope, 60, b).Value;
    for (int step = 0; step < 120; ++step) s.Step();
    float worst = 0.0f;
    int worstStep = -1, step = 0;
    auto go = [&](glm::vec3 at) {
        ASSERT_TRUE(s.SetPinTarget(end, at));
        s.Step();
        ++step;
        if (s.MaxElementStretch(rope) > worst) {
            worst = s.MaxElementStretch(rope);
            worstStep = step;
        }
    };
    const glm::vec3 top = b + glm::vec3(0.0f, 1.0f, 0.0f), there = top + glm::vec3(1.5f, 0.0f, -5.0f);
    for (int f = 1; f <= 6; ++f) go(b + (top - b) * (float(f) / 6.0f));
    const int frames = GetParam().Frames;
    for (int f = 1; f <= frames; ++f) {
        const float u = float(f) / float(frames);
        go(top + (there - top) * (u * u * (3.0f - 2.0f * u)));
    }
    for (int f = 0; f < 30; ++f) go(there);
    EXPECT_LT(worst, 0.01f) << "at step " << worstStep;
    EXPECT_EQ(s.Position(s.FirstParticle(rope) + 60), there);
    EXPECT_FALSE(s.IsFaulted(rope));
}

INSTANTIATE_TEST_SUITE_P(Flights, HandFlight,
                         ::testing::Values(FlightCase{"In8Frames", 8}, FlightCase{"In12Frames", 12},
                                           FlightCase{"In20Frames", 20}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace RopeSimTest
