/*
 * Checks how User loads from the preference store, writes back to it and notifies listeners. The
 * first Game::User() call makes the user and loads it, so stored values have to be set before that
 * call. ResetForTests drops the user but keeps the store, which stands for a new run of the game.
 * CurrentPlayCount belongs to one run and is not stored.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "player/Game.h"
#include "player/User.h"
#include "tests/support/HeadlessWorld.h"

namespace {

class UserTest : public ::testing::Test {
protected:
    KwTest::GameProcessState m_state;
    // The same store the state holds, so tests can seed it and see what User wrote; m_state must
    // be declared first.
    std::shared_ptr<Engine::MemoryPreferences> m_store = m_state.Store;
};

TEST_F(UserTest, AFreshStoreGetsEveryDefaultAndEveryKeyWritten) {
    User& user = GGame::Game::User();
    EXPECT_EQ(user.LevelNum(), 1);
    EXPECT_EQ(user.ChestSkinPassed.Value(), 100);
    EXPECT_EQ(user.SkinRewardToPlayed.Value(), -1);
    EXPECT_TRUE(user.VibratorEnable.Value());
    EXPECT_FALSE(user.SoundEnable.Value());
    EXPECT_TRUE(user.IsNeedTutorials.Value());
    EXPECT_EQ(user.Name.Value(), "");
    EXPECT_EQ(user.CurrentPlayCount, 0);

    const auto& e = m_store->Entries();
    const std::vector<std::string> intKeys = {"Keys",        "Coins", "SkinRewardToPlayed", "ChestSkinPassed",
                                              "PlayCount",   "NoAds", "IsNeedTutorials",    "VibratorEnable",
                                              "SoundEnable", "Score", "BestScore",          "LastSkinRewardLevel",
                                              "LevelNum"};
    for (const auto& key : intKeys) EXPECT_EQ(e.Ints.count(key), 1u) << key;
    EXPECT_EQ(e.Strings.count("UserName"), 1u);
    // Thirteen integer keys, flags included, plus the name make 14; the total also catches a key
    // missing from the list above.
    EXPECT_EQ(e.Ints.size() + e.Strings.size(), 14u);
}

TEST_F(UserTest, StoredValuesWinAndCurrentPlayCountStartsAtZeroEveryRun) {
    m_store->SetInt("LevelNum", 37);
    m_store->SetInt("Coins", 250);
    m_store->SetInt("VibratorEnable", 0);
    m_store->SetString("UserName", "Rin");
    User& user = GGame::Game::User();
    EXPECT_EQ(user.LevelNum(), 37);
    EXPECT_EQ(user.Coins.Value(), 250);
    EXPECT_FALSE(user.VibratorEnable.Value());
    EXPECT_EQ(user.Name.Value(), "Rin");
    EXPECT_EQ(user.CurrentPlayCount, 0);
}

TEST_F(UserTest, LevelNumIsWrittenAtOnceAndSurvivesANewRun) {
    GGame::Game::User().SetLevelNum(12);
    EXPECT_EQ(m_store->Entries().Ints.at("LevelNum"), 12);
    // Set to a nonzero value so that the 0 after the reset proves a fresh start.
    GGame::Game::User().CurrentPlayCount = 5;

    GGame::Game::ResetForTests();  // a new run on the same store
    User& next = GGame::Game::User();
    EXPECT_EQ(next.LevelNum(), 12);
    EXPECT_EQ(next.CurrentPlayCount, 0);
}

// A stored level number outside 1..1e9 (a hand-edited or corrupt file) is
// held at the nearest end with a warning, and a win there keeps the last
// level instead of wrapping to a negative one.
TEST_F(UserTest, LevelNumOutsideItsRangeIsHeldAndAWinNeverWraps) {
    struct Case {
        int32_t stored, loaded, afterWin;
    };
    // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // before the minus applies.
    const std::vector<Case> cases = {
        {2147483647, User::MaxLevelNum, User::MaxLevelNum},
        {User::MaxLevelNum, User::MaxLevelNum, User::MaxLevelNum},
        {User::MaxLevelNum - 1, User::MaxLevelNum - 1, User::MaxLevelNum},
        {0, 1, 2},
        {-5, 1, 2},
        {-2147483647 - 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs a new user: reset, then store the number, then start the capture,
        // because the warning is logged while Game::User() loads.
        GGame::Game::ResetForTests();
        m_store->SetInt("LevelNum", c.stored);
        Engine::ScopedLogCapture log;
        User& user = GGame::Game::User();
        EXPECT_EQ(user.LevelNum(), c.loaded);
        EXPECT_EQ(m_store->Entries().Ints.at("LevelNum"), c.loaded);
        const bool outside = c.stored != c.loaded;
        bool warned = false;
        for (const auto& line : log.Lines())
            warned |=
                line.Level == Engine::LogLevel::Warning && line.Text.find("LevelNum " + std::to_string(c.stored)) == 0;
        // Checks both ways: a number outside the range must warn, and one inside must stay quiet.
        EXPECT_EQ(warned, outside);

        // At MaxLevelNum the argument is one too high and is held at the maximum; a stored 0 was
        // loaded as 1 and goes to 2.
        user.SetLevelNum(user.LevelNum() + 1);  // what a win and a skip do
        EXPECT_EQ(user.LevelNum(), c.afterWin);
        EXPECT_EQ(m_store->Entries().Ints.at("LevelNum"), c.afterWin);
    }
}

TEST_F(UserTest, InitAgainReloadsAndNotifiesInItsOrder) {
    User& user = GGame::Game::User();
    std::vector<std::string> order;
    // Generic because the attributes hold different value types. Name() gives the store key, so
    // Name reports "UserName" and IsNoAds reports "NoAds".
    auto listen = [&](auto& attr) {
        attr.onChanged.Subscribe([&order, &attr](const auto&) { order.push_back(attr.Name()); });
    };
    listen(user.Keys);
    listen(user.Coins);
    listen(user.SkinRewardToPlayed);
    listen(user.ChestSkinPassed);
    listen(user.Name);
    listen(user.PlayCount);
    listen(user.IsNoAds);
    listen(user.IsNeedTutorials);
    listen(user.VibratorEnable);
    listen(user.SoundEnable);
    listen(user.Score);
    listen(user.BestScore);
    listen(user.LastSkinRewardLevel);

    m_store->SetInt("BestScore", 900);
    user.Init();
    EXPECT_EQ(user.BestScore.Value(), 900);
    // All thirteen notify once, although only BestScore has a new value. The order is that of
    // Init, not of subscription: LastSkinRewardLevel was subscribed last but comes before Score.
    EXPECT_EQ(order, (std::vector<std::string>{"Keys", "Coins", "SkinRewardToPlayed", "ChestSkinPassed", "UserName",
                                               "PlayCount", "NoAds", "LastSkinRewardLevel", "Score", "BestScore",
                                               "IsNeedTutorials", "VibratorEnable", "SoundEnable"}));
}

}  // namespace
