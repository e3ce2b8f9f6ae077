/*
 * Runs a small gate around the light pattern: m_isVibratoring is open at first, closes when a
 * pattern starts and is reopened by a delayed InvokeTime. PlayLightShake picks the Android bridge
 * or the device by platform. Bridge faults end in CallBridge as a warning, so they do not disturb
 * the gate.
 */
#include "haptics/VibratorAndroid.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/Vibration.h"

void VibratorAndroid::Awake() {
    Instance = RefTo<VibratorAndroid>();
    // A name set before Awake is kept; the settings are read only when there is none.
    if (m_bridgeClass.empty()) m_bridgeClass = LoadBridgeClassName();
}

void VibratorAndroid::OnDestroy() {
    // A newer object may have taken over Instance by now, and destroying the older one must not
    // clear it.
    if (Instance.Get() == this) Instance = {};
}

void VibratorAndroid::ShowLightShake() {
    if (m_isVibratoring) PlayLightShake();
}

void VibratorAndroid::PlayLightShake() {
    // The gate closes before anything is played and reopens only through the Invoke below. A start
    // at 10.00 s drops a call at 10.10 s and allows one again from about 10.15 s, even if the
    // bridge call failed.
    m_isVibratoring = false;
    if (Engine::Device::Platform() == Engine::RuntimePlatform::Android)
        CallBridge();
    else
        Engine::Vibration::Device().PlayPattern(LightPattern, LightRepeat);
    Invoke([this] { InvokeTime(); }, vibratorTimeDelay);
}

void VibratorAndroid::InvokeTime() { m_isVibratoring = true; }

void VibratorAndroid::CallBridge() {
    // A fresh class handle and a fresh GetInstance every time: the bridge may
    // have been recreated by the Android side since the last pattern. A bridge
    // that is missing or fails costs the vibration and one warning, never the
    // frame.
    if (m_bridgeClass.empty()) {
        BridgeProblem("haptics: no Android vibration bridge class is set (haptics.androidBridgeClass)");
        return;
    }
    try {
        auto bridgeClass = Engine::Vibration::AndroidRuntime().MakeClass(m_bridgeClass);
        if (!bridgeClass) {
            BridgeProblem("haptics: Android class " + m_bridgeClass + " not found");
            return;
        }
        // The object's name is passed as the sole argument, so renaming the scene object changes
        // what the bridge receives.
        auto bridge = bridgeClass->CallStaticObject("GetInstance", {Object().Name()});
        if (!bridge) {
            BridgeProblem("haptics: " + m_bridgeClass + ".GetInstance returned nothing");
            return;
        }
        bridge->Call("SetVibrator", {LightPattern, LightRepeat});
        // Reached only when the whole call went through. The same fault twice in a row logs one
        // warning; fault, success, fault logs two.
        m_lastBridgeProblem.clear();
    } catch (const std::exception& e) {
        BridgeProblem("haptics: Android vibration bridge failed: " + std::string(e.what()));
    } catch (...) {
        BridgeProblem("haptics: Android vibration bridge failed");
    }
}

void VibratorAndroid::BridgeProblem(const std::string& text) {
    // Only the latest text is remembered, so two different faults that alternate are each logged
    // every time.
    if (text == m_lastBridgeProblem) return;
    m_lastBridgeProblem = text;
    Engine::Log::Warning(text);
}

std::string VibratorAndroid::LoadBridgeClassName() {
    const auto text = Engine::Resources::LoadText("settings");
    if (!text) {
        Engine::Log::Warning("haptics: the settings resource is missing; no Android vibration bridge");
        return {};
    }
    // Parsing without exceptions matters here because Awake calls this outside any try block; bad
    // JSON becomes a warning and an empty name.
    const auto root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Engine::Log::Warning("haptics: settings file: not a valid JSON object");
        return {};
    }
    const auto section = root.find("haptics");
    if (section == root.end() || !section->is_object()) {
        Engine::Log::Warning("haptics: settings file: no \"haptics\" section");
        return {};
    }
    const auto name = section->find("androidBridgeClass");
    if (name == section->end() || !name->is_string() || name->get<std::string>().empty()) {
        Engine::Log::Warning("haptics: settings file: \"haptics.androidBridgeClass\" must be a non-empty string");
        return {};
    }
    return name->get<std::string>();
}
