#pragma once
// A range of floats written as "min-max" in tuning data ("0.5-2").
#include <optional>
#include <string_view>

struct FloatRange {
    float Min = 0.0f;
    float Max = 0.0f;

    float Midlle() const { return (Min + Max) * 0.5f; }
    float Distance() const { return Max - Min; }
    // Where x sits between Min (0) and Max (1); not clamped, so values outside
    // the range give results below 0 or above 1. An empty range gives inf/NaN.
    float Percent(float x) const { return (x - Min) / (Max - Min); }

    // Reads "min-max": the text is split at every '-', the first two parts are
    // the bounds (further parts are ignored). Numbers use '.' as the decimal
    // point whatever the machine's locale, so data reads the same everywhere;
    // blanks around a number are allowed. A text without '-', with an empty or
    // unreadable part, or with a bound that is not finite is rejected with a
    // warning naming the text. Negative bounds cannot be written this way.
    static std::optional<FloatRange> Parse(std::string_view text);
};
