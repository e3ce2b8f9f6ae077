// Whether an interstitial may play now: remote switches, the start level,
// the level rule and the time rule, over a table of cases.
#include "AdsTestFixture.h"

using namespace AdsTest;

namespace {

// Tests the yes or no that CanPlayInterstitial gives before an interstitial. A row supplies remote
// values, an optional earlier interstitial, the time since then and the level to ask about, and
// one parameterised test applies them in that order. Two further tests cover resetting the record
// and reading the level when no source is set.
struct PacingCase {
    const char* Name;
    // Keys left out fall back to the defaults, so an empty map tests the defaults alone.
    std::map<std::string, std::string> Remote;
    // Blocks just the level it names: 9 asked on level 9 is refused, 0 asked on level 9 is not.
    int LastRewardVideoLevel;
    int PlayedOnLevel;       // 0: no interstitial recorded since start-up
    int SecondsSinceRecord;  // local clock seconds since the record (start-up or last played)
    // Assigned to the clock, not added; it tells exactly 25 s from just over.
    int MillisecondsExtra;
    int Level;
    bool Expected;
};

class Pacing : public AdsFixture, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(Pacing, AnswersFromTheRemoteValuesOfTheMoment) {
    const PacingCase& c = GetParam();
    Remote->Values = c.Remote;
    Ads& ads = StartAds();
    ads.LastRewardVideoLevel = c.LastRewardVideoLevel;
    if (c.PlayedOnLevel != 0) {
        // PlayedInterstitialAds takes no argument and records the current level, so the level must
        // be set before the call and replaced afterwards.
        Level = c.PlayedOnLevel;
        ads.PlayedInterstitialAds();
    }
    // Must follow the record, since the time rule measures from it.
    AdvanceClock(c.SecondsSinceRecord);
    Clock.Millisecond = c.MillisecondsExtra;
    Level = c.Level;
    EXPECT_EQ(ads.CanPlayInterstitial(), c.Expected);
}

const std::map<std::string, std::string> kDefaults;
// Switches from the level rule to the time rule, with an interval of 25 seconds.
const std::map<std::string, std::string> kByTime{{"in_ruler", "0"}, {"in_interval", "25"}};

// With in_played at 3 and a record on level 5, level 7 is a gap of 2 and refused, level 8 a gap of
// 3 and allowed. The interval must be exceeded, so 25 s is refused and 25.001 s passes.
INSTANTIATE_TEST_SUITE_P(
    Ads, Pacing,
    ::testing::Values(
        PacingCase{"DefaultsLevel1", kDefaults, 0, 0, 0, 0, 1, false},
        PacingCase{"DefaultsLevel2", kDefaults, 0, 0, 0, 0, 2, false},
        PacingCase{"DefaultsFirstAllowedAtOnceOnLevel3", kDefaults, 0, 0, 0, 0, 3, true},
        PacingCase{"DefaultsSameLevelAgain", kDefaults, 0, 4, 100, 0, 4, false},
        PacingCase{"DefaultsNextLevel", kDefaults, 0, 4, 0, 0, 5, true},
        PacingCase{"PlayedEvery3Level7", {{"in_played", "3"}}, 0, 5, 0, 0, 7, false},
        PacingCase{"PlayedEvery3Level8", {{"in_played", "3"}}, 0, 5, 0, 0, 8, true},
        PacingCase{"StartLevel5Level4", {{"in_startlv", "5"}}, 0, 0, 0, 0, 4, false},
        PacingCase{"ShowAdOff", {{"show_ad", "0"}}, 0, 0, 1000, 0, 10, false},
        PacingCase{"ShowAdOffByTime", {{"show_ad", "0"}, {"in_ruler", "0"}}, 0, 0, 1000, 0, 10, false},
        PacingCase{"LastRewardVideoLevel", kDefaults, 9, 0, 0, 0, 9, false},
        PacingCase{"LastRewardVideoLevelDefaultZeroOtherLevel", kDefaults, 0, 0, 0, 0, 9, true},
        PacingCase{"TimeRuleRightAfterStart", kByTime, 0, 0, 10, 0, 5, false},
        PacingCase{"TimeRuleExactly25IsNotEnough", kByTime, 0, 0, 25, 0, 5, false},
        PacingCase{"TimeRuleJustOver25", kByTime, 0, 0, 25, 1, 5, true},
        PacingCase{"TimeRuleAfterAPlayedOne", kByTime, 0, 6, 20, 0, 7, false},
        PacingCase{"TimeRuleAfterAPlayedOneLater", kByTime, 0, 6, 26, 0, 7, true},
        PacingCase{"TimeRuleStillNeedsStartLevel", kByTime, 0, 0, 100, 0, 2, false},
        PacingCase{"UnreadableRemoteValueFallsBackToDefault", {{"in_startlv", "2.5"}}, 0, 0, 0, 0, 2, false},
        PacingCase{"HugeLevelGapDoesNotWrapNegative", {{"in_played", "2147483647"}}, 0, 0, 0, 0, 2147483600, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

// Level 5 is refused right after its own interstitial and allowed again once the record is gone.
TEST_F(AdsFixture, InitControlResetsThePacingRecord) {
    Ads& ads = StartAds();
    Level = 5;
    ads.PlayedInterstitialAds();
    EXPECT_FALSE(ads.CanPlayInterstitial());
    ads.InitControl();
    EXPECT_TRUE(ads.CanPlayInterstitial());
}

// Needs no manager, as CurrentLevel is static.
TEST_F(AdsFixture, WithoutAControllerThePacingReadsTheStoredLevel) {
    Ads::SetCurrentLevelSource(nullptr);
    GGame::Game::User().SetLevelNum(7);
    EXPECT_EQ(Ads::CurrentLevel(), 7);
}
