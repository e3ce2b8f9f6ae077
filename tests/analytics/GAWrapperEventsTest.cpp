/*
 * Runs calls on a GAWrapper and compares what reaches the fake service with a table of expected
 * events. Each row holds a name, the call to make and the event it must produce. The first test
 * plays the rows one after another, and the settings test reads the resource rows again to see
 * that settings.json declares their names, so a new row is covered by both. The fixture creates
 * the wrapper and then clears the recorded calls, so the tests start from an empty record.
 */
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "AnalyticsFixture.h"

namespace {

using Call = Local::FakeAnalytics::Call;
using Op = std::function<void(GAWrapper&)>;

// One row of the table: Send is run on the wrapper, and Expected is then compared with the
// recorded event in operation, arguments and amount.
struct EventCase {
    // Shown by SCOPED_TRACE when a row fails. Methods with a flag have two rows, so the suffix
    // tells which branch broke.
    const char* Name;
    Op Send;
    Call Expected;
};

// Sets no amount, so a design row expects the value a Call has when none is given. The loop
// compares it for these rows too.
Call Design(std::string id) { return {"Design", {std::move(id)}}; }
// The status comes first and the number of the level or item last, as text. PE_ResetClickCount(5,
// 0) shows the order: its second argument, 0, goes before its first, 5.
Call Progression(std::vector<std::string> args) { return {"Progression", std::move(args)}; }
// The arguments are flow, currency, item type and item id, in that order. The settings test reads
// positions 1 and 2, so a change of order here would make it look up the wrong names.
Call Resource(std::vector<std::string> args, float amount) { return {"Resource", std::move(args), amount}; }

// Texts are compared exactly, so case and spaces count: "homepage:enter" and "homePage: enter" are
// two different ids, and "Skin_get" is not "skin_get". Changing a spelling in the wrapper to match
// its neighbours fails the row here.
const std::vector<EventCase>& Cases() {
    // Built at the first call and shared by both tests that loop over it. The lambdas capture
    // nothing and take the wrapper as a parameter, so the rows can outlive the fixture of a single
    // test.
    static const std::vector<EventCase> cases = {
        {"DE_Enter", [](GAWrapper& g) { g.DE_Enter(); }, Design("homepage:enter")},
        {"DE_Sound", [](GAWrapper& g) { g.DE_Sound(); }, Design("homepage:set:sound")},
        {"DE_Vibrate", [](GAWrapper& g) { g.DE_Vibrate(); }, Design("homepage:set:vibrate")},
        {"DE_Shop", [](GAWrapper& g) { g.DE_Shop(); }, Design("homepage:shop")},
        {"DE_ShopRandom", [](GAWrapper& g) { g.DE_ShopRandom(); }, Design("homepage:shop:random")},
        {"DE_ShopSelect", [](GAWrapper& g) { g.DE_ShopSelect(12); }, Design("homepage:shop:skin_12")},
        {"DE_ShopSelect negative", [](GAWrapper& g) { g.DE_ShopSelect(-3); }, Design("homepage:shop:skin_-3")},
        {"DE_PushEnter", [](GAWrapper& g) { g.DE_PushEnter(); }, Design("push:enter")},
        {"HomePageGamePageLevelRepeatDead", [](GAWrapper& g) { g.HomePageGamePageLevelRepeatDead(7, 2); },
         Design("homePage:gamePage:repeat:repeat_7:2")},
        {"OnUserEnterMainPageClickButtonDesignEvent",
         [](GAWrapper& g) { g.OnUserEnterMainPageClickButtonDesignEvent(); }, Design("homePage: enter")},

        {"OnProgressionStart", [](GAWrapper& g) { g.OnProgressionStart(4); },
         Progression({"start", "game", "level", "4"})},
        {"OnProgressionComplete", [](GAWrapper& g) { g.OnProgressionComplete(1000000); },
         Progression({"complete", "game", "level", "1000000"})},
        {"OnProgressionFailScore", [](GAWrapper& g) { g.OnProgressionFailScore(9); },
         Progression({"fail", "game", "level", "9"})},
        {"OnProgressionClickNextLevel", [](GAWrapper& g) { g.OnProgressionClickNextLevel(4); },
         Progression({"complete", "resultPage", "next level", "4"})},
        {"PE_ResetClick", [](GAWrapper& g) { g.PE_ResetClick(6); },
         Progression({"complete", "continuePage", "replay", "6"})},
        {"PE_ResetClickCount", [](GAWrapper& g) { g.PE_ResetClickCount(5, 0); },
         Progression({"complete", "continuePage2", "0", "5"})},
        {"PE_SkinRewardClick yes", [](GAWrapper& g) { g.PE_SkinRewardClick(true, 2); },
         Progression({"complete", "Skin_get", "use", "2"})},
        {"PE_SkinRewardClick no", [](GAWrapper& g) { g.PE_SkinRewardClick(false, 2); },
         Progression({"complete", "Skin_get", "no", "2"})},
        {"PE_SKinRewardGet", [](GAWrapper& g) { g.PE_SKinRewardGet(3); },
         Progression({"complete", "SkinGet_page", "3"})},
        {"PE_CoinReviveClick yes", [](GAWrapper& g) { g.PE_CoinReviveClick(true, 3); },
         Progression({"fail", "continuePage", "gold", "3"})},
        {"PE_CoinReviveClick no", [](GAWrapper& g) { g.PE_CoinReviveClick(false, 3); },
         Progression({"fail", "continuePage", "no", "3"})},
        {"PE_VideoReviveClick yes", [](GAWrapper& g) { g.PE_VideoReviveClick(true, 3); },
         Progression({"fail", "Continue_get", "video", "3"})},
        {"PE_VideoReviveClick no", [](GAWrapper& g) { g.PE_VideoReviveClick(false, 3); },
         Progression({"fail", "Continue_get", "no", "3"})},
        {"PE_VideoRevive", [](GAWrapper& g) { g.PE_VideoRevive(3); },
         Progression({"fail", "ContinueGet_page", "life_video", "3"})},
        {"PE_SuccessPageInterstitialOnClickNext", [](GAWrapper& g) { g.PE_SuccessPageInterstitialOnClickNext(8); },
         Progression({"complete", "ReplayPage", "carry", "8"})},
        {"PE_FailPageInterstitialOnClickRestart", [](GAWrapper& g) { g.PE_FailPageInterstitialOnClickRestart(8); },
         Progression({"fail", "ReplayPage2", "replay", "8"})},
        {"PE_DoubleCoinClick yes", [](GAWrapper& g) { g.PE_DoubleCoinClick(true, 1); },
         Progression({"complete", "resultPage", "rewardVideo", "1"})},
        {"PE_DoubleCoinClick no", [](GAWrapper& g) { g.PE_DoubleCoinClick(false, 1); },
         Progression({"complete", "resultPage", "no", "1"})},
        {"PE_TreasureClick yes", [](GAWrapper& g) { g.PE_TreasureClick(true, 1); },
         Progression({"complete", "treasurePage", "video", "1"})},
        {"PE_TreasureClick no", [](GAWrapper& g) { g.PE_TreasureClick(false, 1); },
         Progression({"complete", "treasurePage", "no", "1"})},
        {"PE_DoubleCoinGet", [](GAWrapper& g) { g.PE_DoubleCoinGet(1); },
         Progression({"complete", "rewardVideo_page", "1"})},
        {"PE_TreasureGet", [](GAWrapper& g) { g.PE_TreasureGet(1); },
         Progression({"complete", "treasureGet_page", "1"})},
        {"PE_CoinReive", [](GAWrapper& g) { g.PE_CoinReive(1); },
         Progression({"fail", "continuePage", "life_get", "1"})},
        {"PE_SkipClick", [](GAWrapper& g) { g.PE_SkipClick(3); }, Progression({"complete", "skip_get", "click", "3"})},
        {"PE_ParkClick", [](GAWrapper& g) { g.PE_ParkClick(3); }, Progression({"complete", "park_get", "click", "3"})},
        {"PE_GoldClick yes", [](GAWrapper& g) { g.PE_GoldClick(3, true); },
         Progression({"complete", "gold_get", "rewardVideo", "3"})},
        {"PE_GoldClick no", [](GAWrapper& g) { g.PE_GoldClick(3, false); },
         Progression({"complete", "gold_get", "no", "3"})},
        {"PE_Skip", [](GAWrapper& g) { g.PE_Skip(3); }, Progression({"complete", "skip_get", "videoAd", "3"})},
        {"PE_ReviveTimeClick yes", [](GAWrapper& g) { g.PE_ReviveTimeClick(true, 3); },
         Progression({"fail", "timePage", "timevideo", "3"})},
        {"PE_ReviveTimeClick no", [](GAWrapper& g) { g.PE_ReviveTimeClick(false, 3); },
         Progression({"fail", "timePage", "no", "3"})},
        {"PE_ReviveTime", [](GAWrapper& g) { g.PE_ReviveTime(3); },
         Progression({"fail", "timevideo_Page", "time_video", "3"})},
        {"PE_ChallengeFail timeout", [](GAWrapper& g) { g.PE_ChallengeFail(3, true); },
         Progression({"fail", "continuePage3", "time", "3"})},
        {"PE_ChallengeFail bomb", [](GAWrapper& g) { g.PE_ChallengeFail(3, false); },
         Progression({"fail", "continuePage3", "bomb", "3"})},

        {"RE_VideoSkin", [](GAWrapper& g) { g.RE_VideoSkin(); },
         Resource({"source", "skin", "Skin_get", "videoAd"}, 1)},
        {"RE_VideRevive", [](GAWrapper& g) { g.RE_VideRevive(); },
         Resource({"source", "life", "Continue", "videoAd"}, 1)},
        {"RE_TimeRevive", [](GAWrapper& g) { g.RE_TimeRevive(); },
         Resource({"source", "time", "continue", "videoAd"}, 5)},
        {"RE_ShopBuySkin", [](GAWrapper& g) { g.RE_ShopBuySkin(3, 150); },
         Resource({"sink", "gold", "skin", "skin_3"}, 150)},
        {"RE_VideoDoubleCoin", [](GAWrapper& g) { g.RE_VideoDoubleCoin(); },
         Resource({"source", "chance", "bonus_coins", "videoAd"}, 1)},
        {"RE_VideoTwoKey", [](GAWrapper& g) { g.RE_VideoTwoKey(); },
         Resource({"source", "key", "key_get", "videoAd"}, 2)},
        {"RE_ShopVideoSkin", [](GAWrapper& g) { g.RE_ShopVideoSkin(); },
         Resource({"source", "skin", "skin_get", "ramdom_video"}, 1)},
        {"RE_CoinRevive", [](GAWrapper& g) { g.RE_CoinRevive(); }, Resource({"source", "life", "continue", "gold"}, 1)},
        {"RE_VideoSkip", [](GAWrapper& g) { g.RE_VideoSkip(); },
         Resource({"source", "skip", "skip_get", "videoAd"}, 1)},
    };
    // The table is static, so the returned reference stays valid after the function ends.
    return cases;
}

class EventsTest : public AnalyticsFixture {
protected:
    // Runs before each test of this fixture, so no test sees the wrapper or the calls of another.
    void SetUp() override {
        // The base setup has to come first, because the next lines use the fixture's wrapper
        // factory and its fake.
        AnalyticsFixture::SetUp();
        Wrapper = CreateWrapper();
        // Creating a wrapper already sends an initialize and a dimension event. Without this
        // clearing they would make BusinessEventsSendNothing fail.
        Fake->ClearCalls();
    }
    Engine::Ref<GAWrapper> Wrapper;
};

TEST_F(EventsTest, EachOperationSendsExactlyItsOneEvent) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // Empties the record for each row, so the size check below counts the events of this one
        // call and not those of earlier rows.
        Fake->ClearCalls();
        c.Send(*Wrapper);
        const auto events = Fake->Events();
        // An assertion, because events[0] does not exist when nothing was sent. It ends the whole
        // test at that row, while a mismatch in the fields below lets the remaining rows run.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Op, c.Expected.Op);
        EXPECT_EQ(events[0].Args, c.Expected.Args);
        // Exact comparison of floats works here, since the amounts are small whole numbers such as
        // 1, 5 and 150, which a float holds without rounding.
        EXPECT_EQ(events[0].Amount, c.Expected.Amount);
    }
}

TEST_F(EventsTest, ClickNextLevelLogsTheLevelBeforeSending) {
    // The capture must exist before the call, or the line would be written with nobody listening.
    Engine::ScopedLogCapture log;
    Wrapper->OnProgressionClickNextLevel(4);
    // The level follows the colon without a space: level 4 gives "next level:4".
    EXPECT_TRUE(log.Contains("next level:4"));
}

TEST_F(EventsTest, BusinessEventsSendNothing) {
    // Both forms of the call are tried, with and without the closing signature argument. The setup
    // left the record empty, so a single event from either one fails the check.
    Wrapper->NewBusinessEvent("USD", 99, "pack", "p1", "card", "receipt", "signature");
    Wrapper->NewBusinessEvent("USD", 99, "pack", "p1", "card", "receipt");
    EXPECT_TRUE(Fake->Events().empty());
}

// The real service drops resource events whose currency or item type was not
// declared, so the shipped settings must declare every one the game sends.
TEST_F(EventsTest, TheSettingsDeclareEveryCurrencyItemTypeAndDimensionSent) {
    std::ifstream in(std::string(KW_TEST_RESOURCES_DIR) + "/settings.json");
    // Stops here when the file cannot be opened, so that a missing file is not reported as bad
    // JSON.
    ASSERT_TRUE(in) << "resources/settings.json is missing";
    // The last argument turns exceptions off: malformed text gives a discarded value instead of a
    // throw. That value is not an object, so the next assertion catches bad syntax as well as a
    // wrong top-level type.
    const auto settings = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(settings.is_object());
    // at() throws when the key is absent, and the test framework reports the exception as a
    // failure of this test. The same holds for the three lists read below.
    const auto& analytics = settings.at("analytics");
    // Reads one list of names into a set for lookup. A name listed twice counts once, and an entry
    // that is not a string throws.
    const auto declared = [&](const char* list) {
        std::set<std::string> out;
        for (const auto& v : analytics.at(list)) out.insert(v.get<std::string>());
        return out;
    };
    const auto currencies = declared("resourceCurrencies");
    const auto itemTypes = declared("resourceItemTypes");
    const auto dimensions = declared("customDimensions01");
    for (const auto& c : Cases()) {
        // Design and progression rows carry no currency or item type, and a design row has just
        // one argument, so reading positions 1 and 2 there would run past its end.
        if (c.Expected.Op != "Resource") continue;
        SCOPED_TRACE(c.Name);
        // The RE_ShopBuySkin row has the arguments sink, gold, skin, skin_3, so "gold" must be
        // among the currencies and "skin" among the item types. The lookup is exact: "Continue"
        // and "continue" both occur as item types and each needs its own entry.
        EXPECT_TRUE(currencies.count(c.Expected.Args[1])) << c.Expected.Args[1];
        EXPECT_TRUE(itemTypes.count(c.Expected.Args[2])) << c.Expected.Args[2];
    }
    // The two group names are sent when a wrapper is created and not by a row of the table, so
    // they are checked by hand. A new group name has to be added here too.
    EXPECT_TRUE(dimensions.count("level-a"));
    EXPECT_TRUE(dimensions.count("level-b"));
}

}  // namespace
