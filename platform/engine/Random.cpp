#include "platform/Random.h"

namespace Engine {
namespace {
// xoshiro128** seeded through splitmix32: small, fast and well distributed,
// and identical on every platform, which keeps seeded runs reproducible.
Random::State g_state = {{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u}};

uint32_t SplitMix32(uint32_t& x) {
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::InitState(int32_t seed) {
    uint32_t x = static_cast<uint32_t>(seed);
    for (auto& s : g_state.S) s = SplitMix32(x);
    if ((g_state.S[0] | g_state.S[1] | g_state.S[2] | g_state.S[3]) == 0) g_state.S[0] = 1;
}

uint32_t Random::NextU32() {
    auto& s = g_state.S;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift gives an unbiased-enough index without a modulo.
    const uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

Random::State Random::GetState() { return g_state; }
void Random::SetState(const State& state) { g_state = state; }

}  // namespace Engine
