/*
 * Clamps a fill set from code to 0 to 1 and reports a loaded one outside it.
 */
#include "platform/engine/ui/UIImage.h"

#include <algorithm>

#include "platform/engine/Template.h"

namespace Engine {

// 1.3 becomes 1; NaN becomes 0.
void UIImage::SetFillAmount(float v) { FillAmount = v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

void UIImage::LoadFields(Fields& f) {
    LoadGraphicFields(f);
    f.Read("Sprite", Sprite);
    f.Read("Filled", Filled);
    f.Read("FillAmount", FillAmount);
    if (FillAmount < 0 || FillAmount > 1) f.Error("FillAmount", "must be 0 to 1");
}

}  // namespace Engine
