/*
 * Cuts a text at its first dash, converts the two sides separately and accepts the pair when both
 * are finite numbers. The bounds keep their written order, so "2-0.5" gives Min 2 and Max 0.5.
 */
#include "framework/FloatRange.h"

#include <cmath>
#include <string>

#include "platform/Log.h"
#include "platform/NumberText.h"

namespace {

std::string_view Trim(std::string_view s) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<float> ReadNumber(std::string_view part) {
    part = Trim(part);
    // A lone "+" is empty after this and is rejected by the next check.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    const std::optional<float> value = Engine::ParseFloat(part);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<FloatRange> FloatRange::Parse(std::string_view text) {
    const size_t dash = text.find('-');
    std::optional<float> min;
    std::optional<float> max;
    if (dash != std::string_view::npos) {
        const std::string_view rest = text.substr(dash + 1);
        min = ReadNumber(text.substr(0, dash));
        // For "1-2-3" the rest is "2-3" and the bound is 2; with no second dash, find gives npos
        // and substr keeps the whole rest.
        max = ReadNumber(rest.substr(0, rest.find('-')));
    }
    if (!min || !max) {
        Engine::Log::Warning("FloatRange: cannot read \"" + std::string(text) + "\" as min-max");
        return std::nullopt;
    }
    return FloatRange{*min, *max};
}
