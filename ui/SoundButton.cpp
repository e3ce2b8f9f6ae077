#include "ui/SoundButton.h"

#include "platform/Device.h"
#include "player/Game.h"

void SoundButton::Awake() {
    if (!img) img = GetComponent<Engine::UIImage>();
}

void SoundButton::OnEnable() { UpdateSoundButton(); }

void SoundButton::Start() {
    UpdateSoundButton();
    if (m_subscribed) return;
    if (auto button = GetComponent<Engine::UIButton>()) {
        const Engine::Ref<SoundButton> self = RefTo<SoundButton>();
        button->OnClick.AddListener([self] {
            if (SoundButton* b = self.Get()) b->ToggleSound();
        });
        m_subscribed = true;
    }
}

void SoundButton::ToggleSound() {
    User& user = GGame::Game::User();
    const float volume = Engine::Device::AudioVolume();
    // Only the two values this switch sets are toggled; a volume someone else
    // set in between is left for the refresh below to correct from the profile.
    if (volume == 0.0f) {
        Engine::Device::SetAudioVolume(1.0f);
        user.SoundEnable.SetValue(true);
    } else if (volume == 1.0f) {
        Engine::Device::SetAudioVolume(0.0f);
        user.SoundEnable.SetValue(false);
    }
    UpdateSoundButton();
}

void SoundButton::UpdateSoundButton() {
    const bool on = GGame::Game::User().SoundEnable.Value();
    Engine::Device::SetAudioVolume(on ? 1.0f : 0.0f);
    if (Engine::UIImage* i = img.Get()) i->Sprite = on ? onSprite : offSprite;
}

void SoundButton::LoadFields(Engine::Fields& f) {
    f.ReadRef("img", img);
    f.Read("onSprite", onSprite);
    f.Read("offSprite", offSprite);
}
