/*
 * Forwards each query to the clock of the world that is current at the moment of the call, caching
 * nothing. Frame lengths narrow to float, while running totals stay double so that small steps
 * survive in a large sum.
 */
#include "platform/engine/Time.h"

#include "platform/engine/World.h"

namespace Engine {

float Time::DeltaTime() { return static_cast<float>(World::Current().Time().DeltaTime); }
float Time::UnscaledDeltaTime() { return static_cast<float>(World::Current().Time().UnscaledDeltaTime); }
double Time::GameTime() { return World::Current().Time().GameTime; }
double Time::UnscaledTime() { return World::Current().Time().UnscaledTime; }
float Time::TimeScale() { return static_cast<float>(World::Current().Time().TimeScale); }
void Time::SetTimeScale(float scale) { World::Current().SetTimeScale(scale); }
uint64_t Time::FrameCount() { return World::Current().Time().FrameCount; }
float Time::FixedDeltaTime() { return static_cast<float>(World::Current().Time().FixedDeltaTime); }

}  // namespace Engine
