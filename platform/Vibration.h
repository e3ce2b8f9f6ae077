#pragma once
// Vibration: the device's own vibrator (the default vibration, and a preview
// of a pattern on devices that have no native bridge, such as the desktop),
// and the engine's bridge to the Android runtime, through which the app's
// native vibration bridge is reached (make a class handle by its full name,
// call a static method, call a method on the object it returns).
//
// Both are chosen once where the scene is assembled (Install); the defaults
// do nothing (and the null runtime finds no class). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

// One argument of a call into the Android runtime.
using AndroidArg = std::variant<int32_t, int64_t, std::string, std::vector<int64_t>>;
using AndroidArgs = std::vector<AndroidArg>;

class IAndroidObject {
public:
    virtual ~IAndroidObject() = default;
    virtual void Call(const std::string& method, const AndroidArgs& args) = 0;
};

class IAndroidClass {
public:
    virtual ~IAndroidClass() = default;
    // A static method that returns an object; null when it returned none.
    virtual std::shared_ptr<IAndroidObject> CallStaticObject(const std::string& method, const AndroidArgs& args) = 0;
};

class IAndroidRuntime {
public:
    virtual ~IAndroidRuntime() = default;
    // A handle to the class of this full name; null when there is none.
    virtual std::shared_ptr<IAndroidClass> MakeClass(const std::string& fullName) = 0;
};

class IDeviceVibration {
public:
    virtual ~IDeviceVibration() = default;
    // The device's default vibration.
    virtual void Vibrate() = 0;
    // A pattern (milliseconds, alternating pause and vibration, starting with
    // a pause) with its repeat index (-1: once), on devices without a native
    // bridge. Real phones other than Android define none.
    virtual void PlayPattern(const std::vector<int64_t>& pattern, int32_t repeat) = 0;
};

class NullDeviceVibration final : public IDeviceVibration {
public:
    void Vibrate() override {}
    void PlayPattern(const std::vector<int64_t>&, int32_t) override {}
};

class NullAndroidRuntime final : public IAndroidRuntime {
public:
    std::shared_ptr<IAndroidClass> MakeClass(const std::string&) override { return nullptr; }
};

class Vibration {
public:
    // nullptr restores the null implementation.
    static void InstallDevice(std::shared_ptr<IDeviceVibration> device) {
        DeviceSlot() = device ? std::move(device) : std::make_shared<NullDeviceVibration>();
    }
    static void InstallAndroidRuntime(std::shared_ptr<IAndroidRuntime> runtime) {
        RuntimeSlot() = runtime ? std::move(runtime) : std::make_shared<NullAndroidRuntime>();
    }
    static IDeviceVibration& Device() { return *DeviceSlot(); }
    static IAndroidRuntime& AndroidRuntime() { return *RuntimeSlot(); }

private:
    static std::shared_ptr<IDeviceVibration>& DeviceSlot() {
        static std::shared_ptr<IDeviceVibration> device = std::make_shared<NullDeviceVibration>();
        return device;
    }
    static std::shared_ptr<IAndroidRuntime>& RuntimeSlot() {
        static std::shared_ptr<IAndroidRuntime> runtime = std::make_shared<NullAndroidRuntime>();
        return runtime;
    }
};

}  // namespace Engine
