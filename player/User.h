#pragma once
// The player's profile, kept in the preferences store: the level reached,
// score and best score, the sound and vibration switches, coins and a few
// counters. One per run, made by GGame::Game::User(); making it loads it.
#include <cstdint>

#include "framework/BoolAttrValue.h"
#include "framework/IntAttrValue.h"
#include "framework/Singleton.h"
#include "framework/StringAttrValue.h"

class User {
public:
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    IntAttrValue Keys;
    IntAttrValue Coins;
    IntAttrValue SkinRewardToPlayed;
    IntAttrValue ChestSkinPassed;
    StringAttrValue Name;
    IntAttrValue PlayCount;
    BoolAttrValue IsNoAds;
    BoolAttrValue IsNeedTutorials;
    BoolAttrValue VibratorEnable;
    BoolAttrValue SoundEnable;
    IntAttrValue Score;
    IntAttrValue BestScore;
    IntAttrValue LastSkinRewardLevel;

    // Games started in this run; not stored.
    int CurrentPlayCount = 0;

    // Loads every attribute and the level number from the store, writing each
    // back so that every entry exists afterwards; listeners hear the values.
    void Init();

    // The 1-based level the next game plays. Setting it writes the entry
    // "LevelNum" at once; nobody is notified. It stays within the range the
    // command line's --level takes: a stored value outside it, or a win on
    // the last level, is held at the nearest end with a warning, never
    // wrapped (so LevelNum() + 1 cannot overflow either).
    static constexpr int32_t MinLevelNum = 1;
    static constexpr int32_t MaxLevelNum = 1000000000;
    int32_t LevelNum() const { return levelNum; }
    void SetLevelNum(int32_t value);

private:
    friend class GGame::Singleton<User>;
    User();

    int32_t levelNum = 1;
};
