/*
 * Checks how the analytics bootstrap starts its modules on its first frame and brings up the
 * social SDK through them. If the SDK is already initialised it is activated at once; otherwise
 * Init is called, and activation waits for a completion that is handled on a later frame of the
 * main thread. The tests drive this by delivering or throwing from the fake SDK and then stepping
 * the world. Failures must end in the log and not stop the frame.
 */
#include <stdexcept>

#include "AnalyticsFixture.h"
#include "analytics/Analysis.h"
#include "analytics/FBWrapper.h"
#include "platform/local/FakeSocial.h"

namespace {

class AnalysisTest : public AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        Social = std::make_shared<Local::FakeSocial>();
        Engine::Social::Install(Social);
        Analysis::Instance = {};
    }
    void TearDown() override {
        // The base goes first because it destroys the world, so the bootstrap component is gone
        // before the social SDK is uninstalled.
        AnalyticsFixture::TearDown();
        Analysis::Instance = {};
        Engine::Social::Install(nullptr);
    }
    Engine::Ref<Analysis> CreateAnalysis(const char* name = "Analysis") {
        return World->AddComponent<Analysis>(World->CreateObject(name));
    }
    std::shared_ptr<Local::FakeSocial> Social;
};

TEST_F(AnalysisTest, AnInitialisedSdkIsActivatedOnTheFirstFrame) {
    Social->SetInitialized(true);
    auto analysis = CreateAnalysis();
    EXPECT_EQ(Social->Count("ActivateApp"), 0);
    EXPECT_FALSE(GGame::Game::IsAnalysisInited());
    Step();
    EXPECT_EQ(Social->Count("ActivateApp"), 1);
    EXPECT_EQ(Social->Count("Init"), 0);
    EXPECT_TRUE(GGame::Game::IsAnalysisInited());
    ASSERT_EQ(analysis->list.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<FBWrapper>(analysis->list[0]));
}

TEST_F(AnalysisTest, ALateInitFromAnotherThreadActivatesOnTheMainThreadNextFrame) {
    CreateAnalysis();
    Step();
    EXPECT_EQ(Social->Count("Init"), 1);
    EXPECT_EQ(Social->Count("ActivateApp"), 0);
    // Already true although the SDK has not completed: the flag says that the modules were
    // started, not that the SDK is ready.
    EXPECT_TRUE(GGame::Game::IsAnalysisInited());
    Step(5);  // the SDK takes its time
    Social->DeliverInitCompleteFromThread(true);
    EXPECT_EQ(Social->Count("ActivateApp"), 0) << "ran on the SDK's thread";
    Engine::ScopedLogCapture log;
    Step();
    EXPECT_EQ(Social->Count("ActivateApp"), 1);
    EXPECT_TRUE(log.ContainsSubstring("test-app-id"));
    Social->DeliverHideGame(false);  // the game neither pauses nor resumes
    Step();
    EXPECT_EQ(World->TimeScale(), 1.0);
}

TEST_F(AnalysisTest, AnInitThatDoesNotTakeIsLogged) {
    CreateAnalysis();
    Step();
    Social->DeliverInitComplete(false);
    // Capturing starts after the delivery, so the message can only come from the step. Completion
    // is put off to the next frame even when it is delivered on the test's own thread.
    Engine::ScopedLogCapture log;
    Step();
    EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
    EXPECT_EQ(Social->Count("ActivateApp"), 0);
}

TEST_F(AnalysisTest, SdkFailuresAreWarningsAndNeverReachTheGame) {
    for (const char* op : {"IsInitialized", "Init", "ActivateApp"}) {
        SCOPED_TRACE(op);
        // Each failing call needs a fresh world and SDK, while gtest runs SetUp once per test. Its
        // own TearDown follows the one in the loop, so TearDown has to stand being run twice.
        SetUp();
        // ActivateApp is reached on the first frame only if the SDK is already initialised; to
        // reach Init it must not be.
        Social->SetInitialized(std::string(op) == "ActivateApp");
        Social->ThrowFrom(op);
        Engine::ScopedLogCapture log;
        CreateAnalysis();
        Step();
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
        EXPECT_TRUE(log.ContainsSubstring(std::string("fake social SDK: ") + op + " failed"));
        EXPECT_TRUE(GGame::Game::IsAnalysisInited());
        TearDown();
    }
}

TEST_F(AnalysisTest, ACallbackAfterTheBootstrapIsGoneIsDropped) {
    auto analysis = CreateAnalysis();
    Step();
    // The destroy is followed by a frame so that the bootstrap is really gone before the SDK
    // reports.
    World->Destroy(analysis->ObjectHandle());
    Step();
    Social->DeliverInitCompleteFromThread(true);
    Step(2);
    EXPECT_EQ(Social->Count("ActivateApp"), 0);
}

class ThrowingModule : public IAnalysis {
public:
    void Init() override { throw std::runtime_error("module broke"); }
};

TEST_F(AnalysisTest, AFailingModuleLeavesAnalyticsNotStartedAndTheGameRunning) {
    auto analysis = CreateAnalysis();
    // Added before the first frame, so it stands ahead of the social module and its exception
    // keeps that one from starting.
    analysis->list.push_back(std::make_shared<ThrowingModule>());
    Engine::ScopedLogCapture log;
    Step();
    EXPECT_FALSE(GGame::Game::IsAnalysisInited());
    EXPECT_TRUE(log.ContainsSubstring("module broke"));
    EXPECT_EQ(Social->Count("Init"), 0);  // modules after the failing one do not start
    Step();                               // and the frame goes on
}

TEST_F(AnalysisTest, ASecondBootstrapDestroysItselfAndStartsNothingMore) {
    Social->SetInitialized(true);
    auto first = CreateAnalysis("first");
    auto second = CreateAnalysis("second");
    Step(2);
    // A reference to a destroyed component tests as false.
    EXPECT_FALSE(second);
    EXPECT_EQ(Analysis::Instance, first);
    EXPECT_EQ(Social->Count("ActivateApp"), 1);
}

}  // namespace
