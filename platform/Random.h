#pragma once
// The engine's shared pseudo-random generator. One process-wide state, as the
// game expects: seeding it restarts every later draw of the run.
#include <cstdint>

namespace Engine {

class Random {
public:
    static void InitState(int32_t seed);
    // Integer in [minInclusive, maxExclusive); returns min when max <= min.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1], both ends included.
    static float Value();
    static uint32_t NextU32();

    struct State {
        uint32_t S[4];
    };
    static State GetState();
    static void SetState(const State& state);
};

}  // namespace Engine
