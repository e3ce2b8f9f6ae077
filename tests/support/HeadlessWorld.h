#pragma once
// The one fixture every game test builds on: a headless world from a frame
// time, a seed, a screen size and a temporary data directory, with the
// process-wide state the game keeps (device, preferences store, service
// locator, resource root, template cache, local clock) reset when it starts
// and put back when it ends, so no test sees what another left behind.
//
// Header-only on purpose: the service locator lives in the player library,
// which only the game's test binaries link.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/Device.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "player/Game.h"
#include "tests/support/TempDir.h"

namespace KwTest {

struct HeadlessWorldOptions {
    double FrameTime = 1.0 / 60.0;
    int32_t Seed = 1;
    int ScreenWidth = 1080;
    int ScreenHeight = 1920;
    // The resource root for the test; nothing keeps the root as it was.
    std::optional<std::filesystem::path> Resources;
};

// The process-wide state alone, for tests that make their own worlds.
class GameProcessState {
public:
    explicit GameProcessState(const HeadlessWorldOptions& o = {}) : m_previousRoot(Engine::Resources::Root()) {
        Engine::Device::Reset();
        Engine::Device::SetScreenSize(o.ScreenWidth, o.ScreenHeight);
        Engine::LocalClock::SetProvider(nullptr);
        Store = std::make_shared<Engine::MemoryPreferences>();
        Engine::Preferences::Install(Store);
        GGame::Game::ResetForTests();
        Engine::Templates::ClearCache();
        if (o.Resources) Engine::Resources::SetRoot(*o.Resources);
        Engine::Random::InitState(o.Seed);
    }
    ~GameProcessState() {
        GGame::Game::ResetForTests();
        Engine::Preferences::Install(nullptr);
        Engine::LocalClock::SetProvider(nullptr);
        Engine::Device::Reset();
        Engine::Resources::SetRoot(m_previousRoot);
    }
    GameProcessState(const GameProcessState&) = delete;
    GameProcessState& operator=(const GameProcessState&) = delete;

    std::shared_ptr<Engine::MemoryPreferences> Store;

private:
    std::filesystem::path m_previousRoot;
};

// The state above plus a world and a data directory of its own.
class HeadlessWorld : public GameProcessState {
public:
    explicit HeadlessWorld(const HeadlessWorldOptions& o = {})
        : GameProcessState(o), FrameTime(o.FrameTime), m_world(std::make_unique<Engine::World>()) {}
    ~HeadlessWorld() { m_world.reset(); }

    Engine::World& World() { return *m_world; }
    const std::filesystem::path& DataDir() const { return m_data.Path(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) m_world->Step(FrameTime);
    }
    // Frames for s seconds, rounded to the nearest frame.
    void Seconds(double s) { Step(static_cast<int>(s / FrameTime + 0.5)); }

    const double FrameTime;

private:
    TempDir m_data{"knotwork-data"};
    std::unique_ptr<Engine::World> m_world;
};

}  // namespace KwTest
