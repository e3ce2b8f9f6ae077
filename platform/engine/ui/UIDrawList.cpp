/*
 * Flattens the canvas hierarchy into a list from back to front and answers hit tests by reading it
 * from the end. Build sorts the outermost canvases, and Walk then descends through each, passing
 * layout and group state down to the children. Each Build starts afresh, so a list shows the UI as
 * it was at that call.
 */
#include "platform/engine/ui/UIDrawList.h"

#include <algorithm>

#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/UIGroup.h"

namespace Engine {
namespace {
struct Walk {
    std::vector<UIDrawEntry>& Out;
    int SortOrder;

    // Group state is passed by value, so a change reaches this node and its subtree but not its
    // siblings. Two nested groups with alpha 0.5 give 0.25.
    void Visit(const GameObject& go, const UIFrame& frame, float alpha, bool blocks, bool interactable) {
        for (auto& g : go.GetComponents<UIGroup>()) {
            if (!g->Enabled()) continue;
            alpha *= std::clamp(g->Alpha, 0.0f, 1.0f);
            blocks = blocks && g->BlocksPointer;
            interactable = interactable && g->Interactable;
        }
        const UIRect rect = frame.ScreenRect();
        for (auto& g : go.GetComponents<UIGraphic>()) {
            if (!g->Enabled()) continue;
            Out.push_back({go.Self(), g, rect, alpha, blocks, interactable, SortOrder});
        }
        for (const ObjectRef& c : go.GetTransform().Children()) {
            const GameObject* child = c.Get();
            if (!child || !child->ActiveSelf()) continue;
            UIFrame f = frame;
            // A nested canvas is laid out from the whole screen again but keeps the outer group
            // state and SortOrder. A child with neither canvas nor node takes over its parent's
            // frame.
            if (auto canvas = child->GetComponent<Canvas>())
                f = canvas->RootFrame();
            else if (auto node = child->GetComponent<UINode>())
                f = node->Place(frame);
            Visit(*child, f, alpha, blocks, interactable);
        }
    }
};

bool UnderAnotherCanvas(const GameObject& go) {
    for (const GameObject* p = go.GetTransform().Parent().Get(); p; p = p->GetTransform().Parent().Get())
        if (p->GetComponent<Canvas>()) return true;
    return false;
}
}  // namespace

std::vector<UIDrawEntry> UIDrawList::Build(const World& world) {
    std::vector<Ref<Canvas>> roots;
    for (auto& c : world.FindComponents<Canvas>())
        if (c->Enabled() && !UnderAnotherCanvas(c->Object())) roots.push_back(c);
    // Stable, so canvases with equal SortOrder keep the order in which the world returned them.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Ref<Canvas>& a, const Ref<Canvas>& b) { return a->SortOrder < b->SortOrder; });
    std::vector<UIDrawEntry> out;
    for (auto& c : roots) {
        Walk w{out, c->SortOrder};
        w.Visit(c->Object(), c->RootFrame(), 1.0f, true, true);
    }
    return out;
}

ObjectRef UIDrawList::Hit(const std::vector<UIDrawEntry>& list, glm::vec2 p) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const UIDrawEntry& e = *it;
        // Interactable is not tested: a graphic in a group that is not interactable still catches
        // the pointer and shields what lies below.
        if (!e.Graphic || !e.Graphic->RaycastTarget || !e.BlocksPointer || !(e.GroupAlpha > 0)) continue;
        if (e.Rect.Contains(p)) return e.Object;
    }
    return {};
}

}  // namespace Engine
