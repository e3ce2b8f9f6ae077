#pragma once
// The vibration switch: toggles the profile's VibratorEnable (the haptics
// read it at each use) and shows the on or off picture.
#include "ui/SwitchButtonBase.h"

class VibratorButton : public SwitchButtonBase {
public:
    VibratorButton() : SwitchButtonBase("vibrate_on", "vibrate_off") {}

    void ToggleVibrator();
    void UpdateVibratorButton();

protected:
    void Flip() override { ToggleVibrator(); }
    void Refresh() override { UpdateVibratorButton(); }
};
