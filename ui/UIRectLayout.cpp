/*
 * Runs in Awake only; a top offset of 0 becomes -44, the horizontal offset staying unchanged.
 */
#include "ui/UIRectLayout.h"

#include "ui/DeviceUtil.h"

void UIRectLayout::Awake() {
    if (!DeviceUtil::IsIphoneXDevice()) return;
    auto node = GetComponent<Engine::UINode>();
    if (!node || node->AnchorMax.x != 1.0f) return;
    const glm::vec2 max = node->OffsetMax();
    node->SetOffsetMax({max.x, max.y - NotchOffset});
}
