#pragma once
// Every graphic the UI shows, in draw order, with the layout and group state
// it is drawn with. The one walk behind both pointer routing (backwards: the
// topmost receiver first) and the snapshot the view and the tests read.
//
// Order: canvases by SortOrder, then hierarchy order; inside a canvas a node
// before its children, children in sibling order, later siblings on top.
// Inactive objects and disabled graphics are left out with their subtree
// (a disabled graphic leaves only itself out).
#include <vector>

#include "platform/engine/Handle.h"
#include "platform/engine/ui/UIGraphic.h"
#include "platform/engine/ui/UINode.h"

namespace Engine {

class World;

struct UIDrawEntry {
    ObjectRef Object;
    Ref<UIGraphic> Graphic;
    UIRect Rect;              // screen pixels
    float GroupAlpha = 1.0f;  // product of the group alphas above, 0..1
    bool BlocksPointer = true;
    bool Interactable = true;
    int SortOrder = 0;  // of its canvas
};

class UIDrawList {
public:
    static std::vector<UIDrawEntry> Build(const World& world);
    // The topmost graphic under a screen point that may receive it: a raycast
    // target, in a subtree that blocks pointers and is not faded out.
    static ObjectRef Hit(const std::vector<UIDrawEntry>& list, glm::vec2 screenPoint);
};

}  // namespace Engine
