/*
 * Gives each test its own world and a fake analytics service, and resets the wrapper's static
 * state so that warnings and the instance do not leak between tests. Derived fixtures must call
 * SetUp before adding their own services.
 */
#pragma once
// A fresh world, preferences store and fake analytics service per test.
#include <gtest/gtest.h>

#include <memory>

#include "analytics/GAWrapper.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/local/FakeAnalytics.h"
#include "player/Game.h"
#include "tests/support/HeadlessWorld.h"

class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_state.emplace();
        Fake = std::make_shared<Local::FakeAnalytics>();
        Engine::Analytics::Install(Fake);
        GAWrapper::ResetWarningsForTests();
        GAWrapper::Instance = {};
        World = std::make_unique<Engine::World>();
    }
    void TearDown() override {
        // The world goes first, while the service and the process state that its components may
        // use are still in place.
        World.reset();
        GAWrapper::Instance = {};
        Engine::Analytics::Install(nullptr);
        m_state.reset();
    }
    Engine::Ref<GAWrapper> CreateWrapper(const char* name = "GAWrapper") {
        return World->AddComponent<GAWrapper>(World->CreateObject(name));
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) World->Step(1.0 / 60);
    }

    std::shared_ptr<Local::FakeAnalytics> Fake;
    std::unique_ptr<Engine::World> World;
    std::optional<KwTest::GameProcessState> m_state;
};
