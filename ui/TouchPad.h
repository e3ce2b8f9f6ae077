#pragma once
// The full-screen touch surface of play: every press, release and drag that
// nothing above it takes goes to the live gameplay controller; with no
// controller the event is dropped.
#include "platform/UI.h"
#include "ui/UIScreen.h"

class TouchPad : public UIScreen,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IDragHandler {
public:
    void OnPointerDown(const Engine::PointerEventData& e) override;
    void OnPointerUp(const Engine::PointerEventData& e) override;
    void OnDrag(const Engine::PointerEventData& e) override;
};
