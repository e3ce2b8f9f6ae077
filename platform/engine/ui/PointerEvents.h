#pragma once
// Pointer events as UI receivers see them, and the interfaces a component
// implements to receive them. A component opts in by deriving from the
// interface next to Component:
//   class TouchPad : public Component, public IPointerDownHandler, ... {};
// The event system (EventSystem.h) decides who receives what.
#include <glm/glm.hpp>

#include "platform/engine/Handle.h"

namespace Engine {

enum class PointerPhase { Press, Move, Release, Cancel };

struct PointerEventData {
    int PointerId = 0;
    PointerPhase Phase = PointerPhase::Press;
    glm::vec2 Position{0.0f};         // screen pixels, origin bottom-left
    glm::vec2 Delta{0.0f};            // since this pointer's previous event
    glm::vec2 PressPosition{0.0f};    // where the current press began
    ObjectRef PointerPress;           // the receiver of the current press
    ObjectRef PointerDrag;            // the receiver of its drag events
    ObjectRef PointerCurrentRaycast;  // the topmost raycast target under Position now
    bool Dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};

// A click: a press and a release on the same receiver.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};

}  // namespace Engine
