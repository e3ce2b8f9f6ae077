#pragma once
// The hall screen: a press anywhere starts play; the settings button opens
// and closes the settings panel with its animator's "Open" and "Close"
// states, ignoring clicks while a panel animation runs. Showing or hiding
// the screen shows the panel closed at once.
#include "framework/AnimationEvent.h"
#include "platform/UI.h"
#include "ui/UIScreen.h"

class MainScreen : public UIScreen, public Engine::IPointerDownHandler {
public:
    Engine::Ref<Engine::Animator> SettingAnimator;
    Engine::Ref<AnimationEvent> SettingAnimEvent;

    void ClickSetting();
    void OnPointerDown(const Engine::PointerEventData& e) override;

    bool IsSettingClosed() const { return m_settingClose; }
    bool IsSettingAnimating() const { return m_settingAniming; }

    void LoadFields(Engine::Fields& f) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CloseAtOnce();
    void OnSettingAnimFinished();

    bool m_settingClose = true;
    bool m_settingAniming = false;
    AnimationEvent::Callbacks::Id m_finishedId = 0;
};
