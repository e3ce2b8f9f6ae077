#pragma once
// What the UI pass draws, in order, in drawable pixels with the origin at the
// bottom left: rounded boxes (with border, shadow and an optional icon) and
// text lines. The app fills it from the UI layer's snapshot of visible
// nodes (see UiSnapshotAdapter) or by hand; the renderer only paints it.
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Desktop {

enum class UiIcon : int { None = 0, Pause, Reset, Skip, Close, CountdownArc, Play, Check, Disc };

enum class TextAlign { Left, Center, Right };

struct UiBox {
    glm::vec4 Rect{0.0f};    // x, y, w, h
    glm::vec4 Radii{0.0f};   // bottom left, bottom right, top right, top left
    glm::vec4 Fill{1.0f};    // sRGB, straight alpha
    glm::vec4 Border{0.0f};  // also the icon colour
    float BorderWidth = 0.0f;
    float ShadowOffset = 0.0f;  // pixels downward
    float ShadowBlur = 0.0f;
    float ShadowAlpha = 0.0f;
    UiIcon Icon = UiIcon::None;
    float IconParam = 0.0f;  // countdown arc: fraction remaining
    float IconSize = 0.55f;  // fraction of the half of the shorter side
};

struct UiText {
    std::string Text;      // UTF-8
    glm::vec4 Rect{0.0f};  // box the line is placed in
    float Px = 24.0f;      // font size in pixels
    bool Bold = false;
    glm::vec4 Color{1.0f};
    TextAlign Align = TextAlign::Center;
    float OutlinePx = 0.0f;  // ink outline under the glyphs (over 3D)
    glm::vec4 OutlineColor{0.04f, 0.04f, 0.06f, 1.0f};
    // Pictograms drawn as outlines (the pointing hand): fill their inside
    // with Color and draw their lines in OutlineColor.
    bool Solid = false;
};

struct UiItem {
    enum class Kind { Box, Text } Type = Kind::Box;
    UiBox Box;
    UiText Text;
};

struct UiDrawList {
    std::vector<UiItem> Items;
    void Clear() { Items.clear(); }
    void Add(const UiBox& b) { Items.push_back(UiItem{UiItem::Kind::Box, b, {}}); }
    void Add(const UiText& t) { Items.push_back(UiItem{UiItem::Kind::Text, {}, t}); }
};

}  // namespace Desktop
