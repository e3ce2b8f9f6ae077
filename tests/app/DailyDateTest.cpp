// Dates of the daily stage: what is read as a date, what is refused and why, and day numbers
// checked against a plain count of calendar days.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/DailyDate.h"

using App::DailyDate;

namespace {

TEST(DailyDate, RefusesWhatIsNoDateNamingWhatIsWrong) {
    const struct {
        const char* Text;
        const char* Says;
    } cases[] = {
        {"2026-02-30", "February 2026 has 28 days"},
        {"2025-02-29", "February 2025 has 28 days"},
        {"2100-02-29", "February 2100 has 28 days"},  // a century, not a leap year
        {"2026-04-31", "April 2026 has 30 days"},
        {"2026-12-00", "December 2026 has 31 days"},
        {"2026-13-01", "there is no month 13"},
        {"2026-00-10", "there is no month 0"},
        {"1999-12-31", "the year must lie from 2000"},
        {"garbage", "is not a date: expected YYYY-MM-DD"},
        {"", "is not a date"},
        {"2026-1-01", "is not a date"},
        {"2026/12/25", "is not a date"},
        {" 2026-12-25", "is not a date"},
        {"2026-12-25x", "is not a date"},
        {"+026-12-25", "is not a date"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DailyDate::Parse(c.Text, error)) << c.Text;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Text << ": " << error;
        // The command line refuses it with the same reason, naming the option.
        const auto r = App::ParseCommandLine({"--daily", c.Text});
        EXPECT_FALSE(r.Ok()) << c.Text;
        EXPECT_EQ(r.Error.rfind("--daily: ", 0), 0u) << r.Error;
    }
    EXPECT_FALSE(App::ParseCommandLine({"--daily"}).Ok());
}

TEST(DailyDate, ReadsDatesAndCountsDaysLikeTheCalendar) {
    std::string error;
    for (const char* text : {"2000-01-01", "2024-02-29", "2000-02-29", "2026-12-25", "9999-12-31"}) {
        const auto d = DailyDate::Parse(text, error);
        ASSERT_TRUE(d) << text << ": " << error;
        EXPECT_EQ(d->Text(), text);
        EXPECT_EQ(DailyDate::FromDayNumber(d->DayNumber()), *d) << text;
    }
    EXPECT_EQ(DailyDate::Parse("1970-01-01", error), std::nullopt) << "before the first year";
    EXPECT_EQ((DailyDate{1970, 1, 1}.DayNumber()), 0);
    // Walk the calendar a day at a time from 2000 to 2101 and compare with the day numbers.
    DailyDate walk{2000, 1, 1};
    const long long first = walk.DayNumber();
    for (long long n = first; walk.Year < 2101; ++n) {
        ASSERT_EQ(walk.DayNumber(), n) << walk.Text();
        ASSERT_EQ(DailyDate::FromDayNumber(n), walk) << n;
        if (++walk.Day > DailyDate::DaysInMonth(walk.Year, walk.Month)) {
            walk.Day = 1;
            if (++walk.Month > 12) {
                walk.Month = 1;
                ++walk.Year;
            }
        }
    }
    EXPECT_EQ((DailyDate{2024, 3, 1}.Previous()), (DailyDate{2024, 2, 29}));
    EXPECT_EQ((DailyDate{2027, 1, 1}.Previous()), (DailyDate{2026, 12, 31}));
    const auto r = App::ParseCommandLine({"--daily=2026-12-25", "--autoplay"});
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(r.Opts.Daily.value_or(""), "2026-12-25");
}

}  // namespace
