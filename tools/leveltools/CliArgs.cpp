/*
 * Reads numbers and whole files for the tools, answering with an empty optional on failure so that
 * callers need no exception handling.
 */
#include "tools/leveltools/CliArgs.h"

#include <charconv>
#include <fstream>
#include <sstream>

#if defined(__EMSCRIPTEN__)
#include "tools/leveltools/WebNumbers.h"
#endif

namespace LevelTools {

std::optional<double> CliArgs::Double(const std::string& text) {
    double v = 0.0;
#if defined(__EMSCRIPTEN__)
    if (!WebReadDouble(text, v)) {
        return std::nullopt;
    }
    return v;
#else
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character it cannot use, so "1.5x" is caught by ptr falling
    // short of the end.
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return v;
#endif
}

std::optional<std::uint64_t> CliArgs::Unsigned(const std::string& text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // A minus sign is no part of an unsigned number here, and a value too large for 64 bits sets
    // ec.
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::string> CliArgs::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a read error counts; an empty file gives an empty string.
    if (in.bad()) {
        return std::nullopt;
    }
    return ss.str();
}

}  // namespace LevelTools
