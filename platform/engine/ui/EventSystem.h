#pragma once
// Pointer routing of the 2D UI. The front end (or a test, or a script)
// queues what the finger or mouse did; each event is delivered in the input
// step of the next frame, in the order queued, through World::EnqueueInput.
//
// Who receives:
//   - The hit is the topmost raycast target under the point, walking the draw
//     order backwards (UIDrawList). Subtrees that are inactive, do not block
//     pointers or are faded to group alpha 0 are passed over.
//   - The press receiver is the nearest object, from the hit up through its
//     parents, with a press handler (down, up or click); the drag receiver
//     the nearest with a drag handler. Both are fixed at the press: drags
//     and the release go to them wherever the finger is by then.
//   - A click is raised when the release finds the same press receiver under
//     the finger. A receiver destroyed or deactivated meanwhile gets nothing.
//   - A drag begins once the pointer has moved DragThreshold pixels from its
//     press point; from then on each move is a drag.
// Order of calls on release: up, click, end of drag. Every handler that
// fails is logged; the other handlers still run.
//
// A full-screen receiver with a transparent image under everything is how a
// touch surface takes the presses nothing else wants; a popup above it takes
// them first because it is drawn later.
//
// Main thread only. State is kept per world and held by handles.
#include <glm/glm.hpp>

#include "platform/engine/Handle.h"
#include "platform/engine/ui/PointerEvents.h"

namespace Engine {

class World;

class EventSystem {
public:
    static void QueuePress(World& world, glm::vec2 screenPos, int pointerId = 0);
    static void QueueMove(World& world, glm::vec2 screenPos, int pointerId = 0);
    static void QueueRelease(World& world, glm::vec2 screenPos, int pointerId = 0);
    // The finger was lost (focus lost, call came in): up without a click.
    static void QueueCancel(World& world, int pointerId = 0);

    // Delivers at once. The queue calls this in the input step; tools that
    // drive the UI outside a frame may too.
    static void Dispatch(World& world, PointerPhase phase, glm::vec2 screenPos, int pointerId = 0);

    // Where the pointer was last seen and whether it is held down: what a
    // per-frame step polls (a drag that follows the finger).
    static glm::vec2 PointerPosition(World& world, int pointerId = 0);
    static bool IsPressed(World& world, int pointerId = 0);
    static ObjectRef PressReceiver(World& world, int pointerId = 0);

    // The topmost raycast target under a point now.
    static ObjectRef Raycast(const World& world, glm::vec2 screenPos);

    static float DragThreshold(World& world);
    static void SetDragThreshold(World& world, float pixels);
};

}  // namespace Engine
