/*
 * Reads, checks and prints calendar dates, and turns them into day counts and back. Parse settles
 * the shape first, then the year, the month and last the day, because the day's limit comes from
 * DaysInMonth for that very year and month. DayNumber and FromDayNumber undo each other, which is
 * how Previous crosses the ends of months and years.
 */
#include "app/DailyDate.h"

#include <cstdio>

namespace App {

namespace {
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// Signs, spaces and an empty text fail. The callers pass at most four characters, so the sum
// cannot overflow an int.
bool Digits(std::string_view s, int& out) {
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return !s.empty();
}
}  // namespace

// A month outside 1 to 12 gives 0. February has 29 days in 2000 and 2024 but 28 in 2100.
int DailyDate::DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<DailyDate> DailyDate::Parse(std::string_view text, std::string& error) {
    error.clear();
    DailyDate d;
    const std::string shown(text.substr(0, 40));
    // The length is tested first, which makes the fixed positions 4 and 7 valid to read.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text.substr(0, 4), d.Year) ||
        !Digits(text.substr(5, 2), d.Month) || !Digits(text.substr(8, 2), d.Day)) {
        error = "'" + shown + "' is not a date: expected YYYY-MM-DD, for example 2026-12-25";
        return std::nullopt;
    }
    if (d.Year < FirstYear || d.Year > LastYear) {
        error = shown + ": the year must lie from " + std::to_string(FirstYear) + " to " + std::to_string(LastYear);
        return std::nullopt;
    }
    if (d.Month < 1 || d.Month > 12) {
        error = shown + ": there is no month " + std::to_string(d.Month);
        return std::nullopt;
    }
    const int days = DaysInMonth(d.Year, d.Month);
    if (d.Day < 1 || d.Day > days) {
        error = shown + ": " + MonthNames[d.Month - 1] + " " + std::to_string(d.Year) + " has " + std::to_string(days) +
                " days";
        return std::nullopt;
    }
    return d;
}

// Days from civil and back: the era-based algorithm (400-year cycles of 146097 days), exact
// for every year of the proleptic Gregorian calendar.
long long DailyDate::DayNumber() const {
    // Years start in March here, so a leap day comes last in its year. 1970-01-01 has y 1969, era
    // 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    const long long y = Year - (Month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DailyDate DailyDate::FromDayNumber(long long z) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    DailyDate d;
    d.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March as 0, so 10 is January, which belongs to the next calendar year.
    d.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.Year = static_cast<int>(yoe + era * 400 + (d.Month <= 2 ? 1 : 0));
    return d;
}

std::string DailyDate::Text() const {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", Year, Month, Day);
    return b;
}

}  // namespace App
