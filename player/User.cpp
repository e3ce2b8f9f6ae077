/*
 * Fills the player's profile from the preferences store and keeps the level number in range. The
 * constructor gives each attribute its name and default and then runs Init; GamePlay::Awake runs
 * Init again, so loading has to stay repeatable.
 */
#include "player/User.h"

#include <string>

#include "platform/Log.h"
#include "platform/Preferences.h"
#include "player/AttrName.h"

User::User()
    : Keys(AttrName::Keys, 0),
      Coins(AttrName::Coins, 0),
      SkinRewardToPlayed(AttrName::SkinRewardToPlayed, -1),
      ChestSkinPassed(AttrName::ChestSkinPassed, 100),
      Name(AttrName::UserName, ""),
      PlayCount(AttrName::PlayCount, 0),
      IsNoAds(AttrName::NoAds, false),
      IsNeedTutorials(AttrName::IsNeedTutorials, true),
      VibratorEnable(AttrName::VibratorEnable, true),
      SoundEnable(AttrName::SoundEnable, false),
      Score(AttrName::Score, 0),
      BestScore(AttrName::BestScore, 0),
      LastSkinRewardLevel(AttrName::LastSkinRewardLevel, 0) {
    Init();
}

void User::Init() {
    // This order is the order in which listeners hear the loaded values.
    Keys.Init();
    Coins.Init();
    SkinRewardToPlayed.Init();
    ChestSkinPassed.Init();
    Name.Init();
    PlayCount.Init();
    IsNoAds.Init();
    LastSkinRewardLevel.Init();
    Score.Init();
    BestScore.Init();
    IsNeedTutorials.Init();
    VibratorEnable.Init();
    SoundEnable.Init();
    // A missing entry reads as 1. Going through SetLevelNum brings an out-of-range stored value
    // back into range and writes the result to the store.
    SetLevelNum(Engine::Preferences::GetInt(AttrName::LevelNum, 1));
}

void User::SetLevelNum(int32_t value) {
    if (value < MinLevelNum || value > MaxLevelNum) {
        const int32_t held = value < MinLevelNum ? MinLevelNum : MaxLevelNum;
        Engine::Log::Warning("LevelNum " + std::to_string(value) + " is outside " + std::to_string(MinLevelNum) +
                             " to " + std::to_string(MaxLevelNum) + "; using " + std::to_string(held));
        // Replaced before the member and the store are set, so both agree: a win on level
        // 1000000000 passes in 1000000001, and 1000000000 is kept.
        value = held;
    }
    levelNum = value;
    Engine::Preferences::SetInt(AttrName::LevelNum, value);
}
