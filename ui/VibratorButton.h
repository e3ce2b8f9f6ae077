#pragma once
// The vibration switch: toggles the profile's VibratorEnable (the haptics
// read it at each use) and shows the on or off picture.
#include <string>

#include "platform/UI.h"

class VibratorButton : public Engine::Component {
public:
    Engine::Ref<Engine::UIImage> img;
    std::string onSprite = "vibrate_on";
    std::string offSprite = "vibrate_off";

    void ToggleVibrator();
    void UpdateVibratorButton();

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    bool m_subscribed = false;
};
