#pragma once
// A rope's colour; also the index of a rod's colour effect.
#include <cstdint>
#include <optional>
#include <string>

namespace Knotwork {

enum class RopeColor : int32_t { Red = 0, Blue = 1, Yellow = 2 };

inline constexpr int RopeColorCount = 3;
std::optional<RopeColor> ParseRopeColor(const std::string& name);
const char* RopeColorName(RopeColor color);

}  // namespace Knotwork
