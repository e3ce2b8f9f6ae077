/*
 * Checks how the static getters of GAWrapper turn remote text into numbers. While the service is
 * not ready they give their defaults without asking it. Once it is ready they pass key and default
 * to the service, parse the text that comes back, and use the default with a warning when it is
 * not a whole int. The tests set texts on the fake, call a getter, and then look at the result,
 * the recorded calls and the captured log.
 */
#include <functional>
#include <string>
#include <vector>

#include "AnalyticsFixture.h"

namespace {

// Default serves twice: as the expected result, and as text for the fallback the service must
// receive. Read returns an int so that the one bool getter fits the table as 1 or 0.
struct Getter {
    const char* Key;
    int Default;
    std::function<int()> Read;
};

const std::vector<Getter>& Getters() {
    static const std::vector<Getter> getters = {
        {"show_ad", 1, [] { return GAWrapper::ShowAd() ? 1 : 0; }},
        {"in_ruler", 1, [] { return GAWrapper::InterstitialRuler(); }},
        {"in_startlv", 3, [] { return GAWrapper::InterstitialStartLevel(); }},
        {"in_interval", 25, [] { return GAWrapper::InterstitialInterval(); }},
        {"in_played", 1, [] { return GAWrapper::InterstitialLevel(); }},
        {"skip_lv", 3, [] { return GAWrapper::SkipStartLevel(); }},
        {"d_rw_lv", 1, [] { return GAWrapper::DoubleRewardStartLevel(); }},
        {"in_order", 0, [] { return GAWrapper::InterstitialOrderRuler(); }},
    };
    return getters;
}

using RemoteTest = AnalyticsFixture;

TEST_F(RemoteTest, EveryGetterGivesItsDefaultUntilTheConfigurationIsReady) {
    // "0" differs from each default except that of in_order, so a getter that used the remote text
    // too early would give itself away. For in_order the value proves nothing, and the check of
    // the recorded calls at the end covers it.
    for (const auto& g : Getters()) Fake->SetRemote(g.Key, "0");
    for (const auto& g : Getters()) {
        SCOPED_TRACE(g.Key);
        EXPECT_EQ(g.Read(), g.Default);
    }
    // Not ready: the service is not even asked.
    for (const auto& call : Fake->Calls()) EXPECT_NE(call.Op, "GetRemote");
}

TEST_F(RemoteTest, EveryGetterReadsItsOwnKeyAndPassesItsDefaultAsFallbackText) {
    Fake->SetReady(true);
    for (const auto& g : Getters()) {
        SCOPED_TRACE(g.Key);
        EXPECT_EQ(g.Read(), g.Default);  // key absent: the service hands back the fallback
        // Guards back(), which must not be called on an empty list.
        ASSERT_FALSE(Fake->Calls().empty());
        // The latest call must hold the getter's own key and its default as text, for example
        // "in_interval" and "25". Two getters with swapped keys would fail here.
        EXPECT_EQ(Fake->Calls().back().Args, (std::vector<std::string>{g.Key, std::to_string(g.Default)}));
        Fake->SetRemote(g.Key, "7");
        // One side is made a std::string so that the texts are compared and not the pointers.
        // ShowAd is a bool, so 7 comes back as 1 for show_ad.
        EXPECT_EQ(g.Read(), g.Key == std::string("show_ad") ? 1 : 7);
        Fake->SetRemote(g.Key, "0");
        EXPECT_EQ(g.Read(), 0);
    }
}

TEST_F(RemoteTest, TextIsParsedStrictlyAndBadTextFallsBackToTheDefaultWithAWarning) {
    struct Case {
        std::string Text;
        int Expected;  // for in_startlv, default 3
        bool Warns;
    };
    // The int limits are accepted, and one step beyond them gives the default instead of a clamped
    // value. For "+3" the result equals the default, so it is the warning column that proves it
    // was parsed. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit
    // an int literal. The last row passes a length to keep the zero character inside the string.
    const std::vector<Case> cases = {
        {"7", 7, false},
        {" 7 ", 7, false},
        {"\t12\n", 12, false},
        {"+3", 3, false},
        {"-5", -5, false},
        {"0", 0, false},
        {"00042", 42, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483647 - 1, false},
        {"2147483648", 3, true},
        {"-2147483649", 3, true},
        {"99999999999999999999999", 3, true},
        {"2.5", 3, true},
        {"", 3, true},
        {"   ", 3, true},
        {"abc", 3, true},
        {"+", 3, true},
        {"-", 3, true},
        {"+-1", 3, true},
        {"1 2", 3, true},
        {"0x10", 3, true},
        {"1e3", 3, true},
        {"12abc", 3, true},
        {std::string("1\0", 2), 3, true},
    };
    Fake->SetReady(true);
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.Text + "\"");
        // A new capture for each row, so the warning count starts at zero. The bad texts all
        // differ, which matters because a repeated one is reported just once.
        Engine::ScopedLogCapture log;
        Fake->SetRemote("in_startlv", c.Text);
        EXPECT_EQ(GAWrapper::InterstitialStartLevel(), c.Expected);
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning), c.Warns ? 1u : 0u);
        if (c.Warns) {
            EXPECT_TRUE(log.ContainsSubstring("\"in_startlv\""));
            EXPECT_TRUE(log.ContainsSubstring(Engine::Log::Quote(c.Text)));
        }
    }
}

// A remote value is outside text: in a log line it can neither start a line
// of its own nor fill the log, however it is made.
TEST_F(RemoteTest, ABadValueIsQuotedEscapedAndCutInItsWarning) {
    struct Case {
        std::string Text;
        std::string Shown;  // what the warning must hold
    };
    // The double backslashes in Shown stand for escapes visible in the log. The third text has 50
    // * 1024 * 1024 + 1 = 52428801 characters and is cut after 200. The fourth has 199 + 2 + 4 =
    // 205, counted in bytes. A cut at 200 would split the two-byte letter, so it is made at 199.
    const std::vector<Case> cases = {
        {"1\n[warning] forged line", "\"1\\n[warning] forged line\""},
        {"a\rb\tc\x1b[31m\"d\\", "\"a\\rb\\tc\\x1b[31m\\\"d\\\\\""},
        {std::string(50 * 1024 * 1024, '7') + "x", "\"" + std::string(200, '7') + "\"... (52428801 characters in all)"},
        {std::string(199, 'a') + "\xc3\xa9tail", "\"" + std::string(199, 'a') + "\"... (205 characters in all)"},
    };
    Fake->SetReady(true);
    for (const auto& c : cases) {
        // Traces the expected text and not the input, which is 50 MB long in one row.
        SCOPED_TRACE(c.Shown);
        Engine::ScopedLogCapture log;
        Fake->SetRemote("in_startlv", c.Text);
        EXPECT_EQ(GAWrapper::InterstitialStartLevel(), 3);
        // Exactly one line: a break that got through as a second entry would fail here, and the
        // index below needs the entry to exist.
        ASSERT_EQ(log.Lines().size(), 1u);
        const std::string& line = log.Lines()[0].Text;
        EXPECT_NE(line.find(c.Shown), std::string::npos) << line;
        EXPECT_EQ(line.find_first_of("\n\r"), std::string::npos);
        EXPECT_LT(line.size(), 400u);
    }
}

TEST_F(RemoteTest, ABadValueAskedEveryFrameIsReportedOnce) {
    Fake->SetReady(true);
    Fake->SetRemote("skip_lv", "three");
    // One capture spans the whole test, so the counts add up: 1 after a hundred calls with the
    // same text, 2 after the text changes.
    Engine::ScopedLogCapture log;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(GAWrapper::SkipStartLevel(), 3);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 1u);
    Fake->SetRemote("skip_lv", "four");  // a new bad text is news
    EXPECT_EQ(GAWrapper::SkipStartLevel(), 3);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 2u);
}

TEST_F(RemoteTest, NothingIsCachedAChangedValueAppliesAtTheNextCall) {
    Fake->SetReady(true);
    Fake->SetRemote("show_ad", "1");
    EXPECT_TRUE(GAWrapper::ShowAd());
    Fake->SetRemote("show_ad", "0");
    EXPECT_FALSE(GAWrapper::ShowAd());
    // Any number other than zero means true, negative ones included.
    Fake->SetRemote("show_ad", "-1");
    EXPECT_TRUE(GAWrapper::ShowAd());
    Fake->SetReady(false);  // the service lost its configuration: defaults again
    Fake->SetRemote("show_ad", "0");
    // The stored "0" is ignored while the service is not ready, so the default of 1 applies.
    EXPECT_TRUE(GAWrapper::ShowAd());
}

TEST_F(RemoteTest, GetRemoteIntWorksForAnyKeyAndDefault) {
    Fake->SetReady(true);
    // A negative default must survive the trip through text: it goes out as "-17" and is parsed
    // back to -17.
    EXPECT_EQ(GAWrapper::GetRemoteInt("unknown", -17), -17);
    EXPECT_EQ(Fake->Calls().back().Args, (std::vector<std::string>{"unknown", "-17"}));
    Fake->SetRemote("unknown", "8");
    EXPECT_EQ(GAWrapper::GetRemoteInt("unknown", -17), 8);
}

}  // namespace
