// Numbers to text and back: the portable conversions (what the browser build
// runs) must give exactly what the standard library gives here, or the
// browser's trace would differ from the native one.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/NumberText.h"

namespace {

// Reference text. Without a format or precision, std::to_chars writes the shortest digits that
// read back as the same value. It adds no terminating zero, so the string is built from buf to
// end. The longest double takes 24 characters, as in "-1.7976931348623157e+308", so 64 bytes are
// enough.
template <class T>
std::string StdText(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc{});
    return std::string(buf, end);
}

TEST(NumberText, ShortestTextOfChosenValues) {
    struct Case {
        double value;
        const char* text;
    };
    // The shorter of fixed and scientific notation wins, and fixed wins a tie: 100 beats 1e+02 by
    // three characters to five, 0.001 and 1e-03 both take five so 0.001 stays, and 1e+20 replaces
    // 21 digits. The exponent has a sign and at least two digits.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {1.0, "1"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {123456.0, "123456"},
        {1e-7, "1e-07"},
        {1.5e-7, "1.5e-07"},
        {0.001, "0.001"},
        {1e100, "1e+100"},
        {100.0, "100"},
        {1e16, "1e+16"},
        {12345678.9, "12345678.9"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Engine::ShortestText(c.value), c.text) << c.text;
        EXPECT_EQ(Engine::Detail::ShortestTextPortable(c.value), c.text) << c.text;
    }
    EXPECT_EQ(Engine::Detail::ShortestTextPortable(std::nanf("")), "nan");
    // The float overload must shorten at float precision: widened to double, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(Engine::Detail::ShortestTextPortable(0.1f), "0.1");
    // 2^24 in full takes 8 characters, against 13 for 1.6777216e+07.
    EXPECT_EQ(Engine::Detail::ShortestTextPortable(16777216.0f), "16777216");
}

// Random bit patterns (every exponent) and the values a game prints
// (pixel sizes, money, times): the portable text equals to_chars' and reads
// back as the same value.
TEST(NumberText, PortableTextMatchesStandardLibrary) {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(12345);
    std::vector<double> doubles;
    std::vector<float> floats;
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaN are left out because the readers refuse "inf" and "nan", and a NaN
        // would not compare equal to itself anyway.
        if (std::isfinite(d)) doubles.push_back(d);
        // Takes bits 17 to 48, which lie in the double's mantissa, so the float's sign and
        // exponent do not follow the double's.
        uint32_t fb = uint32_t(bits >> 17);
        float f;
        std::memcpy(&f, &fb, sizeof f);
        if (std::isfinite(f)) floats.push_back(f);
    }
    for (int i = 0; i < 5000; ++i) {
        doubles.push_back(double(i) / 100.0);
        doubles.push_back(double(i) * 0.1 + 1e-3);
        floats.push_back(float(i) / 3.0f);
        floats.push_back(float(i) * 1.5f);
    }
    int mismatches = 0;
    for (double d : doubles) {
        const std::string text = Engine::Detail::ShortestTextPortable(d);
        // Differences are counted throughout, but just the first nine are printed, doubles and
        // floats together. The final check on the count catches the rest.
        if (text != StdText(d) && ++mismatches < 10) ADD_FAILURE() << StdText(d) << " written as " << text;
        const auto back = Engine::Detail::ParseDoublePortable(text);
        ASSERT_TRUE(back) << text;
        // 0.0 and -0.0 compare equal here; the text comparison above is what tells their signs
        // apart.
        EXPECT_EQ(*back, d) << text;
    }
    for (float f : floats) {
        const std::string text = Engine::Detail::ShortestTextPortable(f);
        if (text != StdText(f) && ++mismatches < 10) ADD_FAILURE() << StdText(f) << " written as " << text;
        // Must be read as a float: the shortest float digits identify the value at float
        // precision, not at double precision.
        const auto back = Engine::Detail::ParseFloatPortable(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, f) << text;
    }
    EXPECT_EQ(mismatches, 0);
}

// What scripts, tables and remote settings may hold: both readers take and
// refuse the same texts, with the same values.
TEST(NumberText, ParseAcceptsDecimalsOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Digits on one side of the point are enough, as in "2." and ".25". The whole text must be a
    // number, so "1e" is not read as 1 and spaces on either side are refused. "1e999" is beyond a
    // double and is refused rather than turned into infinity. The value of a refused row is not
    // used.
    const Case cases[] = {
        {"0", true, 0.0},     {"-1.5", true, -1.5}, {"2.", true, 2.0},  {".25", true, 0.25}, {"1e3", true, 1000.0},
        {"1E-2", true, 0.01}, {"0.1", true, 0.1},   {"007", true, 7.0}, {"", false, 0},      {"+1", false, 0},
        {" 1", false, 0},     {"1 ", false, 0},     {"1e", false, 0},   {"-", false, 0},     {".", false, 0},
        {"0x10", false, 0},   {"inf", false, 0},    {"nan", false, 0},  {"1,5", false, 0},   {"1e999", false, 0},
        {"--1", false, 0},    {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        const auto native = Engine::ParseDouble(c.text);
        const auto portable = Engine::Detail::ParseDoublePortable(c.text);
        EXPECT_EQ(bool(native), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(bool(portable), c.ok) << '"' << c.text << '"';
        if (c.ok && native && portable) {
            EXPECT_EQ(*native, c.value) << c.text;
            EXPECT_EQ(*portable, c.value) << c.text;
        }
        const auto nativeF = Engine::ParseFloat(c.text);
        const auto portableF = Engine::Detail::ParseFloatPortable(c.text);
        // The float readers are compared with each other and not with c.value, since 0.1 as a
        // float differs from 0.1 as a double.
        EXPECT_EQ(bool(nativeF), bool(portableF)) << '"' << c.text << '"';
        if (nativeF && portableF) {
            EXPECT_EQ(*nativeF, *portableF) << c.text;
        }
    }
}

}  // namespace
