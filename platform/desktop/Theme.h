#pragma once
// The six environments' colours as the view paints them, and the rope
// palette shared by all of them. Grounds are light and low in chroma so the
// three rope colours (staggered in lightness: mid red, dark blue, light
// yellow) separate from every ground, also for colour-blind players.
#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

namespace Desktop {

struct ThemePalette {
    const char* Name;
    uint32_t Ground, SkyTop, SkyBottom, Rod, Accent, KeyTint;
    int Motif;  // ground detail: 0 grain, 1 weave, 2 planks, 3 sparkle, 4 ripples, 5 diamonds
};

inline constexpr int ThemeCount = 6;
const ThemePalette& Theme(int index);  // index wraps into 0..5
// "Scene_3" -> 2; -1 when the name is not a theme environment's.
int ThemeIndexFromName(std::string_view name);

// Rope colours by RopeColor (Red 0, Blue 1, Yellow 2) and their pattern tints.
uint32_t RopeColorHex(int color);
uint32_t RopePatternTintHex(int color);

inline constexpr uint32_t InkHex = 0x1E2230;
inline constexpr uint32_t OutlineHex = 0x0B0A10;

// sRGB hex as display colour (0..1) and as the squared colour the 3D
// shaders light in (their output is encoded back with sqrt).
glm::vec3 Hex(uint32_t rgb);
glm::vec4 Hex(uint32_t rgb, float alpha);
glm::vec3 HexLinear(uint32_t rgb);

}  // namespace Desktop
