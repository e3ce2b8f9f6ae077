/*
 * Derives world placement from local position, rotation and scale by walking up the parent chain
 * on each call. No world pose is cached, so a change to an ancestor shows at once, and deep
 * hierarchies cost more per query. World setters convert through the parent's inverse and store
 * only local values. Ordering and path lookup work on the child handles, which are resolved before
 * use.
 */
#include "platform/engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/engine/World.h"

namespace Engine {
namespace {
// A parent handle that no longer resolves gives null, so the callers then treat the object as a
// root.
const Transform* ParentOf(const Transform& t) {
    const GameObject* p = t.Parent().Get();
    return p ? &p->GetTransform() : nullptr;
}
}  // namespace

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    // For example, (0, 90, 0) gives a pure quarter turn about y, which takes +z to +x.
    const glm::vec3 r = glm::radians(degrees);
    // Applied as roll, then pitch, then yaw: q = yaw * pitch * roll.
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    m_localRotation = glm::normalize(qy * qx * qz);
}

glm::mat4 Transform::LocalToWorld() const {
    // Read right to left: a point is scaled, then rotated, then moved. Another order would rotate
    // the offset or scale along the wrong axes.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), m_localPosition) * glm::toMat4(m_localRotation) *
                      glm::scale(glm::mat4(1.0f), m_localScale);
    if (const Transform* p = ParentOf(*this)) return p->LocalToWorld() * local;
    return local;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

// Only the ancestors act on the local position; the object's own rotation and scale do not move
// its origin.
glm::vec3 Transform::Position() const {
    if (const Transform* p = ParentOf(*this)) return p->TransformPoint(m_localPosition);
    return m_localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    if (const Transform* p = ParentOf(*this))
        m_localPosition = p->InverseTransformPoint(world);
    else
        m_localPosition = world;
}

glm::quat Transform::Rotation() const {
    if (const Transform* p = ParentOf(*this)) return glm::normalize(p->Rotation() * m_localRotation);
    return m_localRotation;
}

void Transform::SetRotation(const glm::quat& world) {
    if (const Transform* p = ParentOf(*this))
        m_localRotation = glm::normalize(glm::inverse(p->Rotation()) * world);
    else
        m_localRotation = glm::normalize(world);
}

// A per-axis product that leaves rotation out, so it is only approximate when a rotated child sits
// under unevenly scaled parents.
glm::vec3 Transform::LossyScale() const {
    if (const Transform* p = ParentOf(*this)) return p->LossyScale() * m_localScale;
    return m_localScale;
}

// With scale 2, no rotation and position (1, 0, 0), the local point (3, 0, 0) becomes (7, 0, 0) in
// the parent, which then carries it further up.
glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    const glm::vec3 inParent = m_localPosition + m_localRotation * (m_localScale * local);
    if (const Transform* p = ParentOf(*this)) return p->TransformPoint(inParent);
    return inParent;
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    // The steps of TransformPoint are undone in reverse, so the outermost ancestor has to be
    // undone first.
    const glm::vec3 inParent = ParentOf(*this) ? ParentOf(*this)->InverseTransformPoint(world) : world;
    const glm::vec3 unrotated = glm::inverse(m_localRotation) * (inParent - m_localPosition);
    // An axis scaled to zero has no inverse; it yields 0 instead of an infinity or NaN.
    auto safe = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safe(unrotated.x, m_localScale.x), safe(unrotated.y, m_localScale.y), safe(unrotated.z, m_localScale.z)};
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

void Transform::SetParent(ObjectRef parent, bool worldPositionStays) {
    GameObject* self = m_owner.Get();
    if (!self) return;
    self->GetWorld().SetParent(*self, parent, worldPositionStays);
}

ObjectRef Transform::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return {};
    return m_children[static_cast<size_t>(index)];
}

int Transform::SiblingIndex() const {
    const GameObject* p = m_parent.Get();
    const std::vector<ObjectRef>* list = nullptr;
    if (p)
        list = &p->GetTransform().m_children;
    else if (const GameObject* self = m_owner.Get())
        list = &self->GetWorld().Roots();
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i] == m_owner) return static_cast<int>(i);
    // Not being found also gives 0, so the result alone does not prove that the object is first.
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* p = m_parent.Get();
    if (!p) return;  // root order is creation order
    auto& list = p->GetTransform().m_children;
    // Removal comes first, so the index counts positions among the other siblings: moving A to 1
    // in A, B, C leaves B, C and then gives B, A, C.
    std::erase(list, m_owner);
    if (index < 0) index = 0;
    if (static_cast<size_t>(index) > list.size()) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, m_owner);
}

ObjectRef Transform::Find(std::string_view path) const {
    if (path.empty()) return m_owner;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const ObjectRef& c : m_children) {
        const GameObject* go = c.Get();
        if (!go || go->Name() != first) continue;
        if (slash == std::string_view::npos) return c;
        // Sibling names may repeat, so a failed search below one match goes on to the next child
        // of that name. A trailing slash, as in "a/", resolves to a itself.
        if (ObjectRef r = go->GetTransform().Find(path.substr(slash + 1))) return r;
    }
    return {};
}

}  // namespace Engine
