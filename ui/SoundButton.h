#pragma once
// The sound switch: toggles the profile's SoundEnable and the global audio
// volume, and shows the on or off picture. Whenever it is enabled it sets the
// volume from the profile, so the stored choice takes effect.
#include "ui/SwitchButtonBase.h"

class SoundButton : public SwitchButtonBase {
public:
    SoundButton() : SwitchButtonBase("sound_on", "sound_off") {}

    void ToggleSound();
    void UpdateSoundButton();

protected:
    void Flip() override { ToggleSound(); }
    void Refresh() override { UpdateSoundButton(); }
};
