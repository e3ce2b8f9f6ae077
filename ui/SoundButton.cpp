#include "ui/SoundButton.h"

#include "platform/Device.h"
#include "player/Game.h"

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
    Show(on);
}
