#pragma once
// A text label on a node's rect. Line breaks ("\n") are kept as written;
// the view lays the glyphs out. Labels let presses through unless told
// otherwise, so a caption never steals the press meant for its button.
#include <string>

#include "platform/engine/ui/UIGraphic.h"

namespace Engine {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

const char* TextAlignName(TextAlign a);
bool ParseTextAlign(const std::string& text, TextAlign& out);

class UIText : public UIGraphic {
public:
    UIText() { RaycastTarget = false; }
    std::string Text;
    std::string Font;   // empty: the view's default font
    int FontSize = 32;  // layout units
    TextAlign Alignment = TextAlign::Center;

    UIGraphicKind Kind() const override { return UIGraphicKind::Text; }
    void SetText(std::string text) { Text = std::move(text); }
    void LoadFields(Fields& f) override;
};

}  // namespace Engine
