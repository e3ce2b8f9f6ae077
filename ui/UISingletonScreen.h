#pragma once
// The base of the popup screens meant to exist at most once at a time (fail,
// guide, pause, success): publishes the live screen of type T in Instance().
//
// The base only publishes; it does not refuse a second screen. The UI manager
// creates a success, fail or pause screen only while Instance() is empty. A
// newer screen takes Instance() over, and the teardown of any screen of the
// type empties it, whatever it held. Screens that override a step call the
// base step first.
#include "platform/Engine.h"
#include "ui/UIScreen.h"

template <class T>
class UISingletonScreen : public UIScreen {
public:
    // The live screen of type T, or empty. A handle, so it is safe to hold
    // and test after the screen has gone.
    static Engine::Ref<T> Instance() { return s_instance; }

protected:
    void Awake() override { s_instance = RefTo<T>(); }
    void OnDestroy() override { s_instance = {}; }

private:
    static inline Engine::Ref<T> s_instance;
};
