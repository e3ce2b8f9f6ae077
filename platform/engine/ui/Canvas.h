#pragma once
// The root of a 2D UI: its rect is the whole screen (the size Device reports
// at the moment of asking, so a resized window or rotated phone lays out
// again at once). With a reference resolution the layout units scale with the
// screen: a template authored for 1080 x 1920 keeps its proportions on any
// screen; MatchWidthOrHeight blends matching the width (0) or the height (1).
//
// Canvases draw in SortOrder (higher on top), equal orders in hierarchy
// order. A canvas inside another canvas is drawn as part of the outer one.
#include <glm/glm.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/ui/UINode.h"

namespace Engine {

class Canvas : public Component {
public:
    int SortOrder = 0;
    glm::vec2 ReferenceResolution{0.0f};  // 0: one layout unit is one pixel
    float MatchWidthOrHeight = 0.0f;

    // Pixels per layout unit.
    float ScaleFactor() const;
    // The root frame: the screen in layout units, mapped to pixels.
    UIFrame RootFrame() const;
    // The device's safe area in pixels, clipped to the screen.
    static UIRect SafeAreaPixels();

    void LoadFields(Fields& f) override;
};

}  // namespace Engine
