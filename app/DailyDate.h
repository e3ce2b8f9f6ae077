#pragma once
// A calendar date as the daily stage knows it: year, month and day, read from "YYYY-MM-DD" and
// counted in days from 1970-01-01 by the proleptic Gregorian calendar. Plain integer arithmetic,
// so a date means the same day on every machine, whatever its locale or time zone.
#include <optional>
#include <string>
#include <string_view>

namespace App {

struct DailyDate {
    int Year = 1970;
    int Month = 1;
    int Day = 1;

    static constexpr int FirstYear = 2000;
    static constexpr int LastYear = 9999;

    // "YYYY-MM-DD" with four, two and two digits; nothing else, no spaces. Empty `error` on
    // success, else what is wrong ("2026-02-30: February 2026 has 28 days").
    static std::optional<DailyDate> Parse(std::string_view text, std::string& error);
    static DailyDate FromDayNumber(long long days);
    static int DaysInMonth(int year, int month);

    long long DayNumber() const;  // days since 1970-01-01
    DailyDate Previous() const { return FromDayNumber(DayNumber() - 1); }
    std::string Text() const;  // "YYYY-MM-DD"
    bool operator==(const DailyDate&) const = default;
};

}  // namespace App
