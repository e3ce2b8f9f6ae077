#pragma once
// A group opacity over a node and everything under it: what a screen fades
// in and out by. The alphas of nested groups multiply. BlocksPointer false
// lets presses pass through the subtree to what lies below; Interactable
// false keeps buttons under it from clicking.
//
// A subtree whose group alpha is 0 receives no pointer events either: a
// faded-out screen is gone as far as the player can tell, and must not eat
// the presses meant for the puzzle under it. (An image of colour alpha 0 does
// receive: that is how an invisible touch surface is made.)
#include "platform/engine/Component.h"

namespace Engine {

class UIGroup : public Component {
public:
    float Alpha = 1.0f;
    bool BlocksPointer = true;
    bool Interactable = true;

    float GetAlpha() const { return Alpha; }
    void SetAlpha(float a);

    void LoadFields(Fields& f) override;
};

}  // namespace Engine
