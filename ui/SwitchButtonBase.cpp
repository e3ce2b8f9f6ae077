/*
 * Redraws the switch whenever it is enabled and again at start, and routes button clicks to the
 * derived class's Flip.
 */
#include "ui/SwitchButtonBase.h"

void SwitchButtonBase::Awake() {
    if (!img) img = GetComponent<Engine::UIImage>();
}

void SwitchButtonBase::OnEnable() { Refresh(); }

void SwitchButtonBase::Start() {
    Refresh();
    if (m_subscribed) return;
    if (auto button = GetComponent<Engine::UIButton>()) {
        // The listener captures a handle, not this, so a click arriving after the switch has gone
        // does nothing.
        const Engine::Ref<SwitchButtonBase> self = RefTo<SwitchButtonBase>();
        button->OnClick.AddListener([self] {
            if (SwitchButtonBase* b = self.Get()) b->Flip();
        });
        m_subscribed = true;
    }
}

void SwitchButtonBase::Show(bool on) {
    if (Engine::UIImage* i = img.Get()) i->Sprite = on ? onSprite : offSprite;
}

void SwitchButtonBase::LoadFields(Engine::Fields& f) {
    f.ReadRef("img", img);
    f.Read("onSprite", onSprite);
    f.Read("offSprite", offSprite);
}
