// Two ropes paired on their rods while still lying across each other wait for good; after
// DeadlockWatch::HoldSeconds the game marks the crossing that holds them and logs it once. The
// mark is a hint only: lifting an end frees the pair as before, and the mark goes with the wait.
#include "tests/puzzle/PuzzleFixture.h"

#include "puzzle/DeadlockWatch.h"

using PuzzleTest::Scene;

namespace {

int Marks(Engine::World& w) {
    int n = 0;
    for (auto& fx : w.FindComponents<Engine::ParticleEffect>())
        if (fx && fx->Object().Name() == "DeadlockMark") ++n;
    return n;
}

// Stage 3: red (rope 1) on rods 0 and 1, blue (rope 2) on rods 2 and 3, blue across red. Pairing
// red on rod 1 and then blue on rod 3 leaves both waiting on each other.
TEST(DeadlockScenario, TwoPairsWaitingOnEachOtherAreShownAndLoggedOnce) {
    Engine::ScopedLogCapture log;
    Scene s({}, 3);
    ASSERT_EQ(s.Game->StageResourcePath(), "Stages/Stage_003");
    auto watch = s.W.AddComponent<DeadlockWatch>(s.W.CreateObject("DeadlockWatch"));
    s.Seconds(1.0);
    s.MoveHandle(0, 1);  // red waits under blue (for longer than the hold time, as it settles)
    s.Tap(s.RodPoint(2));
    s.Seconds(0.15);
    s.Tap(s.RodPoint(3));
    s.Seconds(1.0);
    ASSERT_TRUE(s.RodAt(1).IsWaitingForMatch());
    ASSERT_TRUE(s.RodAt(3).IsWaitingForMatch());
    // The later of the two waits counts: blue has not waited long enough yet.
    EXPECT_TRUE(watch->Holds().empty());
    EXPECT_EQ(Marks(s.W), 0);
    s.Seconds(DeadlockWatch::HoldSeconds);
    ASSERT_EQ(watch->Holds().size(), 1u);
    const DeadlockWatch::Hold h = watch->Holds()[0];
    EXPECT_EQ(h.RopeA, 1);
    EXPECT_EQ(h.RopeB, 2);
    EXPECT_EQ(h.RodA, 1);
    EXPECT_EQ(h.RodB, 3);
    // The mark lies between the two rods' pairs, where the ropes cross, not on a rod.
    const glm::vec2 at{h.At.x, h.At.z};
    for (int r = 0; r < 4; ++r) EXPECT_GT(glm::length(at - s.RodAt(r).XZ()), 0.3f) << "rod " << r;
    EXPECT_EQ(Marks(s.W), 1);
    s.Seconds(3.0);
    size_t lines = 0;
    for (const auto& l : log.Lines()) lines += l.Text.find("wait on each other") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u) << "one line per hold, not one per frame";
    EXPECT_FALSE(s.RopeAt(0).IsMatched);
    EXPECT_FALSE(s.RopeAt(1).IsMatched);

    // Lifting blue's top end ends its wait: the hold and its mark go; the rules are unchanged.
    s.Tap(s.RodPoint(3));
    s.Seconds(0.3);
    EXPECT_TRUE(watch->Holds().empty());
    EXPECT_EQ(Marks(s.W), 0);
}

// One pair waiting on a rope that is not paired is the ordinary "free it first" wait: no mark.
TEST(DeadlockScenario, APairWaitingOnALooseRopeIsNoHold) {
    Scene s({}, 3);
    auto watch = s.W.AddComponent<DeadlockWatch>(s.W.CreateObject("DeadlockWatch"));
    s.Seconds(1.0);
    s.MoveHandle(0, 1);
    ASSERT_TRUE(s.RodAt(1).IsWaitingForMatch());
    s.Seconds(DeadlockWatch::HoldSeconds + 1.0);
    EXPECT_TRUE(watch->Holds().empty());
    EXPECT_EQ(Marks(s.W), 0);
}

}  // namespace
