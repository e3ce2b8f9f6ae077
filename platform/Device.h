#pragma once
// What the game may ask of the device it runs on: the local clock, model,
// screen, platform and global audio volume. Process-wide, set by the app at
// start-up and by tests; the core never reads the wall clock behind its back.
#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

enum class RuntimePlatform { Desktop, Android, IPhonePlayer };

const char* RuntimePlatformName(RuntimePlatform p);

struct LocalTime {
    int Year = 2026, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

class LocalClock {
public:
    using Provider = std::function<LocalTime()>;
    static LocalTime Now();
    // nullptr restores the system clock.
    static void SetProvider(Provider provider);
    // Convenience for tests: a clock frozen at the given time.
    static void SetFixed(const LocalTime& t);
};

class Device {
public:
    static const std::string& Model();
    static void SetModel(std::string model);
    static int ScreenWidth();
    static int ScreenHeight();
    static void SetScreenSize(int width, int height);
    // Safe area (the part of the screen not covered by a notch), in pixels.
    struct Rect {
        float X = 0, Y = 0, Width = 0, Height = 0;
    };
    static Rect SafeArea();
    static void SetSafeArea(Rect r);  // Width 0 means "whole screen"
    static RuntimePlatform Platform();
    static void SetPlatform(RuntimePlatform p);
    static float AudioVolume();
    static void SetAudioVolume(float v);
    // Restores every default (tests call this between cases).
    static void Reset();
};

}  // namespace Engine
