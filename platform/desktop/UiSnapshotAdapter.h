#pragma once
// Turns the UI layer's snapshot of visible graphics into the renderer's UI
// draw list. Images are drawn by sprite name (case, "/" and "_" do not
// matter), so templates say what a node looks like without any art files:
//   "" or "hud_strip"   plain rectangle of the node's colour
//   "round"             rounded box, 14 dp corners
//   "button"            rounded box, 2 dp ink border, soft shadow
//   "primary"           pill in the node's colour with a soft shadow
//   "pill", "badge", "bar"   pill (bars: Filled cuts it to FillAmount)
//   "card"              24 dp corners, 16 dp shadow at 30 %
//   "circle"            disc
//   "icon_pause", "icon_reset", "icon_skip", "icon_close", "icon_play",
//   "icon_check", "icon_settings"   icon button: the node's colour as face,
//                       ink border and ink icon
//   "sound_on/off", "vibrate_on/off"   pill switch with the knob at its side
//   "guide_arrow"       the tutorial hand (U+261D, white, ink outline)
//   "countdown"         a ring whose arc is FillAmount
// Other names draw as a rounded box. A Filled image
// is cut to FillAmount of its width from the left (progress bars). Pressed
// buttons shrink to 94 % and darken by 8 %. Texts use DejaVu Sans at their
// font size times the canvas scale, bold when the font name says "Bold",
// split at "\n" and wrapped at spaces to the node's width.
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/UiDrawList.h"

namespace Engine {
class UISnapshot;
}

namespace Desktop {

struct UiStyle {
    float PixelsPerDp = 3.0f;
    glm::vec4 Ink{0.118f, 0.133f, 0.188f, 1.0f};  // #1E2230
    // Width in pixels of a line at a pixel size (the renderer's fonts);
    // unset, an estimate from DejaVu Sans's average advance is used.
    std::function<float(const std::string& text, float px, bool bold)> MeasureText;
};

// Breaks a line at spaces so that each piece fits width (a single word
// wider than that keeps its own line; the renderer then sets it smaller).
std::vector<std::string> WrapLine(const std::string& line, float width, float px, bool bold, const UiStyle& style);

void BuildUiDrawList(const Engine::UISnapshot& snapshot, const UiStyle& style, UiDrawList& out);

}  // namespace Desktop
