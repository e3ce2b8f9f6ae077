#pragma once
// Scriptable vibration for tests: a device that counts what it was asked to
// do, and an Android runtime whose classes and objects record every call
// (class handle made, static call, instance call, with their arguments). A
// test can make a class missing, GetInstance return nothing, or a call throw.
#include <memory>
#include <string>
#include <vector>

#include "platform/Vibration.h"

namespace Local {

class FakeDeviceVibration final : public Engine::IDeviceVibration {
public:
    void Vibrate() override { ++Defaults; }
    void PlayPattern(const std::vector<int64_t>& pattern, int32_t repeat) override {
        Patterns.push_back({pattern, repeat});
    }
    struct PatternCall {
        std::vector<int64_t> Pattern;
        int32_t Repeat = 0;
    };
    int Defaults = 0;
    std::vector<PatternCall> Patterns;
};

class FakeAndroidRuntime final : public Engine::IAndroidRuntime,
                                 public std::enable_shared_from_this<FakeAndroidRuntime> {
public:
    struct Call {
        std::string Kind;    // "MakeClass", "CallStatic", "Call"
        std::string Target;  // class name (MakeClass, CallStatic) or "object"
        std::string Method;  // empty for MakeClass
        Engine::AndroidArgs Args;
    };

    std::shared_ptr<Engine::IAndroidClass> MakeClass(const std::string& fullName) override;

    // ---- scripting ----
    // Only these class names exist (empty: every name exists).
    std::vector<std::string> KnownClasses;
    bool StaticReturnsNull = false;
    bool ThrowFromCall = false;

    std::vector<Call> Calls;
    // Instance calls named method ("SetVibrator").
    std::vector<Call> CallsOf(const std::string& method) const;
};

}  // namespace Local
