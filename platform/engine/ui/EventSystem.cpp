/*
 * Keeps the state of each pointer per world and turns presses, moves, releases and cancels into
 * calls on handler components. Queued events carry the world's serial and end in Dispatch, which
 * picks Press, Move or Release; a cancel is a Release with a flag. Press finds the receivers by a
 * hit test and a climb through the parents, Move starts and feeds drags, and Release ends both.
 * Handlers may change the UI or dispatch further events while they run, so state is updated before
 * calling out and targets are looked up again for each call.
 */
#include "platform/engine/ui/EventSystem.h"

#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/engine/CallOut.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/UIDrawList.h"

namespace Engine {
namespace {
// Press and Drag are set by a press and emptied once its release has been delivered. Position
// outlives the release and also follows a pointer that is not held down.
struct PointerState {
    bool Pressed = false;
    bool Dragging = false;
    glm::vec2 Position{0.0f};
    glm::vec2 PressPosition{0.0f};
    ObjectRef Press;
    ObjectRef Drag;
};

struct WorldState {
    std::map<int, PointerState> Pointers;
    float DragThreshold = 10.0f;
};

std::map<uint32_t, WorldState>& States() {
    static std::map<uint32_t, WorldState> s;
    return s;
}

// Creates the state on first use, even for a mere query. Erasing or adding entries in a std::map
// leaves references to the others valid, so a WorldState& held by Dispatch survives a nested call
// from a handler as long as its world lives.
WorldState& StateOf(World& w) {
    auto& all = States();
    // Worlds are never reborn under an old serial: drop the state of dead ones.
    std::erase_if(all, [](const auto& kv) { return WorldBySerial(kv.first) == nullptr; });
    return all[w.Serial()];
}

std::string PathOf(const GameObject& go) {
    std::string p = go.Name();
    for (const GameObject* q = go.GetTransform().Parent().Get(); q; q = q->GetTransform().Parent().Get())
        p = q->Name() + "/" + p;
    return "/" + p;
}

// Collects slot ids instead of pointers, so that Send can look each component up again after
// earlier handlers have run. The dynamic_cast crosses from Component to an interface that does not
// derive from it.
template <class I>
std::vector<SlotId> HandlersOn(const GameObject& go) {
    std::vector<SlotId> out;
    for (const SlotId& id : go.ComponentIds()) {
        Component* c = ComponentFromSlot(id);
        if (c && c->IsActiveAndEnabled() && dynamic_cast<I*>(c)) out.push_back(id);
    }
    return out;
}

template <class... I>
bool HasAny(const GameObject& go) {
    return (!HandlersOn<I>(go).empty() || ...);
}

// From the hit up to (and including) its canvas.
template <class... I>
ObjectRef FindReceiver(ObjectRef hit) {
    for (const GameObject* go = hit.Get(); go; go = go->GetTransform().Parent().Get()) {
        // Tested before the canvas check below, so a handler on the canvas object itself can still
        // receive.
        if (HasAny<I...>(*go)) return go->Self();
        if (go->GetComponent<Canvas>()) break;
    }
    return {};
}

// Calls one method on each component of the target that implements I. The list is taken before the
// first call, so a handler added by another one waits for the next event.
template <class I>
void Send(ObjectRef target, const PointerEventData& e, void (I::*method)(const PointerEventData&), const char* what) {
    const GameObject* go = target.Get();
    if (!go || !go->ActiveInHierarchy()) return;
    const std::vector<SlotId> ids = HandlersOn<I>(*go);
    for (const SlotId& id : ids) {
        // A handler may destroy or disable the ones after it.
        Component* c = ComponentFromSlot(id);
        if (!c || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) continue;
        CallOut(std::string(what) + " of \"" + PathOf(c->Object()) + "\"", [&] { (dynamic_cast<I*>(c)->*method)(e); });
    }
}

// Gives back two objects: hit is the graphic's own object, which may have no handler, and the
// result is the nearest object above or at it that has one.
ObjectRef PressReceiverAt(const World& w, glm::vec2 p, ObjectRef& hit) {
    hit = UIDrawList::Hit(UIDrawList::Build(w), p);
    return FindReceiver<IPointerDownHandler, IPointerUpHandler, IPointerClickHandler>(hit);
}

PointerEventData Data(int id, PointerPhase phase, const PointerState& s, glm::vec2 delta, ObjectRef hit) {
    PointerEventData e;
    e.PointerId = id;
    e.Phase = phase;
    e.Position = s.Position;
    e.Delta = delta;
    e.PressPosition = s.PressPosition;
    e.PointerPress = s.Press;
    e.PointerDrag = s.Drag;
    e.PointerCurrentRaycast = hit;
    e.Dragging = s.Dragging;
    return e;
}

// Records the position even when nothing is pressed, then delivers drag events if the press found
// a drag receiver. Delta is measured from the previous position, so the first drag event carries
// only the last step and not the whole way from the press.
void Move(World& w, WorldState& ws, int id, glm::vec2 pos) {
    PointerState& s = ws.Pointers[id];
    const glm::vec2 delta = pos - s.Position;
    s.Position = pos;
    if (!s.Pressed || !s.Drag) return;
    if (!s.Dragging) {
        // With a threshold of 10, a press at (0, 0) and a move to (6, 8) has length 10, which is
        // not below it, so the drag begins.
        if (glm::length(pos - s.PressPosition) < ws.DragThreshold) return;
        s.Dragging = true;
        const ObjectRef hit = UIDrawList::Hit(UIDrawList::Build(w), pos);
        Send(s.Drag, Data(id, PointerPhase::Move, s, delta, hit), &IBeginDragHandler::OnBeginDrag, "OnBeginDrag");
        // If OnBeginDrag released the pointer through Dispatch, Drag is empty by now and OnDrag
        // reaches nobody.
        Send(s.Drag, Data(id, PointerPhase::Move, ws.Pointers[id], delta, hit), &IDragHandler::OnDrag, "OnDrag");
        return;
    }
    if (delta.x == 0 && delta.y == 0) return;
    const ObjectRef hit = UIDrawList::Hit(UIDrawList::Build(w), pos);
    Send(s.Drag, Data(id, PointerPhase::Move, s, delta, hit), &IDragHandler::OnDrag, "OnDrag");
}

void Release(World& w, WorldState& ws, int id, glm::vec2 pos, bool cancelled) {
    if (!cancelled) Move(w, ws, id, pos);  // a release away from the last move drags there first
    // A copy, because the flags are cleared before any handler runs. Handlers that poll IsPressed
    // see the pointer as up, and a nested release returns early, while the event still tells
    // whether a drag was under way.
    PointerState s = ws.Pointers[id];
    if (!s.Pressed) return;
    ws.Pointers[id].Pressed = false;
    ws.Pointers[id].Dragging = false;
    ObjectRef hit;
    // Looked up before OnPointerUp, so whatever that handler opens or closes cannot alter whether
    // this is a click.
    const ObjectRef under = cancelled ? ObjectRef{} : PressReceiverAt(w, s.Position, hit);
    const PointerPhase phase = cancelled ? PointerPhase::Cancel : PointerPhase::Release;
    const PointerEventData e = Data(id, phase, s, glm::vec2(0.0f), hit);
    Send(s.Press, e, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
    if (!cancelled && s.Press && under == s.Press)
        Send(s.Press, e, &IPointerClickHandler::OnPointerClick, "OnPointerClick");
    // Also sent on a cancel, so a drag that began gets its end.
    if (s.Dragging) Send(s.Drag, e, &IEndDragHandler::OnEndDrag, "OnEndDrag");
    PointerState& after = ws.Pointers[id];
    if (!after.Pressed) {  // a handler may have started a new press meanwhile
        after.Press = {};
        after.Drag = {};
    }
}

// Fills in the whole state before OnPointerDown, so a handler that polls the pointer sees the new
// press. The press and drag receivers are searched separately from the same hit and may be
// different objects.
void Press(World& w, WorldState& ws, int id, glm::vec2 pos) {
    if (ws.Pointers[id].Pressed) Release(w, ws, id, pos, true);  // a lost release
    PointerState& s = ws.Pointers[id];
    s.Position = pos;
    s.PressPosition = pos;
    s.Pressed = true;
    s.Dragging = false;
    ObjectRef hit;
    s.Press = PressReceiverAt(w, pos, hit);
    s.Drag = FindReceiver<IBeginDragHandler, IDragHandler, IEndDragHandler>(hit);
    const PointerEventData e = Data(id, PointerPhase::Press, s, glm::vec2(0.0f), hit);
    Send(e.PointerPress, e, &IPointerDownHandler::OnPointerDown, "OnPointerDown");
}

bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

void EventSystem::Dispatch(World& world, PointerPhase phase, glm::vec2 pos, int id) {
    WorldState& ws = StateOf(world);
    // A NaN press position would make the distance test in Move false and start a drag at once. A
    // cancel is exempt because it uses the last known position instead.
    if (phase != PointerPhase::Cancel && !Finite(pos)) {
        Log::Warning("pointer event with a position that is not a number was dropped");
        return;
    }
    switch (phase) {
        case PointerPhase::Press: Press(world, ws, id, pos); break;
        case PointerPhase::Move: Move(world, ws, id, pos); break;
        case PointerPhase::Release: Release(world, ws, id, pos, false); break;
        case PointerPhase::Cancel: Release(world, ws, id, ws.Pointers[id].Position, true); break;
    }
}

namespace {
void Queue(World& world, PointerPhase phase, glm::vec2 pos, int id) {
    // The serial is captured rather than the world, which may be gone when the queue runs; the
    // event is then dropped.
    const uint32_t serial = world.Serial();
    world.EnqueueInput([serial, phase, pos, id] {
        if (World* w = WorldBySerial(serial)) EventSystem::Dispatch(*w, phase, pos, id);
    });
}
}  // namespace

void EventSystem::QueuePress(World& world, glm::vec2 p, int id) { Queue(world, PointerPhase::Press, p, id); }
void EventSystem::QueueMove(World& world, glm::vec2 p, int id) { Queue(world, PointerPhase::Move, p, id); }
void EventSystem::QueueRelease(World& world, glm::vec2 p, int id) { Queue(world, PointerPhase::Release, p, id); }
void EventSystem::QueueCancel(World& world, int id) { Queue(world, PointerPhase::Cancel, glm::vec2(0.0f), id); }

// A pointer that has not been seen yet reports (0, 0). Using find keeps the query from adding an
// entry for it.
glm::vec2 EventSystem::PointerPosition(World& world, int id) {
    auto& p = StateOf(world).Pointers;
    auto it = p.find(id);
    return it == p.end() ? glm::vec2(0.0f) : it->second.Position;
}

bool EventSystem::IsPressed(World& world, int id) {
    auto& p = StateOf(world).Pointers;
    auto it = p.find(id);
    return it != p.end() && it->second.Pressed;
}

// Empty as soon as the release starts, so inside OnPointerUp the receiver is found in the event's
// PointerPress and not here.
ObjectRef EventSystem::PressReceiver(World& world, int id) {
    auto& p = StateOf(world).Pointers;
    auto it = p.find(id);
    return it != p.end() && it->second.Pressed ? it->second.Press : ObjectRef{};
}

ObjectRef EventSystem::Raycast(const World& world, glm::vec2 pos) {
    return UIDrawList::Hit(UIDrawList::Build(world), pos);
}

float EventSystem::DragThreshold(World& world) { return StateOf(world).DragThreshold; }
void EventSystem::SetDragThreshold(World& world, float px) {
    // px == px is false for NaN, which becomes 0 like a negative value. At 0 no distance is below
    // the threshold, so the first move after a press begins a drag.
    StateOf(world).DragThreshold = px == px && px > 0 ? px : 0.0f;
}

}  // namespace Engine
