#pragma once
// A clickable control: raises OnClick when a press and a release both land
// on it while it is interactable. The graphic that catches the press is on
// the same node (or below it); the button only listens.
#include "platform/engine/Component.h"
#include "platform/engine/ui/PointerEvents.h"
#include "platform/engine/ui/UIEvent.h"

namespace Engine {

class UIButton : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    bool Interactable = true;
    UIEvent<> OnClick;

    // Its own flag, enabled and active, and no group above it that says no.
    bool IsInteractable() const;
    // Held down by a press that has not been released (for the view's tint).
    bool IsPressed() const { return m_pressed; }
    // What a click does, for scripts and tools: nothing when not interactable.
    void Click();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void LoadFields(Fields& f) override;

protected:
    void OnDisable() override { m_pressed = false; }

private:
    bool m_pressed = false;
};

}  // namespace Engine
