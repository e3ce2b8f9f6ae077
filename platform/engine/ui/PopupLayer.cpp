/*
 * Keeps the open screens as children of its own object and holds no list besides: Open
 * instantiates a template there, and the other methods read the children back.
 */
#include "platform/engine/ui/PopupLayer.h"

#include "platform/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Engine {

ObjectRef PopupLayer::Open(const std::string& resourcePath) {
    InstantiateResult r = Templates::Instantiate(GetWorld(), resourcePath, ObjectHandle());
    if (!r) {
        Log::Error("could not open the screen \"" + resourcePath + "\": " + r.Error);
        return {};
    }
    // The copy is already counted as a child, so with three children it goes to index 2, the last.
    r.Root->GetTransform().SetSiblingIndex(GetTransform().ChildCount() - 1);
    return r.Root;
}

void PopupLayer::Clear() {
    for (const ObjectRef& c : Screens()) GetWorld().Destroy(c);
}

std::vector<ObjectRef> PopupLayer::Screens() const {
    std::vector<ObjectRef> out;
    for (const ObjectRef& c : GetTransform().Children())
        if (c) out.push_back(c);
    return out;
}

ObjectRef PopupLayer::Top() const {
    const auto s = Screens();
    // Cleared screens remain children until the frame ends, so they are passed over.
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (!it->IsPendingDestroy()) return *it;
    return {};
}

}  // namespace Engine
