/*
 * Holds the program's view of its device: clock, model, screen size, safe area, platform and
 * volume. All of it sits in one process-wide state behind S(), which the setters change and the
 * getters read.
 */
#include "platform/Device.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Engine {
namespace {
struct DeviceState {
    LocalClock::Provider Clock;
    std::string Model = "Desktop";
    int Width = 1080, Height = 1920;
    Device::Rect Safe;
    RuntimePlatform Platform = RuntimePlatform::Desktop;
    float Volume = 1.0f;
};
DeviceState& S() {
    // Built on first use, so it is ready even when another file's static initializer asks for it.
    static DeviceState s;
    return s;
}

LocalTime SystemNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalTime lt;
    // std::tm counts years from 1900 and months from 0, so 2024 arrives as 124 and January as 0.
    lt.Year = tm.tm_year + 1900;
    lt.Month = tm.tm_mon + 1;
    lt.Day = tm.tm_mday;
    lt.Hour = tm.tm_hour;
    lt.Minute = tm.tm_min;
    lt.Second = tm.tm_sec;
    lt.Millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return lt;
}
}  // namespace

const char* RuntimePlatformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Desktop: return "desktop";
        case RuntimePlatform::Android: return "android";
        case RuntimePlatform::IPhonePlayer: return "iphone";
    }
    return "desktop";
}

// Without a provider the system clock answers, so setting an empty one goes back to real time.
LocalTime LocalClock::Now() { return S().Clock ? S().Clock() : SystemNow(); }
void LocalClock::SetProvider(Provider provider) { S().Clock = std::move(provider); }
void LocalClock::SetFixed(const LocalTime& t) {
    // The lambda holds its own copy of t, so the clock stands still until the provider is
    // replaced.
    S().Clock = [t] { return t; };
}

const std::string& Device::Model() { return S().Model; }
void Device::SetModel(std::string model) { S().Model = std::move(model); }
int Device::ScreenWidth() { return S().Width; }
int Device::ScreenHeight() { return S().Height; }
void Device::SetScreenSize(int width, int height) {
    // Sizes below 1 are raised: (0, 600) is stored as 1 by 600.
    S().Width = std::max(1, width);
    S().Height = std::max(1, height);
}
Device::Rect Device::SafeArea() {
    Rect r = S().Safe;
    // An empty area means the whole screen, worked out at each call so that it follows later size
    // changes.
    if (r.Width <= 0 || r.Height <= 0) return Rect{0, 0, static_cast<float>(S().Width), static_cast<float>(S().Height)};
    return r;
}
void Device::SetSafeArea(Rect r) { S().Safe = r; }
RuntimePlatform Device::Platform() { return S().Platform; }
void Device::SetPlatform(RuntimePlatform p) { S().Platform = p; }
float Device::AudioVolume() { return S().Volume; }
void Device::SetAudioVolume(float v) { S().Volume = std::clamp(v, 0.0f, 1.0f); }
// This also drops the clock provider, so a fixed time ends here.
void Device::Reset() { S() = DeviceState{}; }

}  // namespace Engine
