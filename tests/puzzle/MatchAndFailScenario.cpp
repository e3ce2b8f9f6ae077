// Presses while a rod's match animation runs, and the failure path of a level.
#include "tests/puzzle/PuzzleFixture.h"

#include <memory>
#include <vector>

#include "haptics/VibratorAndroid.h"
#include "platform/Vibration.h"

using PuzzleTest::Scene;

namespace {

// Red pairs on the front rods; blue waits on the back rods, far from red.
const char* kTwoPairs = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [-1.1, 0, 0] }, { "position": [1.1, 0, 0] },
            { "position": [-1.1, 0, -4.4] }, { "position": [1.1, 0, -4.4] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 },
             { "index": 2, "color": "Blue", "ends": [[2, 0], [3, 0]], "length": 3.0 } ]
})";

const char* kPair = R"({
  "format": "knotwork-stage/1",
  "rods": [ { "position": [0, 0, 0] }, { "position": [2.2, 0, 0] } ],
  "ropes": [ { "index": 1, "color": "Red", "ends": [[0, 0], [1, 0]], "length": 3.0 } ]
})";

// Counts the light patterns the desktop's vibration preview is asked to play.
class CountingVibration final : public Engine::IDeviceVibration {
public:
    int Patterns = 0;
    void Vibrate() override {}
    void PlayPattern(const std::vector<int64_t>&, int32_t) override { ++Patterns; }
};

class HapticScene {
public:
    HapticScene() {
        Engine::Vibration::InstallDevice(Device);
        VibratorAndroid::Instance = {};
        S.W.CreateObject("Vibrator")->AddComponent<VibratorAndroid>();
        S.Step();
    }
    ~HapticScene() {
        VibratorAndroid::Instance = {};
        Engine::Vibration::InstallDevice(nullptr);
    }

    // Presses at p in the next frame's input phase, with the vibration window open so that a
    // tap could not be hidden by the throttle; returns how many patterns the press played.
    int PressCountingTaps(glm::vec2 p) {
        auto g = S.Game;
        auto dev = Device;
        auto taps = std::make_shared<int>(-1);
        S.W.EnqueueInput([g, dev, p, taps] {
            if (auto v = VibratorAndroid::Instance) v->m_isVibratoring = true;
            const int before = dev->Patterns;
            if (g) g->OnPointerDown(Scene::Event(p, Engine::PointerPhase::Press));
            *taps = dev->Patterns - before;
        });
        S.Step();
        return *taps;
    }

    Scene S{{{1, kTwoPairs}}};
    std::shared_ptr<CountingVibration> Device = std::make_shared<CountingVibration>();
};

TEST(MatchAndFailScenario, APressWhileAMatchAnimatesWaitsForItsEndAndThenLiftsOnce) {
    HapticScene h;
    Scene& s = h.S;
    ASSERT_EQ(s.Game->Stage->Rods.size(), 4u);
    s.Tap(s.RodPoint(1));
    s.Seconds(0.15);
    s.Tap(s.RodPoint(0));  // red's second end flies onto its first
    int frames = 0;
    while (!s.Game->IsMatching && frames++ < 120) s.Step();
    ASSERT_TRUE(s.Game->IsMatching) << "red should start matching once it lands";

    // Blue's top end on rod 2 would lift on any other frame; during the animation nothing
    // moves and nothing taps, but the press is kept.
    RopeHandle& blue = *s.RodAt(2).Peek();
    EXPECT_EQ(h.PressCountingTaps(s.RodPoint(2)), 0);
    EXPECT_FALSE(s.Game->IsPressed());
    EXPECT_FALSE(s.Game->CurrentRopeHandle);
    EXPECT_TRUE(s.Game->HasBufferedPress());
    s.Release(s.RodPoint(2));
    s.Step(3);
    EXPECT_FALSE(blue.IsMoving());
    EXPECT_FALSE(blue.IsUp);
    EXPECT_EQ(s.Stack(2), (std::vector<int>{2}));

    // The frame after the animation the kept tap lifts blue, with its haptic tap, and it stays
    // lifted: a tap, not a drag.
    frames = 0;
    while (s.Game->IsMatching && frames++ < 120) s.Step();
    ASSERT_FALSE(s.Game->IsMatching);
    EXPECT_TRUE(s.RopeAt(0).IsMatched);
    const int before = h.Device->Patterns;
    if (auto v = VibratorAndroid::Instance) v->m_isVibratoring = true;
    s.Step();
    EXPECT_FALSE(s.Game->HasBufferedPress());
    EXPECT_EQ(h.Device->Patterns - before, 1);
    EXPECT_TRUE(s.Game->CurrentRopeHandle == s.RodAt(2).Peek());
    EXPECT_FALSE(s.Game->IsPressed());
    s.Seconds(0.5);
    EXPECT_TRUE(blue.IsUp);
    EXPECT_FALSE(blue.IsMoving());
    EXPECT_EQ(s.Stack(2), (std::vector<int>{2}));

    // Only one: the next tap on another rod moves blue there.
    s.Tap(s.RodPoint(1));
    s.Seconds(0.6);
    EXPECT_EQ(s.Stack(1), (std::vector<int>{2}));
}

TEST(MatchAndFailScenario, AResetInTheFrameAPairLandsLeavesTheNewStagePlayable) {
    // The reset button (or R) pressed in the very frame red's second end comes down on its
    // first: the old stage is switched off first, and its handle's landing, finishing later in
    // that frame, must not start a match nobody will end, or every press on the new stage
    // would be kept for good. Each frame around the landing is tried.
    auto dropRed = [](Scene& s) {
        s.Tap(s.RodPoint(1));
        s.Seconds(0.15);
        s.Tap(s.RodPoint(0));
    };
    int landing = 0;
    {
        Scene s{{{1, kTwoPairs}}};
        dropRed(s);
        while (!s.Game->IsMatching && landing++ < 120) s.Step();
        ASSERT_TRUE(s.Game->IsMatching) << "red matches in the frame it lands";
    }
    for (int frame = landing - 2; frame <= landing + 1; ++frame) {
        Engine::ScopedLogCapture log;
        Scene s{{{1, kTwoPairs}}};
        dropRed(s);
        s.Step(frame);
        auto game = s.Game;
        s.W.EnqueueInput([game] { game->Restart(); });
        s.Step();
        s.Step(2);
        EXPECT_FALSE(s.Game->IsMatching) << "reset " << frame << " frames after the drop (landing at " << landing
                                         << ")";
        s.Tap(s.RodPoint(2));
        s.Seconds(0.2);
        EXPECT_TRUE(s.Game->CurrentRopeHandle && s.Game->CurrentRopeHandle->IsUp)
            << "reset " << frame << " frames after the drop: a tap on the new stage lifts blue";
        EXPECT_FALSE(s.Game->HasBufferedPress());
    }
}

TEST(MatchAndFailScenario, AFailShowsTheResultAtOnceAndTheFailScreenOneSecondLaterOnTheSameLevel) {
    Scene s({{1, kPair}});
    ASSERT_EQ(s.Game->GameState, GameState::Gaming);
    s.Game->GameFail();
    EXPECT_EQ(s.Game->GameState, GameState::Result);
    EXPECT_EQ(s.Ui->Count("ShowResultUI"), 1);
    s.Seconds(0.9);
    EXPECT_EQ(s.Ui->Count("ShowFailUI"), 0) << "not before a second has passed";
    s.Game->GameFail();  // ignored in the result state
    s.Seconds(0.2);
    EXPECT_EQ(s.Ui->Count("ShowFailUI"), 1);
    s.Seconds(2.0);
    EXPECT_EQ(s.Ui->Count("ShowFailUI"), 1) << "a second fail in the result state starts nothing";
    EXPECT_EQ(s.Ui->Count("ShowResultUI"), 1);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 1);
    EXPECT_EQ(s.Game->CurrentLevel, 1);
    EXPECT_EQ(s.Ui->Count("ShowSuccScreen"), 0);
}

// The second runs on game time: slowed, it takes longer in real time; frozen, it never ends.
struct FailClock {
    double TimeScale;
    double RealSecondsNotYet;
    double RealSecondsShown;  // < 0: never within the test
};

class FailOnGameTime : public ::testing::TestWithParam<FailClock> {};

TEST_P(FailOnGameTime, TheFailScreenWaitsForOneSecondOfGameTime) {
    const FailClock& c = GetParam();
    Scene s({{1, kPair}});
    s.Game->GameFail();
    s.W.SetTimeScale(c.TimeScale);
    s.Seconds(c.RealSecondsNotYet);
    EXPECT_EQ(s.Ui->Count("ShowFailUI"), 0);
    if (c.RealSecondsShown > 0) {
        s.Seconds(c.RealSecondsShown - c.RealSecondsNotYet);
        EXPECT_EQ(s.Ui->Count("ShowFailUI"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Puzzle, FailOnGameTime,
                         ::testing::Values(FailClock{0.5, 1.5, 2.2}, FailClock{2.0, 0.4, 0.6},
                                           FailClock{0.0, 3.0, -1}));

TEST(MatchAndFailScenario, AFailAfterTheLevelWasWonChangesNothing) {
    Scene s({{1, kPair}});
    s.MoveHandle(1, 0);
    ASSERT_EQ(s.Game->GameState, GameState::Result);
    ASSERT_EQ(GGame::Game::User().LevelNum(), 2);
    s.Game->GameFail();
    s.Seconds(1.5);
    EXPECT_EQ(s.Ui->Count("ShowFailUI"), 0);
    EXPECT_EQ(s.Ui->Count("ShowResultUI"), 1);
    EXPECT_EQ(GGame::Game::User().LevelNum(), 2);
}

}  // namespace

namespace {

// The match animation frame by frame: both handles jump to twice their
// height at once and grow towards six times it over half a second while the
// rope reels in; then the rope is gone, the rod empty, the effect stands
// above the rod, and 0.6 s later the win is seen.
TEST(MatchAndFailScenario, TheMatchAnimationsTimesAndEffects) {
    Scene s({{1, kPair}});
    s.Game->MatchFxTemplate = {"Effects/MatchFx"};
    Engine::Resources::SetRoot(KW_TEST_RESOURCES_DIR);  // for the effect; the stage is built already
    Knotwork::Rod& rod = s.RodAt(0);
    Knotwork::Rope& rope = s.RopeAt(0);
    const float s0 = rod.Handles().front()->GetTransform().LocalScale().y;
    const float startLen = rope.SimulatedRope()->RestLength();

    s.Tap(s.RodPoint(1));
    s.Seconds(0.15);
    s.Tap(s.RodPoint(0));
    int frames = 0;
    while (!s.Game->IsMatching && frames++ < 120) s.Step();
    ASSERT_TRUE(s.Game->IsMatching);
    const auto handles = rod.Handles();
    ASSERT_EQ(handles.size(), 2u);
    for (auto& h : handles) EXPECT_FLOAT_EQ(h->GetTransform().LocalScale().y, 2.0f * s0);
    EXPECT_EQ(handles[0]->GetTransform().Position(), handles[1]->GetTransform().Position()) << "met in the middle";
    EXPECT_TRUE(rope.IsMatched);

    float lastScale = 2.0f * s0, lastLen = startLen;
    int animated = 0;
    while (s.Game->IsMatching && animated < 120) {
        s.Step();
        ++animated;
        if (!s.Game->IsMatching) break;
        const float sc = handles[0]->GetTransform().LocalScale().y;
        EXPECT_GE(sc, lastScale);
        EXPECT_LT(sc, 6.0f * s0) << "the last frame stops short of six times";
        const float len = rope.SimulatedRope()->RestLength();
        EXPECT_LE(len, lastLen + 1e-6f) << "the rope only reels in";
        lastScale = sc;
        lastLen = len;
    }
    EXPECT_NEAR(animated / 60.0, 0.5, 1.5 / 60.0) << "half a second of animation";
    EXPECT_GT(lastScale, 5.0f * s0);
    EXPECT_LT(lastLen, 0.25f * startLen);
    EXPECT_FALSE(rope.Object().ActiveSelf()) << "the rope disappears";
    EXPECT_TRUE(rod.Handles().empty());
    Engine::ObjectRef fx = s.W.Find("MatchFx");
    ASSERT_TRUE(fx) << "the match effect is shown";
    EXPECT_NEAR(glm::distance(fx->GetTransform().Position(), rod.GetTransform().Position() + glm::vec3(0, 0.2f, 0)), 0,
                1e-5);

    EXPECT_EQ(s.Game->GameState, GameState::Gaming);
    s.Seconds(0.55);
    EXPECT_EQ(s.Game->GameState, GameState::Gaming) << "the win waits 0.6 s";
    s.Seconds(0.1);
    EXPECT_EQ(s.Game->GameState, GameState::Result);
}

}  // namespace
