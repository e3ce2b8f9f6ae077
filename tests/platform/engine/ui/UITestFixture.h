/*
 * Builds a fresh world with one root canvas for each test and turns pointer input into strings a
 * test can compare. Press, Move and Release hand pointer positions to the event system for this
 * world, Step advances it, and the handlers of a Recorder append the object's name and the event
 * to a log. Receiver gives each recorder the fixture's one log, so entries from different objects
 * stand in the order they were delivered.
 */
#pragma once
// A headless world with a canvas on a phone-sized screen, helpers to build
// nodes, and a receiver that records every pointer event it gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/UI.h"

namespace KwTest {

using EventLog = std::shared_ptr<std::vector<std::string>>;

// Records "Name:down", "Name:up", "Name:click", "Name:begin", "Name:drag",
// "Name:end" into a shared log.
class Recorder : public Engine::Component,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IPointerClickHandler,
                 public Engine::IBeginDragHandler,
                 public Engine::IDragHandler,
                 public Engine::IEndDragHandler {
public:
    EventLog Log;
    std::vector<Engine::PointerEventData> Events;
    void OnPointerDown(const Engine::PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(const Engine::PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(const Engine::PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(const Engine::PointerEventData& e) override { Note("begin", e); }
    void OnDrag(const Engine::PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(const Engine::PointerEventData& e) override { Note("end", e); }

private:
    void Note(const char* what, const Engine::PointerEventData& e) {
        // A recorder added without a log still collects its events in Events; only the shared text
        // is left out.
        if (Log) Log->push_back(Object().Name() + ":" + what);
        Events.push_back(e);
    }
};

class UITest : public ::testing::Test {
protected:
    // The device state lives outside the fixture, so it is reset here and again in TearDown to
    // keep one test's screen size out of the next.
    void SetUp() override {
        Engine::Device::Reset();
        Engine::Device::SetScreenSize(1080, 1920);
        Engine::RegisterUIComponents();
        CanvasObject = W.CreateObject("Canvas");
        TheCanvas = CanvasObject->AddComponent<Engine::Canvas>();
    }
    void TearDown() override { Engine::Device::Reset(); }

    Engine::ObjectRef Node(const std::string& name, Engine::ObjectRef parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                           glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
        // A null parent means the canvas, so a node made without one still hangs under it.
        Engine::ObjectRef o = W.CreateObject(name, parent ? parent : CanvasObject);
        auto n = o->AddComponent<Engine::UINode>();
        n->AnchorMin = anchorMin;
        n->AnchorMax = anchorMax;
        n->Pivot = pivot;
        n->AnchoredPosition = pos;
        n->SizeDelta = size;
        return o;
    }
    // A node covering its parent.
    Engine::ObjectRef Full(const std::string& name, Engine::ObjectRef parent = {}) {
        return Node(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    }
    // A node of a size with its lower-left corner at (x, y) of its parent.
    Engine::ObjectRef Box(const std::string& name, float x, float y, float w, float h, Engine::ObjectRef parent = {}) {
        // With anchors and pivot all at zero, pos is the corner itself: x 10, y 20, w 100, h 50
        // spans 10 to 110 across and 20 to 70 up.
        return Node(name, parent, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    }
    // A receiver: an image that catches presses plus a recorder.
    Engine::Ref<Recorder> Receiver(Engine::ObjectRef o, float alpha = 1.0f) {
        auto img = o->AddComponent<Engine::UIImage>();
        img->Color.a = alpha;
        auto r = o->AddComponent<Recorder>();
        r->Log = Log;
        return r;
    }

    void Press(float x, float y, int id = 0) { Engine::EventSystem::QueuePress(W, {x, y}, id); }
    void Move(float x, float y, int id = 0) { Engine::EventSystem::QueueMove(W, {x, y}, id); }
    void Release(float x, float y, int id = 0) { Engine::EventSystem::QueueRelease(W, {x, y}, id); }
    void Step(int frames = 1, double dt = 1.0 / 60.0) {
        for (int i = 0; i < frames; ++i) W.Step(dt);
    }
    std::vector<std::string> TakeLog() {
        auto out = *Log;
        // Cleared in place, not replaced by a new vector, because the recorders hold the same
        // shared pointer and must stay attached.
        Log->clear();
        return out;
    }

    Engine::World W;
    Engine::ObjectRef CanvasObject;
    Engine::Ref<Engine::Canvas> TheCanvas;
    EventLog Log = std::make_shared<std::vector<std::string>>();
};

}  // namespace KwTest
