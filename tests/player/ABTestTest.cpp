#include <gtest/gtest.h>

#include <memory>

#include "platform/Device.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "player/ABTest.h"

namespace {

class ABTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_store = std::make_shared<Engine::MemoryPreferences>();
        Engine::Preferences::Install(m_store);
    }
    void TearDown() override {
        Engine::LocalClock::SetProvider(nullptr);
        Engine::Preferences::Install(nullptr);
    }
    static void AtMillisecond(int ms) {
        Engine::LocalTime t;
        t.Millisecond = ms;
        Engine::LocalClock::SetFixed(t);
    }
    // The group the draw gives when the clock reads ms.
    static bool DrawAt(int ms) {
        Engine::Random::InitState(ms);
        return Engine::Random::Value() < 0.5f;
    }
    std::shared_ptr<Engine::MemoryPreferences> m_store;
};

TEST_F(ABTestTest, TheFirstRunDrawsFromTheMillisecondAndKeepsTheGroup) {
    // Find one millisecond for each group so both paths are exercised.
    int msA = -1, msB = -1;
    for (int ms = 0; ms < 1000 && (msA < 0 || msB < 0); ++ms) (DrawAt(ms) ? msA : msB) = ms;
    ASSERT_GE(msA, 0);
    ASSERT_GE(msB, 0);

    for (int ms : {msA, msB}) {
        SCOPED_TRACE(ms);
        SetUp();
        AtMillisecond(ms);
        ABTest ab;
        ab.Init();
        EXPECT_EQ(ab.UseALevel.Value(), ms == msA);
        EXPECT_EQ(m_store->Entries().Ints.at("AB_UseALevel"), ms == msA ? 1 : 0);

        // Later runs draw again but keep the stored group.
        AtMillisecond(ms == msA ? msB : msA);
        ABTest later;
        later.Init();
        EXPECT_EQ(later.UseALevel.Value(), ms == msA);
    }
}

TEST_F(ABTestTest, AStoredGroupBWinsOverTheDrawAndTheGeneratorIsStillReseeded) {
    m_store->SetInt("AB_UseALevel", 0);
    for (int ms : {0, 1, 250, 999}) {
        SCOPED_TRACE(ms);
        AtMillisecond(ms);
        ABTest ab;
        ab.Init();
        EXPECT_FALSE(ab.UseALevel.Value());
        // Every later draw of the run follows from the millisecond seed.
        const uint32_t next = Engine::Random::NextU32();
        Engine::Random::InitState(ms);
        Engine::Random::Value();
        EXPECT_EQ(next, Engine::Random::NextU32());
    }
}

}  // namespace
