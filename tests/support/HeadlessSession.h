#pragma once
// The real game in-process, the way a play script drives it: a headless
// session started on one level over an in-memory preferences store and a
// temporary data directory, two frames in (the first builds the stage).
//
// Header-only on purpose: the session lives in the game program's library,
// which only the test binaries that drive the whole game link.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameSession.h"
#include "platform/Preferences.h"
#include "platform/Resources.h"
#include "tests/support/TempDir.h"

namespace KwTest {

struct HeadlessSession {
    TempDir Data;
    std::shared_ptr<Engine::MemoryPreferences> Store = std::make_shared<Engine::MemoryPreferences>();
    std::unique_ptr<App::GameSession> Game;

    HeadlessSession(int level, const std::string& resources) {
        Engine::Preferences::Install(Store);
        Engine::Resources::SetRoot(resources);
        App::Options opts;
        opts.Headless = true;
        opts.Level = level;
        opts.Seed = 1;
        App::Platform where{resources, Data.Path(), false};
        Game = std::make_unique<App::GameSession>(opts, where);
        auto err = Game->Start();
        EXPECT_FALSE(err) << (err ? err->Message : "");
        Game->RunFrames(2);
    }
};

}  // namespace KwTest
