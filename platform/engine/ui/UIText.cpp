/*
 * Loads a label's fields and converts alignments to and from their names through one table, so
 * both directions agree.
 */
#include "platform/engine/ui/UIText.h"

#include <array>
#include <utility>

#include "platform/engine/Template.h"

namespace Engine {
namespace {
// A new alignment needs a row here and a larger array size; without a row it is named "Center" and
// cannot be parsed.
constexpr std::array<std::pair<TextAlign, const char*>, 9> kAligns{{
    {TextAlign::TopLeft, "TopLeft"},
    {TextAlign::Top, "Top"},
    {TextAlign::TopRight, "TopRight"},
    {TextAlign::Left, "Left"},
    {TextAlign::Center, "Center"},
    {TextAlign::Right, "Right"},
    {TextAlign::BottomLeft, "BottomLeft"},
    {TextAlign::Bottom, "Bottom"},
    {TextAlign::BottomRight, "BottomRight"},
}};
}  // namespace

const char* TextAlignName(TextAlign a) {
    for (auto& [v, n] : kAligns)
        if (v == a) return n;
    return "Center";
}

// The match is exact, including case. On failure out is untouched, so a bad name leaves the
// alignment as it was.
bool ParseTextAlign(const std::string& text, TextAlign& out) {
    for (auto& [v, n] : kAligns)
        if (text == n) {
            out = v;
            return true;
        }
    return false;
}

void UIText::LoadFields(Fields& f) {
    LoadGraphicFields(f);
    f.Read("Text", Text);
    f.Read("Font", Font);
    f.Read("FontSize", FontSize);
    if (FontSize <= 0) f.Error("FontSize", "must be positive");
    std::string align;
    f.Read("Alignment", align);
    // An empty name is no error and keeps the current alignment.
    if (!align.empty() && !ParseTextAlign(align, Alignment))
        f.Error("Alignment", "unknown alignment \"" + align +
                                 "\" (TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight)");
}

}  // namespace Engine
