/*
 * Checks how the Game locator and the Singleton holders share the services. The first read through
 * Game makes a service and puts it in its holder; later reads return that same object. From then
 * on the holder can be emptied or refilled without changing what Game returns. The module flags
 * are checked separately.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Preferences.h"
#include "player/Game.h"
#include "tests/support/HeadlessWorld.h"

namespace {

using GGame::Game;
using GGame::Singleton;

class GameTest : public ::testing::Test {
protected:
    KwTest::GameProcessState m_state;
};

TEST_F(GameTest, ServicesAreMadeOnFirstReadAndThenAlwaysTheSame) {
    // These reads must come before any Game accessor, which would fill the holders.
    EXPECT_EQ(Singleton<User>::Instance(), nullptr);
    EXPECT_EQ(Singleton<LevelManager>::Instance(), nullptr);
    EXPECT_EQ(Singleton<EventManager>::Instance(), nullptr);

    User& user = Game::User();
    EXPECT_EQ(&Game::User(), &user);
    EXPECT_EQ(Singleton<User>::Instance().get(), &user);
    LevelManager& levels = Game::LevelManager();
    EXPECT_EQ(Singleton<LevelManager>::Instance().get(), &levels);
    EXPECT_TRUE(levels.StageList.empty());  // made, not initialised
    EventManager& bus = Game::EventManager();
    EXPECT_EQ(Singleton<EventManager>::Instance().get(), &bus);
}

TEST_F(GameTest, TheLocatorKeepsWhatItHandedOutWhateverTheHolderDoes) {
    User& user = Game::User();
    user.Coins.SetValue(5);
    Singleton<User>::Destroy();
    EXPECT_EQ(&Game::User(), &user);
    EXPECT_EQ(Game::User().Coins.Value(), 5);  // still alive, not torn down

    Singleton<User>::Create();
    // The old user is still alive, so the new one cannot share its address.
    EXPECT_NE(Singleton<User>::Instance().get(), &user);
    EXPECT_EQ(&Game::User(), &user);
}

TEST_F(GameTest, AllModulesAreInitedOnlyWhenBothFlagsAre) {
    struct Case {
        bool Analysis, Ads, Expected;
    };
    for (const Case c :
         {Case{false, false, false}, Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        Game::SetIsAnalysisInited(c.Analysis);
        Game::SetIsAdsInited(c.Ads);
        EXPECT_EQ(Game::IsAllModuleInited(), c.Expected) << c.Analysis << c.Ads;
    }
}

}  // namespace
