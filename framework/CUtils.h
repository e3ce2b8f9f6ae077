#pragma once
// Fades of UI groups, opacity of sprites and images, circular walks of lists, the tablet test and a walk of
// a scene tree.
#include <iterator>
#include <vector>

#include "platform/Engine.h"
#include "platform/UI.h"

class CUtils {
public:
    // A frame-stepped fade of the group's opacity from where it is now to
    // alpha over duration seconds of game time; start it on a component or
    // await it from a routine. A duration of 0 or less sets alpha at once.
    // The fade ends quietly if the group is destroyed meanwhile. FadeIn and
    // FadeOut are the same fade, named for what the caller means.
    static Engine::Routine FadeIn(Engine::Ref<Engine::UIGroup> group, float alpha, float duration);
    static Engine::Routine FadeOut(Engine::Ref<Engine::UIGroup> group, float alpha, float duration);

    // Colour alpha = opacity, the other channels kept.
    static void SetOpacity(Engine::SpriteRenderer& sprite, float opacity);
    static void SetOpacity(Engine::UIImage& image, float opacity);
    // The sprite of the object itself and of each direct child, where there
    // is one. Nothing happens for a dead handle.
    static void SetSpriteOpacityWithChildren(Engine::ObjectRef object, float opacity);

    // Circular walk of a list (std::list, std::vector, ...): the element after
    // node, or the first one after the last; end() only for an empty list.
    // A node of end() counts as past the last element.
    template <class List, class It>
    static It Next(List& list, It node) {
        if (node == list.end()) return list.begin();
        ++node;
        return node == list.end() ? It(list.begin()) : node;
    }
    // The element before node, or the last one before the first.
    template <class List, class It>
    static It Previous(List& list, It node) {
        if (list.begin() == list.end()) return list.end();
        if (node == list.begin() || node == list.end()) return std::prev(It(list.end()));
        return std::prev(node);
    }

    // The device model, lower-cased and trimmed, begins with "ipad".
    static bool IsIpad();

    // The scene objects of root and all its descendants, in the order of
    // TransformExtension::GetAllChildren.
    static std::vector<Engine::ObjectRef> GetAllSceneObjects(const Engine::Transform& root);
};
