/*
 * Follows a GAWrapper from creation to destruction against a fake service. It must subscribe one
 * listener, carry updates from another thread over to the main thread at the next Step, and
 * unsubscribe when its object or its world goes. A log sink notes the thread on which each update
 * is handled, which lets the tests tell "not yet" from "on the wrong thread". The last test
 * replaces preferences, service and world by hand to imitate restarts in one data directory.
 */
#include <mutex>
#include <thread>
#include <vector>

#include "AnalyticsFixture.h"
#include "platform/Random.h"
#include "platform/engine/FilePreferences.h"
#include "tests/support/TempDir.h"

namespace {

using LifecycleTest = AnalyticsFixture;

// Threads on which "onCommandCenterUpdate" was logged.
class UpdateThreads {
public:
    UpdateThreads() {
        // The sink keeps a pointer to this object. The mutex member makes the class neither
        // copyable nor movable, so that pointer stays right until the destructor removes the sink.
        m_sink = Engine::Log::AddSink([this](Engine::LogLevel, const std::string& text) {
            if (text != "onCommandCenterUpdate") return;
            // A line may be logged from the delivering thread while the test reads the list, so
            // both sides take the lock.
            std::lock_guard lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        });
    }
    ~UpdateThreads() { Engine::Log::RemoveSink(m_sink); }
    // Returns a copy made under the lock, so the caller can look at it while further lines arrive.
    std::vector<std::thread::id> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    int m_sink;
    std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

TEST_F(LifecycleTest, CreationStartsTheServiceSubscribesAndReportsTheGroup) {
    Engine::ScopedLogCapture log;
    auto wrapper = CreateWrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(GAWrapper::Instance, wrapper);
    const auto events = Fake->Events();
    // The size is asserted before indexing. The order matters as well: the service is initialized
    // before the group is reported.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Op, "Initialize");
    EXPECT_EQ(events[1].Op, "Dimension01");
    EXPECT_EQ(Fake->ListenerCount(), 1u);
    // The direct call after subscribing, before the configuration is ready.
    EXPECT_TRUE(log.Contains("onCommandCenterUpdate"));
    EXPECT_TRUE(log.Contains("IsCommandCenterReady false"));
    ASSERT_TRUE(wrapper->ABTest);
    // The group is drawn at random, so the expected name is taken from the wrapper's own flag. The
    // test holds for either draw.
    EXPECT_EQ(Fake->Dimension01(), wrapper->ABTest->UseALevel.Value() ? "level-a" : "level-b");
}

TEST_F(LifecycleTest, ASecondWrapperDestroysItsOwnObjectAndStartsNothing) {
    auto first = CreateWrapper("first");
    // Drops the events of the first wrapper, so anything found later was sent by the second.
    Fake->ClearCalls();
    auto second = CreateWrapper("second");
    // Gives the world a frame to finish removing the second object before it is looked up.
    Step();
    EXPECT_FALSE(second);
    EXPECT_FALSE(World->Find("second"));
    EXPECT_TRUE(first);
    EXPECT_EQ(GAWrapper::Instance, first);
    EXPECT_TRUE(Fake->Events().empty());
    EXPECT_EQ(Fake->ListenerCount(), 1u);
}

TEST_F(LifecycleTest, AnUpdateFromAnotherThreadReachesTheGameOnTheMainThreadNextFrame) {
    CreateWrapper();
    Step();
    // Created after the wrapper, because the wrapper logs the same text once during its creation
    // and that line must not be counted.
    UpdateThreads threads;
    Fake->SetReady(true);
    Fake->DeliverRemoteConfigUpdatedFromThread();
    // Checked before the Step: the delivery has taken place, but its handling has to wait for the
    // frame.
    EXPECT_TRUE(threads.Threads().empty()) << "ran on the SDK's thread";
    Engine::ScopedLogCapture log;
    Step();
    ASSERT_EQ(threads.Threads().size(), 1u);
    EXPECT_EQ(threads.Threads()[0], std::this_thread::get_id());
    EXPECT_FALSE(log.Contains("IsCommandCenterReady false"));
}

TEST_F(LifecycleTest, UpdatesAfterTheWrapperIsGoneAreDropped) {
    auto wrapper = CreateWrapper();
    Step();
    Fake->DeliverRemoteConfigUpdatedFromThread();  // in flight when the wrapper goes
    World->Destroy(wrapper->ObjectHandle());
    Step();
    EXPECT_FALSE(GAWrapper::Instance);
    EXPECT_EQ(Fake->ListenerCount(), 0u);
    UpdateThreads threads;
    Fake->DeliverRemoteConfigUpdatedFromThread();
    // Two frames, so an update that was queued and handled one frame late would still be noticed.
    Step(2);
    EXPECT_TRUE(threads.Threads().empty());
}

TEST_F(LifecycleTest, TheWorldGoingAwayUnsubscribesTheWrapper) {
    CreateWrapper();
    Step();
    // Here the world is destroyed without a Destroy call for the object first, and the listener
    // must be gone all the same.
    World.reset();
    EXPECT_EQ(Fake->ListenerCount(), 0u);
    Fake->DeliverRemoteConfigUpdatedFromThread();  // must not touch the dead world
}

// One installation keeps its group for good, whatever later runs draw.
TEST_F(LifecycleTest, TheGroupIsDrawnOnceAndKeptAcrossRestartsInOneDataDirectory) {
    // Repeats the draw for a given millisecond: seed with it, then group A when the value is below
    // 0.5. It has to match the wrapper's own draw, or msA and msB would predict the wrong groups.
    auto drawAt = [](int ms) {
        Engine::Random::InitState(ms);
        return Engine::Random::Value() < 0.5f;
    };
    int msA = -1, msB = -1;
    // Searches for one millisecond per group, with -1 meaning not found yet. The conditional picks
    // the variable to assign to. If 0, 1 and 2 draw A and 3 draws B, the loop ends with msA = 2
    // and msB = 3.
    for (int ms = 0; ms < 1000 && (msA < 0 || msB < 0); ++ms) (drawAt(ms) ? msA : msB) = ms;
    ASSERT_GE(msA, 0);
    ASSERT_GE(msB, 0);
    auto atMs = [](int ms) {
        Engine::LocalTime t;
        t.Millisecond = ms;
        Engine::LocalClock::SetFixed(t);
    };

    for (bool firstIsA : {true, false}) {
        SCOPED_TRACE(firstIsA ? "first run draws A" : "first run draws B");
        // A new directory for each starting group, so the second round does not find the group
        // stored by the first.
        KwTest::TempDir dir;
        const char* expected = firstIsA ? "level-a" : "level-b";
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            // Later runs would draw the other group.
            atMs((run == 0) == firstIsA ? msA : msB);
            // Opened afresh in each run, so a kept group can come only from what the previous run
            // wrote to the directory.
            auto store = std::make_shared<Engine::FilePreferences>(dir.Path());
            Engine::Preferences::Install(store);
            Fake = std::make_shared<Local::FakeAnalytics>();
            Engine::Analytics::Install(Fake);
            World = std::make_unique<Engine::World>();
            // An Instance left from before would make the new wrapper count as a second one and
            // destroy itself.
            GAWrapper::Instance = {};
            CreateWrapper();
            Step();
            EXPECT_EQ(Fake->Dimension01(), expected);
            // Writes the group to disk for the next run to read. A failed write stops the test
            // here rather than showing up later as a wrong group.
            ASSERT_TRUE(store->Flush());
            World.reset();
            Engine::Preferences::Install(nullptr);
        }
    }
}

}  // namespace
