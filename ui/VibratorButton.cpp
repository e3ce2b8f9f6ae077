#include "ui/VibratorButton.h"

#include "player/Game.h"

void VibratorButton::Awake() {
    if (!img) img = GetComponent<Engine::UIImage>();
}

void VibratorButton::OnEnable() { UpdateVibratorButton(); }

void VibratorButton::Start() {
    UpdateVibratorButton();
    if (m_subscribed) return;
    if (auto button = GetComponent<Engine::UIButton>()) {
        const Engine::Ref<VibratorButton> self = RefTo<VibratorButton>();
        button->OnClick.AddListener([self] {
            if (VibratorButton* b = self.Get()) b->ToggleVibrator();
        });
        m_subscribed = true;
    }
}

void VibratorButton::ToggleVibrator() {
    BoolAttrValue& enable = GGame::Game::User().VibratorEnable;
    enable.SetValue(!enable.Value());
    UpdateVibratorButton();
}

void VibratorButton::UpdateVibratorButton() {
    const bool on = GGame::Game::User().VibratorEnable.Value();
    if (Engine::UIImage* i = img.Get()) i->Sprite = on ? onSprite : offSprite;
}

void VibratorButton::LoadFields(Engine::Fields& f) {
    f.ReadRef("img", img);
    f.Read("onSprite", onSprite);
    f.Read("offSprite", offSprite);
}
