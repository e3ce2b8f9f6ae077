/*
 * Walks the arguments once from left to right, filling an Options and stopping at the first bad
 * one with a message in Error. A value may follow '=' in the same argument or be the next
 * argument. Numbers go through ParseInt with bounds that fit the target field, so the casts after
 * it lose nothing. A repeated option overwrites its earlier value, except --remote, which collects
 * its pairs in order.
 */
#include "app/CommandLine.h"

#include <charconv>

#include "app/DailyDate.h"

namespace App {
namespace {

// Accepts only text that is a number from end to end: for "12x" from_chars stops at the x, p
// differs from e, and the result is false. A leading space or '+' is refused too, and a number too
// big for int64_t comes back as an error in ec. An out-of-range number has already been written to
// out, so use out only after true.
bool ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && out >= lo && out <= hi;
}

}  // namespace

std::string Usage() {
    return "usage: knotwork [--headless] [--data-dir DIR] [--resources DIR] [--level N] [--seed N]\n"
           "                [--screen WxH] [--platform android|desktop] [--remote KEY=VALUE]...\n"
           "                [--script FILE|-] [--trace FILE|-] [--screenshot FILE] [--frames N]\n"
           "                [--autoplay] [--daily YYYY-MM-DD] [--help] [--version]\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.Opts;
    // Returns a copy of r, so a failed result still holds the options read before the bad one.
    auto fail = [&r](const std::string& msg) {
        r.Error = msg;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Cuts at the first '=' only: "--remote=a=b" becomes "--remote" with the value "a=b".
            if (auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto flag = [&](bool& target) -> bool {
            if (inlineValue) return false;
            target = true;
            return true;
        };
        // Taking the next argument advances the loop's own i, so that argument is not read again
        // as an option, even if it starts with "--". An inline value may be empty, as in
        // "--trace=", which is why the path options also test v.empty().
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            if (!flag(o.Headless)) return fail("--headless takes no value");
        } else if (arg == "--autoplay") {
            if (!flag(o.Autoplay)) return fail("--autoplay takes no value");
        } else if (arg == "--help" || arg == "-h") {
            o.Help = true;
        } else if (arg == "--version") {
            o.Version = true;
        } else if (arg == "--data-dir" || arg == "--resources" || arg == "--script" || arg == "--trace" ||
                   arg == "--screenshot") {
            if (!value(v) || v.empty()) return fail(arg + ": expected a path");
            if (arg == "--data-dir") o.DataDir = v;
            if (arg == "--resources") o.ResourcesDir = v;
            if (arg == "--script") o.Script = v;
            if (arg == "--trace") o.Trace = v;
            if (arg == "--screenshot") o.Screenshot = v;
        } else if (arg == "--daily") {
            if (!value(v)) return fail("--daily: expected a date YYYY-MM-DD");
            std::string why;
            if (!DailyDate::Parse(v, why)) return fail("--daily: " + why);
            o.Daily = v;
        } else if (arg == "--level") {
            int64_t n;
            // The order matters: n is set only once ParseInt has succeeded, and the upper bound
            // keeps it within a 32-bit int.
            if (!value(v) || !ParseInt(v, 1, 1000000000, n))
                return fail("--level: expected a level number from 1, got '" + v + "'");
            o.Level = static_cast<int>(n);
        } else if (arg == "--seed") {
            int64_t n;
            if (!value(v) || !ParseInt(v, 0, 4294967295LL, n))
                return fail("--seed: expected an integer from 0 to 4294967295, got '" + v + "'");
            o.Seed = static_cast<uint32_t>(n);
        } else if (arg == "--frames") {
            int64_t n;
            if (!value(v) || !ParseInt(v, 1, 100000000, n))
                return fail("--frames: expected a positive integer, got '" + v + "'");
            o.Frames = static_cast<int>(n);
        } else if (arg == "--screen") {
            if (!value(v)) return fail("--screen: expected WxH, for example 1080x1920");
            const auto x = v.find('x');
            int64_t w, h;
            // "1080x1920" splits at index 4 into "1080" and "1920". A second x stays in the right
            // half, so "1080x1920x2" fails in ParseInt.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), 16, 16384, w) ||
                !ParseInt(v.substr(x + 1), 16, 16384, h))
                return fail("--screen: expected WxH with sides from 16 to 16384, got '" + v + "'");
            o.ScreenWidth = static_cast<int>(w);
            o.ScreenHeight = static_cast<int>(h);
        } else if (arg == "--platform") {
            if (!value(v) || (v != "android" && v != "desktop"))
                return fail("--platform: expected android or desktop, got '" + v + "'");
            o.Platform = v;
        } else if (arg == "--remote") {
            if (!value(v)) return fail("--remote: expected KEY=VALUE");
            const auto eq = v.find('=');
            // The key must not be empty but the value may be: "a=" passes and "=b" does not.
            if (eq == std::string::npos || eq == 0) return fail("--remote: expected KEY=VALUE, got '" + v + "'");
            o.Remote.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            // Quotes args[i] because arg has already lost any "=value" part.
            return fail("unknown option '" + args[i] + "'");
        }
    }
    return r;
}

}  // namespace App
