#pragma once
// Static view of the current world's clock, for game code that asks "how long
// was this frame" the way components usually do.
#include <cstdint>

namespace Engine {

class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static double GameTime();
    static double UnscaledTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static uint64_t FrameCount();
    static float FixedDeltaTime();
};

}  // namespace Engine
