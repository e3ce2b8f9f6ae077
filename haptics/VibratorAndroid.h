#pragma once
// Plays the light vibration pattern and throttles it: after a start no new
// pattern starts for vibratorTimeDelay seconds of game time (so it stays
// closed while the game is paused); calls inside that window are dropped.
//
// On Android the pattern goes to the app's native vibration bridge, whose
// class name is the "haptics.androidBridgeClass" setting: the bridge's static
// "GetInstance" is called with this object's name, and "SetVibrator" on what
// it returns with the pattern and the repeat index. Elsewhere nothing
// vibrates; the pattern is only offered to the device's preview (logged on
// the desktop), and the window runs all the same.
//
// The newest one created becomes Instance.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Engine.h"

class VibratorAndroid : public Engine::Component {
public:
    static inline Engine::Ref<VibratorAndroid> Instance;

    // Pause 15 ms, vibrate 30 ms, played once.
    static inline const std::vector<int64_t> LightPattern{15, 30};
    static constexpr int32_t LightRepeat = -1;

    // True when a new light pattern may start now.
    bool m_isVibratoring = true;
    // The window after a start, in seconds of game time.
    const float vibratorTimeDelay = 0.15f;

    void ShowLightShake();

    // The bridge class name read from the settings at creation; empty when
    // the setting is missing (the Android path then only warns).
    const std::string& BridgeClassName() const { return m_bridgeClass; }
    void SetBridgeClassName(std::string name) { m_bridgeClass = std::move(name); }

    // Reads "haptics.androidBridgeClass" from the settings resource; empty
    // (with a warning naming what is wrong) when it cannot.
    static std::string LoadBridgeClassName();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void PlayLightShake();
    void InvokeTime();
    void CallBridge();
    // Warns of a bridge problem once, not at every pattern; a working call
    // in between makes the next problem news again.
    void BridgeProblem(const std::string& text);

    std::string m_bridgeClass;
    std::string m_lastBridgeProblem;
};
