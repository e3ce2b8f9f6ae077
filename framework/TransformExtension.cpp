/*
 * Helpers that act directly on the transform they are given and keep no state of their own.
 * Objects are reached through handles, which are resolved and tested before use because the object
 * behind one may be gone. The single-axis setters share one pattern: read the whole vector, change
 * one component, write the whole vector back.
 */
#include "framework/TransformExtension.h"

namespace {

// Takes v by value, so the caller's vector is untouched: With((1, 2, 3), 1, 5) returns (1, 5, 3).
// The axis must be 0, 1 or 2 for x, y or z.
glm::vec3 With(glm::vec3 v, int axis, float value) {
    v[axis] = value;
    return v;
}

}  // namespace

void TransformExtension::DestroyChildren(Engine::Transform& node) {
    // Copy first: the list is the node's own and must not be walked while the
    // world may touch it.
    const std::vector<Engine::ObjectRef> children = node.Children();
    // A handle that no longer resolves is skipped; each live child is destroyed through the world
    // it belongs to.
    for (const Engine::ObjectRef& child : children)
        if (Engine::GameObject* go = child.Get()) go->GetWorld().Destroy(child);
}

std::vector<Engine::ObjectRef> TransformExtension::GetAllChildren(const Engine::Transform& root) {
    std::vector<Engine::ObjectRef> result;
    // An explicit stack instead of recursion, so a deep hierarchy does not use up the call stack.
    std::vector<Engine::ObjectRef> stack{root.Owner()};
    while (!stack.empty()) {
        const Engine::ObjectRef node = stack.back();
        stack.pop_back();
        Engine::GameObject* go = node.Get();
        // A dead handle is left out of the result along with whatever was below it; if the root
        // itself is dead, the result is empty.
        if (!go) continue;
        result.push_back(node);
        for (const Engine::ObjectRef& child : go->GetTransform().Children()) stack.push_back(child);
    }
    return result;
}

Engine::ObjectRef TransformExtension::AddChildFromTemplate(Engine::Transform& node, const std::string& templatePath,
                                                           const std::string& name) {
    Engine::GameObject* parent = node.Owner().Get();
    // Without a live parent there is no world to create the copy in, so this returns an empty
    // handle and, unlike a template failure, logs nothing.
    if (!parent) return {};
    Engine::InstantiateResult copy = Engine::Templates::Instantiate(parent->GetWorld(), templatePath, node.Owner());
    if (!copy) {
        Engine::Log::Error("AddChildFromTemplate under \"" + parent->Name() + "\": " + copy.Error);
        return {};
    }
    // An empty name leaves the copy with the name that instantiation gave it.
    if (!name.empty()) copy.Root->SetName(name);
    return copy.Root;
}

Engine::ObjectRef TransformExtension::AddChildFromTemplate(Engine::Transform& node,
                                                           const Engine::TemplateRef& templateRef,
                                                           const std::string& name) {
    return AddChildFromTemplate(node, templateRef.ResourcePath, name);
}

void TransformExtension::ResetLocalTransform(Engine::Transform& t) {
    t.SetLocalPosition(glm::vec3(0.0f));
    // The glm::quat constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
}

// Position and rotation are set in world space but scale only locally, so a scale on a parent is
// not cancelled.
void TransformExtension::ResetWorldTransform(Engine::Transform& t) {
    t.SetPosition(glm::vec3(0.0f));
    t.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
}

// These replace a world coordinate and do not add to it: at y = 2, SetWorldY with 5 gives 5, while
// SetWorldYOffset with 5 gives 7.
void TransformExtension::SetWorldX(Engine::Transform& t, float x) { t.SetPosition(With(t.Position(), 0, x)); }
void TransformExtension::SetWorldY(Engine::Transform& t, float y) { t.SetPosition(With(t.Position(), 1, y)); }
void TransformExtension::SetWorldZ(Engine::Transform& t, float z) { t.SetPosition(With(t.Position(), 2, z)); }

void TransformExtension::SetLocalX(Engine::Transform& t, float x) { t.SetLocalPosition(With(t.LocalPosition(), 0, x)); }
void TransformExtension::SetLocalY(Engine::Transform& t, float y) { t.SetLocalPosition(With(t.LocalPosition(), 1, y)); }
void TransformExtension::SetLocalZ(Engine::Transform& t, float z) { t.SetLocalPosition(With(t.LocalPosition(), 2, z)); }

void TransformExtension::SetScaleX(Engine::Transform& t, float x) { t.SetLocalScale(With(t.LocalScale(), 0, x)); }
void TransformExtension::SetScaleY(Engine::Transform& t, float y) { t.SetLocalScale(With(t.LocalScale(), 1, y)); }
void TransformExtension::SetScaleZ(Engine::Transform& t, float z) { t.SetLocalScale(With(t.LocalScale(), 2, z)); }

// The local offsets add to the position relative to the parent, so repeated calls accumulate.
void TransformExtension::SetLocalXOffset(Engine::Transform& t, float dx) {
    t.SetLocalPosition(t.LocalPosition() + glm::vec3(dx, 0.0f, 0.0f));
}
void TransformExtension::SetLocalYOffset(Engine::Transform& t, float dy) {
    t.SetLocalPosition(t.LocalPosition() + glm::vec3(0.0f, dy, 0.0f));
}
void TransformExtension::SetLocalZOffset(Engine::Transform& t, float dz) {
    t.SetLocalPosition(t.LocalPosition() + glm::vec3(0.0f, 0.0f, dz));
}
void TransformExtension::SetWorldYOffset(Engine::Transform& t, float dy) {
    t.SetPosition(t.Position() + glm::vec3(0.0f, dy, 0.0f));
}

void TransformExtension::SetAnchoredPosY(Engine::UINode& node, float y) { node.SetAnchoredPosY(y); }
void TransformExtension::SetAnchoredPosYOffset(Engine::UINode& node, float dy) { node.SetAnchoredPosYOffset(dy); }
