/*
 * Pairs the UI component classes with the names templates use for them, in the shared
 * ComponentRegistry.
 */
#include "platform/engine/ui/UIRegistration.h"

#include "platform/engine/Template.h"
#include "platform/engine/ui/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/PopupLayer.h"
#include "platform/engine/ui/UIButton.h"
#include "platform/engine/ui/UIGroup.h"
#include "platform/engine/ui/UIImage.h"
#include "platform/engine/ui/UINode.h"
#include "platform/engine/ui/UIText.h"

namespace Engine {

void RegisterUIComponents() {
    auto& r = ComponentRegistry::Instance();
    // The string is separate from the C++ name: a class can be renamed freely, but changing a
    // string breaks templates that use it.
    r.Register<Canvas>("Canvas");
    r.Register<UINode>("UINode");
    r.Register<UIGroup>("UIGroup");
    r.Register<UIImage>("UIImage");
    r.Register<UIText>("UIText");
    r.Register<UIButton>("UIButton");
    r.Register<Animator>("Animator");
    r.Register<PopupLayer>("PopupLayer");
}

}  // namespace Engine
