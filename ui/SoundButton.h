#pragma once
// The sound switch: toggles the profile's SoundEnable and the global audio
// volume, and shows the on or off picture. Whenever it is enabled it sets the
// volume from the profile, so the stored choice takes effect.
#include <string>

#include "platform/UI.h"

class SoundButton : public Engine::Component {
public:
    Engine::Ref<Engine::UIImage> img;
    std::string onSprite = "sound_on";
    std::string offSprite = "sound_off";

    void ToggleSound();
    void UpdateSoundButton();

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    bool m_subscribed = false;
};
