// The match, frame by frame: when it begins, how the handles stretch and the rope shortens over
// its 0.5 s, that the rope slides into its rod along where it lay instead of being drawn up into
// a loop, and what is left when it ends (the effect over the rod, the rope hidden, the rod
// empty) and 0.6 s later (the win).
#include "tests/puzzle/PuzzleFixture.h"

#include <algorithm>
#include <filesystem>

#include "framework/AutoDesactive.h"
#include "framework/FrameworkComponents.h"

using PuzzleTest::Scene;

namespace {

// One long red rope between two rods: once its far end lands on the near rod it matches at
// once, and it is long enough to lie in a wide loop.
const char* kLongPair = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 4.0 } ]
})";

float DistanceToLine(glm::vec3 p, const std::vector<glm::vec3>& line) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const glm::vec3 a = line[i], ab = line[i + 1] - line[i];
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(a + ab * t - p));
    }
    return best;
}

TEST(MatchAnimation, TheRopeSlidesIntoItsRodAlongWhereItLayInHalfASecondAndTheWinFollows) {
    Engine::ScopedLogCapture log;
    Scene s({{1, kLongPair}});
    RegisterFrameworkComponents();
    std::filesystem::copy(PuzzleTest::ShippedResources() / "Effects", s.m_dir.Path() / "Effects");
    s.Game->MatchFxTemplate.ResourcePath = "Effects/MatchFx";
    s.Seconds(1.0);  // the laid rope settles
    Knotwork::Rod& rod = s.RodAt(0);
    Knotwork::Rope& rope = s.RopeAt(0);
    auto sim = rope.SimulatedRope();
    ASSERT_TRUE(sim);
    const float s0 = rod.Peek()->GetTransform().LocalScale().y;

    s.Tap(s.RodPoint(1));
    s.Seconds(0.15);
    s.Tap(s.RodPoint(0));
    int frames = 0;
    while (!s.Game->IsMatching && frames++ < 60) s.Step();
    ASSERT_TRUE(s.Game->IsMatching) << "red matches on the frame its end lands";
    const double start = s.W.GameTime();
    EXPECT_TRUE(rope.IsMatched);
    EXPECT_TRUE(rod.IsMatchAnimating());
    ASSERT_EQ(rod.HandleCount(), 2);
    EXPECT_TRUE(rod.MatchFx.at(0) && rod.MatchFx[0]->IsPlaying()) << "the red burst plays as the match begins";
    EXPECT_FALSE(rod.MatchFx.at(1)->IsPlaying());
    const glm::vec3 a = rod.Handles()[0]->GetTransform().Position(), b = rod.Handles()[1]->GetTransform().Position();
    EXPECT_LT(glm::length(a - b), 1e-5f) << "both ends meet at their midpoint";
    EXPECT_FLOAT_EQ(rod.Handles()[0]->GetTransform().LocalScale().y, 2.0f * s0);

    const std::vector<glm::vec3> laid = sim->Positions();
    float laidTop = 0.0f;
    for (const glm::vec3& p : laid) laidTop = std::max(laidTop, p.y);
    const float startLen = sim->RestLength();
    float lastScale = 2.0f * s0, lastRest = startLen, worstStray = 0.0f, highest = 0.0f, lastActiveRest = startLen;
    int animated = 0;
    while (rod.IsMatchAnimating() && animated < 60) {
        s.Step();
        if (!rod.IsMatchAnimating()) break;
        ++animated;
        const float scale = rod.Handles()[0]->GetTransform().LocalScale().y;
        EXPECT_GE(scale, lastScale) << "the handles only stretch";
        EXPECT_LT(scale, 6.0f * s0);
        EXPECT_LE(sim->RestLength(), lastRest) << "the rope only shortens";
        lastScale = scale;
        lastRest = lastActiveRest = sim->RestLength();
        for (const glm::vec3& p : sim->Positions()) {
            worstStray = std::max(worstStray, DistanceToLine(p, laid));
            highest = std::max(highest, p.y);
        }
    }
    const double animation = s.W.GameTime() - start;
    EXPECT_NEAR(animation, 0.5, 1.5 / 60) << "the pull lasts half a second of game time";
    EXPECT_GT(lastScale, 5.0f * s0) << "the handles end near six times their height";
    EXPECT_LT(lastActiveRest, 0.1f * startLen) << "almost all of the rope is in the rod before it is hidden";
    EXPECT_LT(worstStray, 0.1f) << "every piece of the rope stays on the line it lay along";
    EXPECT_LT(highest, laidTop + 0.05f) << "nothing is drawn up off the board";

    // The end: rope hidden, rod empty and free again, the effect over the rod.
    EXPECT_FALSE(rope.Object().ActiveSelf());
    EXPECT_EQ(rod.HandleCount(), 0);
    EXPECT_FALSE(s.Game->IsMatching);
    bool effect = false;
    for (auto& ad : s.W.FindComponents<AutoDesactive>()) {
        const glm::vec3 at = ad->GetTransform().Position();
        effect = effect || glm::length(at - (rod.GetTransform().Position() + glm::vec3(0, 0.2f, 0))) < 1e-4f;
    }
    EXPECT_TRUE(effect) << "the match effect stands 0.2 above the rod";
    EXPECT_EQ(s.Game->GameState, GameState::Gaming);

    // 0.6 s later the controller is asked, and the only rope is matched: the level is won.
    s.Seconds(0.5);
    EXPECT_EQ(s.Game->GameState, GameState::Gaming) << "not before the 0.6 s settle";
    s.Seconds(0.15);
    EXPECT_EQ(s.Game->GameState, GameState::Result);
    EXPECT_FALSE(log.ContainsSubstring("faulted"));
}

}  // namespace
