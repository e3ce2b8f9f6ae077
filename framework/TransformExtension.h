#pragma once
// Chores on a scene node: clearing and walking its children, copying a
// template under it, and changing one component of its placement.
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/UI.h"

class TransformExtension {
public:
    // Destroys the object of every direct child; they go at the end of the frame.
    static void DestroyChildren(Engine::Transform& node);

    // The node and all its descendants. A stack walk: the root first, then the
    // children of each node last child first, each subtree complete before its
    // earlier sibling (root, B, A, A1 for children A then B and A's child A1).
    // A node and its scene object share a handle in this engine.
    static std::vector<Engine::ObjectRef> GetAllChildren(const Engine::Transform& root);

    // Copies the template at a resource path under node, keeping the copy's
    // local placement, and names it `name` unless that is empty. Returns the
    // copy, or an empty handle (with the reason on the log) when the template
    // cannot be used.
    static Engine::ObjectRef AddChildFromTemplate(Engine::Transform& node, const std::string& templatePath,
                                                  const std::string& name = "");
    static Engine::ObjectRef AddChildFromTemplate(Engine::Transform& node, const Engine::TemplateRef& templateRef,
                                                  const std::string& name = "");

    static void ResetLocalTransform(Engine::Transform& t);
    // World position at the origin, world rotation identity, local scale 1.
    static void ResetWorldTransform(Engine::Transform& t);

    static void SetWorldX(Engine::Transform& t, float x);
    static void SetWorldY(Engine::Transform& t, float y);
    static void SetWorldZ(Engine::Transform& t, float z);
    static void SetLocalX(Engine::Transform& t, float x);
    static void SetLocalY(Engine::Transform& t, float y);
    static void SetLocalZ(Engine::Transform& t, float z);
    static void SetScaleX(Engine::Transform& t, float x);
    static void SetScaleY(Engine::Transform& t, float y);
    static void SetScaleZ(Engine::Transform& t, float z);
    static void SetLocalXOffset(Engine::Transform& t, float dx);
    static void SetLocalYOffset(Engine::Transform& t, float dy);
    static void SetLocalZOffset(Engine::Transform& t, float dz);
    static void SetWorldYOffset(Engine::Transform& t, float dy);
    // The y of a UI node's anchored position: replaced, or moved by dy.
    static void SetAnchoredPosY(Engine::UINode& node, float y);
    static void SetAnchoredPosYOffset(Engine::UINode& node, float dy);
};
