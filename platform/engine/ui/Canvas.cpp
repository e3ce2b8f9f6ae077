/*
 * Turns a reference resolution into a pixels-per-layout-unit scale and builds from it the frame
 * that the UI layout starts at. RootFrame calls ScaleFactor and SafeAreaPixels, and each of them
 * asks Device for the current size, so nothing is cached between calls.
 */
#include "platform/engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/Device.h"
#include "platform/engine/Template.h"

namespace Engine {

float Canvas::ScaleFactor() const {
    // The negated tests also turn away NaN; without a positive size on both axes one unit stays
    // one pixel.
    if (!(ReferenceResolution.x > 0) || !(ReferenceResolution.y > 0)) return 1.0f;
    const float w = static_cast<float>(Device::ScreenWidth()), h = static_cast<float>(Device::ScreenHeight());
    // Blend in log space so that matching half way is fair to both axes.
    const float m = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
    const float lw = std::log2(w / ReferenceResolution.x), lh = std::log2(h / ReferenceResolution.y);
    // With a 1080 x 1920 reference, a 2160 x 1920 screen and a match of 0.5, lw is 1 and lh 0,
    // giving 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

UIRect Canvas::SafeAreaPixels() {
    const float w = static_cast<float>(Device::ScreenWidth()), h = static_cast<float>(Device::ScreenHeight());
    const Device::Rect s = Device::SafeArea();
    // A safe area reaching off the screen is clipped to it.
    const float x0 = std::clamp(s.X, 0.0f, w), y0 = std::clamp(s.Y, 0.0f, h);
    const float x1 = std::clamp(s.X + s.Width, x0, w), y1 = std::clamp(s.Y + s.Height, y0, h);
    // An area with nothing left after clipping counts as the whole screen.
    if (!(x1 > x0) || !(y1 > y0)) return UIRect{0, 0, w, h};
    return UIRect{x0, y0, x1 - x0, y1 - y0};
}

UIFrame Canvas::RootFrame() const {
    const float k = ScaleFactor();
    UIFrame f;
    f.Max = glm::vec2(static_cast<float>(Device::ScreenWidth()), static_cast<float>(Device::ScreenHeight())) / k;
    f.Scale = glm::vec2(k);
    // Safe stays in pixels, while Max is in layout units.
    f.Safe = SafeAreaPixels();
    return f;
}

void Canvas::LoadFields(Fields& f) {
    f.Read("SortOrder", SortOrder);
    f.Read("ReferenceResolution", ReferenceResolution);
    f.Read("MatchWidthOrHeight", MatchWidthOrHeight);
    if (ReferenceResolution.x < 0 || ReferenceResolution.y < 0 ||
        ((ReferenceResolution.x > 0) != (ReferenceResolution.y > 0)))
        f.Error("ReferenceResolution", "expected [0, 0] (pixels) or a positive width and height");
    if (MatchWidthOrHeight < 0 || MatchWidthOrHeight > 1) f.Error("MatchWidthOrHeight", "must be 0 to 1");
}

}  // namespace Engine
