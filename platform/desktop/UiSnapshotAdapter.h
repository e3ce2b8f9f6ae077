#pragma once
// Turns the UI layer's snapshot of visible graphics into the renderer's UI
// draw list. Images are drawn by sprite name, so templates say what a node
// looks like without any art files:
//   ""                  plain rectangle of the node's colour (strips, backdrops)
//   "Round"             rounded box, 14 dp corners
//   "Button"            rounded box, 14 dp corners, 2 dp ink border, soft shadow
//   "Primary"           pill in the node's colour with a soft shadow (main buttons)
//   "Pill"              pill, no border
//   "Card"              card frame: 24 dp corners and a 16 dp shadow at 30 %
//   "Circle"            disc
//   "Icon/Pause", "Icon/Reset", "Icon/Skip", "Icon/Close", "Icon/Play",
//   "Icon/Check"        the icon alone, in the node's colour
//   "Countdown"         a ring whose arc is FillAmount, in the node's colour
// Other names draw as a rounded box. A Filled image
// is cut to FillAmount of its width from the left (progress bars). Pressed
// buttons shrink to 94 % and darken by 8 %. Texts use DejaVu Sans at their
// font size times the canvas scale, bold when the font name says "Bold",
// split at "\n".
#include "platform/desktop/UiDrawList.h"

namespace Engine {
class UISnapshot;
}

namespace Desktop {

struct UiStyle {
    float PixelsPerDp = 3.0f;
    glm::vec4 Ink{0.118f, 0.133f, 0.188f, 1.0f};  // #1E2230
};

void BuildUiDrawList(const Engine::UISnapshot& snapshot, const UiStyle& style, UiDrawList& out);

}  // namespace Desktop
