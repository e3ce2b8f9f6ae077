#pragma once
// The pause screen: game time stands still while it exists (time scale 0);
// a click anywhere closes it, and its teardown sets the time scale back to 1,
// also when the popup layer is cleared under it.
#include "platform/UI.h"
#include "ui/UISingletonScreen.h"

class PausedScreen : public UISingletonScreen<PausedScreen>, public Engine::IPointerClickHandler {
public:
    void OnPointerClick(const Engine::PointerEventData& e) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};
