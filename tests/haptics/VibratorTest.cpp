/*
 * Exercises the light haptic calls against a headless world, with fakes standing in for the device
 * vibrator and the Android runtime. A press goes through the static Vibrator calls to the player
 * held in VibratorAndroid::Instance, which sends a pattern to the Java bridge on Android and to
 * the device elsewhere. After a pattern, a short window of game time swallows further light
 * presses. The tests therefore alternate presses with stepped time, then read what the fakes
 * recorded. The last test covers the desktop vibration log on its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "haptics/Vibrator.h"
#include "haptics/VibratorAndroid.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/Vibration.h"
#include "platform/local/FakeVibration.h"
#include "platform/local/VibrationLog.h"
#include "player/Game.h"
#include "tests/support/HeadlessWorld.h"
#include "tests/support/TempDir.h"

namespace {

class VibratorTest : public ::testing::Test {
protected:
    // Can run again without a TearDown in between: emplace destroys the previous world before
    // building the next, and new fakes replace the old, so recorded calls start from none.
    // Instance is static and outlives a world, hence the explicit clearing.
    void SetUp() override {
        m_state.emplace(KwTest::HeadlessWorldOptions{.FrameTime = 0.01, .Resources = KW_TEST_RESOURCES_DIR});
        World = &m_state->World();
        Device = std::make_shared<Local::FakeDeviceVibration>();
        Runtime = std::make_shared<Local::FakeAndroidRuntime>();
        Engine::Vibration::InstallDevice(Device);
        Engine::Vibration::InstallAndroidRuntime(Runtime);
        VibratorAndroid::Instance = {};
    }
    // Drops the static reference to the player before its world is destroyed. A second call in a
    // row is harmless, which the table tests depend on, as they call this themselves before gtest
    // does.
    void TearDown() override {
        VibratorAndroid::Instance = {};
        Engine::Vibration::InstallDevice(nullptr);
        Engine::Vibration::InstallAndroidRuntime(nullptr);
        World = nullptr;
        m_state.reset();
    }
    Engine::Ref<VibratorAndroid> CreatePlayer(const char* name = "Vibrator") {
        return World->AddComponent<VibratorAndroid>(World->CreateObject(name));
    }
    // Runs frames of 10 ms until t seconds of game time have passed.
    void Advance(double seconds) { m_state->Seconds(seconds); }
    // Adds both routes together, so a test can count patterns without caring which platform is
    // set.
    size_t Patterns() const { return Device->Patterns.size() + Runtime->CallsOf("SetVibrator").size(); }

    std::shared_ptr<Local::FakeDeviceVibration> Device;
    std::shared_ptr<Local::FakeAndroidRuntime> Runtime;
    // Borrowed from m_state and valid only between SetUp and TearDown.
    Engine::World* World = nullptr;
    std::optional<KwTest::HeadlessWorld> m_state;
};

TEST_F(VibratorTest, PressesInsideTheWindowAreDroppedAndOutsideItEachPlay) {
    struct Case {
        const char* Name;
        // Empty means the first press stands alone; n gaps make n + 1 presses.
        std::vector<double> Gaps;  // seconds between successive calls
        size_t Patterns;
    };
    // The cases place the window's end after 0.12 s and no later than 0.16 s. In "a burst then a
    // pause" the presses fall at 0, 0.05, 0.10 and 0.30 s: the first plays, the next two are
    // dropped and the last plays, giving 2.
    const std::vector<Case> cases = {
        {"one press", {}, 1},
        {"0.1 s apart", {0.1}, 1},
        {"0.2 s apart", {0.2}, 2},
        {"just after the window", {0.16}, 2},
        {"a burst", {0.03, 0.03, 0.03, 0.03}, 1},
        {"a burst then a pause", {0.05, 0.05, 0.2}, 2},
        {"land and match in one frame", {0.0}, 1},
        {"steady 0.2 s", {0.2, 0.2, 0.2, 0.2}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs its own world and fakes, since an open window or an earlier pattern
        // would spoil the next count.
        SetUp();
        CreatePlayer();
        World->Step(0.01);
        Vibrator::VibratorLight();
        for (double gap : c.Gaps) {
            Advance(gap);
            // The first press used VibratorLight, so a drop here also shows that both calls share
            // one window.
            Vibrator::ImpactLight();
        }
        EXPECT_EQ(Patterns(), c.Patterns);
        TearDown();
    }
}

TEST_F(VibratorTest, OnAndroidTheBridgeIsCalledFreshlyWithTheLightPattern) {
    Engine::Device::SetPlatform(Engine::RuntimePlatform::Android);
    CreatePlayer("HapticsPlayer");
    World->Step(0.01);
    for (int i = 0; i < 2; ++i) {
        Vibrator::VibratorLight();
        Advance(0.2);
    }
    // Two presses make three calls each: class, instance, pattern. Keeping the instance between
    // presses would give 4 calls, keeping only the class 5. The assert stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(Runtime->Calls.size(), 6u);
    for (int i = 0; i < 2; ++i) {
        const auto& make = Runtime->Calls[i * 3];
        const auto& getInstance = Runtime->Calls[i * 3 + 1];
        const auto& setVibrator = Runtime->Calls[i * 3 + 2];
        EXPECT_EQ(make.Kind, "MakeClass");
        EXPECT_EQ(make.Target, "org.knotwork.ropes.VibratorBridge");  // from resources/settings.json
        EXPECT_EQ(getInstance.Kind, "CallStatic");
        EXPECT_EQ(getInstance.Method, "GetInstance");
        EXPECT_EQ(getInstance.Args, (Engine::AndroidArgs{std::string("HapticsPlayer")}));
        EXPECT_EQ(setVibrator.Kind, "Call");
        EXPECT_EQ(setVibrator.Method, "SetVibrator");
        EXPECT_EQ(setVibrator.Args, (Engine::AndroidArgs{std::vector<int64_t>{15, 30}, int32_t{-1}}));
    }
    EXPECT_TRUE(Device->Patterns.empty());
}

TEST_F(VibratorTest, ElsewhereNothingReachesTheBridgeButTheWindowStillRuns) {
    CreatePlayer();
    World->Step(0.01);
    auto player = VibratorAndroid::Instance;
    Vibrator::VibratorLight();
    EXPECT_TRUE(Runtime->Calls.empty());
    // The flag reads opposite to its name: false while the window runs, true when a light press
    // may play.
    EXPECT_FALSE(player->m_isVibratoring);
    Advance(0.1);
    Vibrator::VibratorLight();
    EXPECT_EQ(Device->Patterns.size(), 1u);
    EXPECT_EQ(Device->Patterns[0].Pattern, (std::vector<int64_t>{15, 30}));
    EXPECT_EQ(Device->Patterns[0].Repeat, -1);
}

TEST_F(VibratorTest, WithTheSwitchOffNothingPlaysAndTheWindowNeverStarts) {
    GGame::Game::User().VibratorEnable.SetValue(false);
    Engine::Device::SetPlatform(Engine::RuntimePlatform::Android);
    auto player = CreatePlayer();
    World->Step(0.01);
    for (int i = 0; i < 5; ++i) {
        Vibrator::VibratorLight();
        Vibrator::ImpactLight();
        Vibrator::Vibrate();
        Advance(0.05);
    }
    EXPECT_EQ(Patterns(), 0u);
    EXPECT_EQ(Device->Defaults, 0);
    EXPECT_TRUE(Runtime->Calls.empty());
    // Read 0.05 s after the last presses, well inside the window, so one started by them would
    // still show as false.
    EXPECT_TRUE(player->m_isVibratoring);

    GGame::Game::User().VibratorEnable.SetValue(true);
    // Vibrate takes the default route and leaves the window alone, so the light press straight
    // after it still plays.
    Vibrator::Vibrate();
    Vibrator::VibratorLight();
    EXPECT_EQ(Device->Defaults, 1);
    EXPECT_EQ(Patterns(), 1u);
}

TEST_F(VibratorTest, TheWindowIsGameTimeSoAPauseKeepsItClosed) {
    auto player = CreatePlayer();
    World->Step(0.01);
    Vibrator::VibratorLight();
    World->SetTimeScale(0);
    // A second of frames at time scale 0 adds nothing to the window, so the next press is dropped.
    Advance(1.0);
    Vibrator::VibratorLight();
    EXPECT_EQ(Patterns(), 1u);
    EXPECT_FALSE(player->m_isVibratoring);
    World->SetTimeScale(1);
    Advance(0.2);
    Vibrator::VibratorLight();
    EXPECT_EQ(Patterns(), 2u);
}

TEST_F(VibratorTest, WithoutAPlayerTheLightOperationsDoNothing) {
    Vibrator::VibratorLight();
    Vibrator::ImpactLight();
    auto player = CreatePlayer();
    World->Step(0.01);
    World->Destroy(player->ObjectHandle());
    World->Step(0.01);
    Vibrator::VibratorLight();
    EXPECT_EQ(Patterns(), 0u);
    // With no player left, these must not fall back to the device's default vibration either.
    Vibrator::VibratorMedium();
    Vibrator::VibratorHeavy();
    Vibrator::VibrateDefault();
    EXPECT_EQ(Device->Defaults, 0);
}

TEST_F(VibratorTest, TheNewestPlayerTakesOver) {
    auto first = CreatePlayer("first");
    auto second = CreatePlayer("second");
    // Holds before any frame has been stepped, so a player takes over as it is created.
    EXPECT_EQ(VibratorAndroid::Instance, second);
    Engine::Device::SetPlatform(Engine::RuntimePlatform::Android);
    World->Step(0.01);
    Vibrator::VibratorLight();
    ASSERT_EQ(Runtime->Calls.size(), 3u);
    EXPECT_EQ(Runtime->Calls[1].Args, (Engine::AndroidArgs{std::string("second")}));
    // Only the player that handled the press starts its window; the replaced one stays ready.
    EXPECT_TRUE(first->m_isVibratoring);
}

TEST_F(VibratorTest, AMissingOrFailingBridgeCostsOneWarningNotTheGame) {
    struct Case {
        const char* Name;
        std::vector<std::string> KnownClasses;
        bool StaticNull;
        bool Throw;
        const char* Warning;
    };
    // An empty KnownClasses refuses no class, so the last two cases get past the lookup and fail
    // at a later step. Listing only another class makes the lookup itself fail.
    const std::vector<Case> cases = {
        {"class missing", {"some.other.Class"}, false, false, "not found"},
        {"GetInstance returns nothing", {}, true, false, "GetInstance returned nothing"},
        {"SetVibrator throws", {}, false, true, "SetVibrator failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Runtime->KnownClasses = c.KnownClasses;
        Runtime->StaticReturnsNull = c.StaticNull;
        Runtime->ThrowFromCall = c.Throw;
        Engine::Device::SetPlatform(Engine::RuntimePlatform::Android);
        auto player = CreatePlayer();
        World->Step(0.01);
        // Opened after the player exists, so messages from its creation stay out of the warning
        // counts.
        Engine::ScopedLogCapture log;
        // Tapping away: every pattern tries the bridge, one warning in all.
        for (int tap = 0; tap < 20; ++tap) {
            Vibrator::VibratorLight();
            Advance(0.2);
            EXPECT_TRUE(player->m_isVibratoring);  // the window ran and closed again
        }
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.ContainsSubstring(c.Warning));

        // The bridge comes back, then breaks again: that is news once more.
        Runtime->KnownClasses = {};
        Runtime->StaticReturnsNull = false;
        Runtime->ThrowFromCall = false;
        // One successful press logs nothing but rearms the warning, which is why the next failure
        // raises the count from 1 to 2.
        Vibrator::VibratorLight();
        Advance(0.2);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
        Runtime->KnownClasses = c.KnownClasses;
        Runtime->StaticReturnsNull = c.StaticNull;
        Runtime->ThrowFromCall = c.Throw;
        Vibrator::VibratorLight();
        Advance(0.2);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 2u);
        TearDown();
    }
}

TEST_F(VibratorTest, NoBridgeClassSettingIsReportedAtCreation) {
    KwTest::TempDir dir;
    // Must come before CreatePlayer, because the class name is read from the settings at creation.
    Engine::Resources::SetRoot(dir.Path());
    Engine::ScopedLogCapture log;
    auto player = CreatePlayer();
    EXPECT_TRUE(player->BridgeClassName().empty());
    EXPECT_TRUE(log.ContainsSubstring("settings resource is missing"));
    Engine::Device::SetPlatform(Engine::RuntimePlatform::Android);
    World->Step(0.01);
    Vibrator::VibratorLight();
    // With an empty class name even the class lookup is skipped, although the platform is Android.
    EXPECT_TRUE(Runtime->Calls.empty());
}

TEST(VibrationLogTest, TheDesktopVibratorLogsAndTellsItsObservers) {
    Local::VibrationLog vibration;
    std::vector<Local::VibrationLog::Event> seen;
    // The observer writes to seen by reference, so it must be removed before seen goes out of
    // scope.
    const int id = vibration.AddObserver([&](const Local::VibrationLog::Event& e) { seen.push_back(e); });
    Engine::ScopedLogCapture log;
    vibration.PlayPattern({15, 30}, -1);
    vibration.Vibrate();
    vibration.RemoveObserver(id);
    // Logged but no longer observed: three log lines against two events.
    vibration.Vibrate();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Kind, "pattern");
    EXPECT_EQ(seen[0].Pattern, (std::vector<int64_t>{15, 30}));
    EXPECT_EQ(seen[1].Kind, "default");
    EXPECT_TRUE(log.Contains("vibration: pattern 15,30 repeat -1"));
    EXPECT_EQ(log.Lines().size(), 3u);
}

}  // namespace
