/*
 * Keeps group alpha in 0 to 1 by clamping values set from code and reporting loaded ones.
 */
#include "platform/engine/ui/UIGroup.h"

#include <algorithm>

#include "platform/engine/Template.h"

namespace Engine {

// NaN is unequal to itself, so it becomes 0.
void UIGroup::SetAlpha(float a) { Alpha = a == a ? std::clamp(a, 0.0f, 1.0f) : 0.0f; }

void UIGroup::LoadFields(Fields& f) {
    f.Read("Alpha", Alpha);
    f.Read("BlocksPointer", BlocksPointer);
    f.Read("Interactable", Interactable);
    if (Alpha < 0 || Alpha > 1) f.Error("Alpha", "must be 0 to 1");
}

}  // namespace Engine
