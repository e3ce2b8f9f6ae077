#include "player/ABTest.h"

#include "platform/Device.h"
#include "platform/Random.h"

ABTest::ABTest() : UseALevel("AB_UseALevel", false) {}

void ABTest::Init() {
    // The reseed restarts the shared generator for the rest of the run; that
    // is why the draw is made even when a stored group will win over it.
    Engine::Random::InitState(Engine::LocalClock::Now().Millisecond);
    const float r = Engine::Random::Value();
    UseALevel.SetDefault(r < 0.5f);
    UseALevel.Init();
}
