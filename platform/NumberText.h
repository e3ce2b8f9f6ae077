#pragma once
// Numbers to text and back, the same on every build. The trace and the log
// must read byte for byte alike wherever the game runs, and not every
// standard library we build with has floating-point to_chars/from_chars, so
// all such conversions go through here.
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// The shortest text that reads back as the same value, written as
// std::to_chars writes it without a format: fixed notation unless scientific
// is shorter ("0.5", "1e+20", "1.5e-07", "-0", "inf", "nan").
std::string ShortestText(double value);
std::string ShortestText(float value);

// Reads the whole of text as a decimal number: an optional '-', digits with
// an optional '.', an optional exponent. No blanks, no '+' sign, no hex.
// Empty when anything else is there, or when the value does not fit.
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

namespace Detail {
// The conversions the builds without floating-point to_chars use, open to
// tests so they can hold them against the standard library's.
std::string ShortestTextPortable(double value);
std::string ShortestTextPortable(float value);
std::optional<double> ParseDoublePortable(std::string_view text);
std::optional<float> ParseFloatPortable(std::string_view text);
}  // namespace Detail

}  // namespace Engine
