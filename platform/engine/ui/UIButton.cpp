/*
 * Turns pointer events into OnClick calls, asking IsInteractable at the press for the held look
 * and again at the click, so the state at that moment decides.
 */
#include "platform/engine/ui/UIButton.h"

#include "platform/engine/Template.h"
#include "platform/engine/ui/UIActions.h"
#include "platform/engine/ui/UIGroup.h"

namespace Engine {

bool UIButton::IsInteractable() const {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    // Starts at the button's own object, so a group on the same node counts too; disabled groups
    // have no say.
    for (const GameObject* go = &Object(); go; go = go->GetTransform().Parent().Get())
        for (auto& g : go->GetComponents<UIGroup>())
            if (g->Enabled() && !g->Interactable) return false;
    return true;
}

void UIButton::Click() {
    if (IsInteractable()) OnClick.Invoke("the click of \"" + Object().Name() + "\"");
}

void UIButton::OnPointerDown(const PointerEventData&) { m_pressed = IsInteractable(); }
void UIButton::OnPointerUp(const PointerEventData&) { m_pressed = false; }
void UIButton::OnPointerClick(const PointerEventData&) { Click(); }

void UIButton::LoadFields(Fields& f) {
    f.Read("Interactable", Interactable);
    UIActions::ReadListeners(f, "OnClick", [this](UIActions::Action a) { OnClick.AddListener(std::move(a)); });
}

}  // namespace Engine
