#include "platform/NumberText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace Engine {
namespace {

// The standard library has floating-point to_chars/from_chars (libstdc++ 11
// and later); emscripten's libc++ does not.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
constexpr bool HasFloatCharconv = true;
#else
constexpr bool HasFloatCharconv = false;
#endif

// Reads back what snprintf wrote, in the type the text was made for.
template <class T>
T ReadBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The shortest correctly rounded digits that read back as value: the first
// precision (1 to max significant digits) whose %e text round-trips. Gives
// the digit string and the decimal exponent of its first digit.
template <class T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
    constexpr int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
    char buf[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, double(value));
        if (ReadBack<T>(buf) == value || p == maxDigits) break;
    }
    // buf is "d.ddde[+-]xx" (no sign: value is positive here).
    const char* e = std::strchr(buf, 'e');
    digits.clear();
    for (const char* c = buf; c < e; ++c)
        if (*c != '.') digits += *c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    exponent = std::atoi(e + 1);
}

template <class T>
std::string ShortestPortable(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    std::string digits;
    int exp = 0;
    ShortestDigits<T>(std::fabs(value), digits, exp);
    const int n = int(digits.size());

    // Scientific: d[.ddd]e[+-]XX, at least two exponent digits.
    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    sci += e;

    // Fixed: the same digits with the point where it falls.
    std::string fixed;
    if (exp >= n - 1) {
        // A whole number in fixed notation shows every digit of its exact
        // value (as %.0f does), not the shortest digits padded with zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", double(std::fabs(value)));
        fixed = whole;
    } else if (exp >= 0)
        fixed = digits.substr(0, size_t(exp + 1)) + "." + digits.substr(size_t(exp + 1));
    else
        fixed = "0." + std::string(size_t(-exp - 1), '0') + digits;
    // Fixed wins ties, as to_chars decides.
    return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

// The extent of a decimal number at the start of text, in from_chars'
// general format; 0 when there is none.
size_t DecimalExtent(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    auto isDigit = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    size_t mantissa = 0;
    while (isDigit(i)) ++i, ++mantissa;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (isDigit(i)) ++i, ++mantissa;
    }
    if (mantissa == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (isDigit(k)) {
            while (isDigit(k)) ++k;
            i = k;
        }
    }
    return i;
}

template <class T>
std::optional<T> ParsePortable(std::string_view text) {
    if (text.empty() || DecimalExtent(text) != text.size()) return std::nullopt;
    std::string copy(text);
    errno = 0;
    char* end = nullptr;
    T v;
    if constexpr (sizeof(T) == sizeof(float))
        v = std::strtof(copy.c_str(), &end);
    else
        v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // Out of range is refused, as from_chars refuses it (underflow to a
    // tiny value or zero is a value all the same).
    if (errno == ERANGE && std::isinf(v)) return std::nullopt;
    return v;
}

template <class T>
std::string Shortest(T value) {
    if constexpr (HasFloatCharconv) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        if (ec == std::errc{}) return std::string(buf, end);
    }
    return ShortestPortable(value);
}

template <class T>
std::optional<T> Parse(std::string_view text) {
    if constexpr (HasFloatCharconv) {
        T v{};
        // from_chars takes inf and nan spellings; the text form here is decimal only.
        if (text.empty() || DecimalExtent(text) != text.size()) return std::nullopt;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
        return v;
    } else {
        return ParsePortable<T>(text);
    }
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value); }
std::string ShortestText(float value) { return Shortest(value); }
std::optional<double> ParseDouble(std::string_view text) { return Parse<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return Parse<float>(text); }

namespace Detail {
std::string ShortestTextPortable(double value) { return ShortestPortable(value); }
std::string ShortestTextPortable(float value) { return ShortestPortable(value); }
std::optional<double> ParseDoublePortable(std::string_view text) { return ParsePortable<double>(text); }
std::optional<float> ParseFloatPortable(std::string_view text) { return ParsePortable<float>(text); }
}  // namespace Detail

}  // namespace Engine
