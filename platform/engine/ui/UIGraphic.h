#pragma once
// The base of everything the UI draws on a node's rect: a colour (its alpha
// is the graphic's opacity) and whether it catches pointer presses. The
// view draws graphics in hierarchy order, later ones on top.
#include <glm/glm.hpp>

#include "platform/engine/Component.h"

namespace Engine {

enum class UIGraphicKind { Image, Text };

class UIGraphic : public Component {
public:
    glm::vec4 Color{1.0f};
    bool RaycastTarget = true;

    virtual UIGraphicKind Kind() const = 0;
    float Opacity() const { return Color.a; }
    // The colour's alpha; the other channels are kept.
    void SetOpacity(float a);

protected:
    void LoadGraphicFields(Fields& f);
};

}  // namespace Engine
