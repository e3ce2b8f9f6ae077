/*
 * Clamps an opacity set from code, while loaded channels outside the range are reported as errors.
 */
#include "platform/engine/ui/UIGraphic.h"

#include <algorithm>

#include "platform/engine/Template.h"

namespace Engine {

// NaN fails a == a and becomes 0; std::clamp would let it through.
void UIGraphic::SetOpacity(float a) { Color.a = a == a ? std::clamp(a, 0.0f, 1.0f) : 0.0f; }

void UIGraphic::LoadGraphicFields(Fields& f) {
    f.Read("Color", Color);
    f.Read("RaycastTarget", RaycastTarget);
    for (int i = 0; i < 4; ++i)
        if (Color[i] < 0 || Color[i] > 1) {
            f.Error("Color", "each channel must be 0 to 1");
            break;
        }
}

}  // namespace Engine
