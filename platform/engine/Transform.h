#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, and the world pose derived from them. Children keep their order.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "platform/engine/Handle.h"

namespace Engine {

class Transform {
public:
    glm::vec3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const glm::vec3& p) { m_localPosition = p; }
    glm::quat LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const glm::quat& q) { m_localRotation = glm::normalize(q); }
    glm::vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(const glm::vec3& s) { m_localScale = s; }
    // Euler angles in degrees (x, then y, then z applied as z*x*y like most
    // editors show them: yaw about y, pitch about x, roll about z).
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 Position() const;  // world
    void SetPosition(const glm::vec3& world);
    glm::quat Rotation() const;  // world
    void SetRotation(const glm::quat& world);
    glm::vec3 LossyScale() const;

    glm::mat4 LocalToWorld() const;
    glm::mat4 WorldToLocal() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;  // rotation only
    glm::vec3 Forward() const { return TransformDirection({0, 0, 1}); }
    glm::vec3 Up() const { return TransformDirection({0, 1, 0}); }
    glm::vec3 Right() const { return TransformDirection({1, 0, 0}); }

    ObjectRef Parent() const { return m_parent; }
    // Keeping the world pose is what an editor does when dragging an object
    // under another; without it the local values are kept as they were.
    void SetParent(ObjectRef parent, bool worldPositionStays = true);
    const std::vector<ObjectRef>& Children() const { return m_children; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    ObjectRef Child(int index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // "a/b/c": a child named a, its child b, ... Empty path is this object.
    ObjectRef Find(std::string_view path) const;

    ObjectRef Owner() const { return m_owner; }

private:
    friend class World;
    friend class GameObject;
    ObjectRef m_owner;
    ObjectRef m_parent;
    std::vector<ObjectRef> m_children;
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
};

}  // namespace Engine
