/*
 * Holds the fixed colour tables of the themes and the ropes, and turns packed 0xRRGGBB values into
 * glm vectors. A scene name becomes an index through ThemeIndexFromName, and Theme returns the
 * palette for that index.
 */
#include "platform/desktop/Theme.h"

#include <charconv>

namespace Desktop {

namespace {
// Row order matters: Scene_1 is row 0, so moving a row changes which scene gets which palette.
constexpr ThemePalette kThemes[ThemeCount] = {
    {"Workbench", 0xF0E7D8, 0xF6EFE4, 0xD9C7AB, 0x6E4B32, 0x2E6B5E, 0xFFF1DC, 0},
    {"Meadow", 0xE6ECDC, 0x9FD3EE, 0xEEF7F2, 0x5A6E47, 0x6B4FA0, 0xFFF6E6, 1},
    {"Harbour", 0xE8E7E2, 0x7DB8D8, 0xDCEEF5, 0x3F3A36, 0x16697A, 0xF4F7FF, 2},
    {"Alpine", 0xEDF1F5, 0x6F9FD0, 0xE3ECF5, 0x4A5568, 0x5B4B8A, 0xF0F5FF, 3},
    {"Dunes", 0xF7EADF, 0xF2A97E, 0xFBE3C8, 0x8A5A3B, 0x1F7A6B, 0xFFEBD0, 4},
    {"Lantern", 0xE4E0EE, 0x141B33, 0x3A3A6B, 0x2E2A45, 0xA8501C, 0xFFE2B8, 5},
};
}  // namespace

// The second modulo brings negatives into range: -1 % 6 is -1, plus 6 is 5, the last row. Test for
// ThemeIndexFromName's -1 before calling, or it silently becomes Lantern.
const ThemePalette& Theme(int index) { return kThemes[((index % ThemeCount) + ThemeCount) % ThemeCount]; }

int ThemeIndexFromName(std::string_view name) {
    constexpr std::string_view prefix = "Scene_";
    if (name.substr(0, prefix.size()) != prefix) return -1;
    int n = 0;
    const char* b = name.data() + prefix.size();
    const char* e = name.data() + name.size();
    auto r = std::from_chars(b, e, n);
    // A name without digits fails in from_chars; Scene_0 and Scene_7 fall outside 1..6.
    if (r.ec != std::errc() || n < 1 || n > ThemeCount) return -1;
    // "Scene_3(Clone)" and the like still name the third theme.
    return n - 1;
}

uint32_t RopeColorHex(int color) {
    switch (color) {
        case 0: return 0xBB5566;
        case 1: return 0x004488;
        default: return 0xDDAA33;
    }
}

uint32_t RopePatternTintHex(int color) {
    switch (color) {
        case 0: return 0xF2D4DA;
        case 1: return 0xD6E6F5;
        default: return 0xDDAA33;
    }
}

glm::vec3 Hex(uint32_t rgb) {
    return glm::vec3(float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF)) / 255.0f;
}

glm::vec4 Hex(uint32_t rgb, float alpha) { return glm::vec4(Hex(rgb), alpha); }

glm::vec3 HexLinear(uint32_t rgb) {
    const glm::vec3 c = Hex(rgb);
    return c * c;
}

}  // namespace Desktop
