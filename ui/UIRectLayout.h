#pragma once
// Moves a node that reaches the right edge of its parent down out of the
// notch on notched phones: its upper-right corner is lowered by 44 layout
// units once, when it is created. Other nodes and other phones keep their
// layout.
#include "platform/UI.h"

class UIRectLayout : public Engine::Component {
public:
    static constexpr float NotchOffset = 44.0f;

protected:
    void Awake() override;
};
