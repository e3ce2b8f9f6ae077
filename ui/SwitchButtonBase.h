#pragma once
// What the sound and the vibration switches share: a button that flips one
// of the player's settings when clicked and shows an on or an off picture.
// A switch says what flipping does (Flip) and what is on now (Refresh sets
// the picture and anything else that follows the setting); the base shows it
// whenever the switch is enabled and wires the click once.
#include <string>

#include "platform/UI.h"

class SwitchButtonBase : public Engine::Component {
public:
    Engine::Ref<Engine::UIImage> img;
    std::string onSprite;
    std::string offSprite;

    void LoadFields(Engine::Fields& f) override;

protected:
    SwitchButtonBase(std::string on, std::string off) : onSprite(std::move(on)), offSprite(std::move(off)) {}
    virtual void Flip() = 0;
    virtual void Refresh() = 0;
    // The picture for a state.
    void Show(bool on);

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    bool m_subscribed = false;
};
