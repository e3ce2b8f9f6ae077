#include "framework/RandomTools.h"

#include <limits>

#include "platform/Device.h"

namespace {

// Lends the shared engine generator to Rand for one draw: Rand's state goes
// in, the draw runs, and both streams are left where they were.
class BorrowedStream {
public:
    explicit BorrowedStream(Engine::Random::State& state) : m_state(state), m_saved(Engine::Random::GetState()) {
        Engine::Random::SetState(m_state);
    }
    ~BorrowedStream() {
        m_state = Engine::Random::GetState();
        Engine::Random::SetState(m_saved);
    }
    BorrowedStream(const BorrowedStream&) = delete;
    BorrowedStream& operator=(const BorrowedStream&) = delete;

private:
    Engine::Random::State& m_state;
    Engine::Random::State m_saved;
};

}  // namespace

void RandomTools::Generator::Seed(int32_t seed) {
    BorrowedStream stream(m_state);
    Engine::Random::InitState(seed);
}

int64_t RandomTools::Generator::Range(int64_t minInclusive, int64_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    BorrowedStream stream(m_state);
    const uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(minInclusive);
    constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
    if (minInclusive >= kMin32 && maxExclusive <= kMax32)
        return Engine::Random::Range(static_cast<int32_t>(minInclusive), static_cast<int32_t>(maxExclusive));
    // Wider spans (weight sums past 2^31): 64 bits with rejection, unbiased.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
    uint64_t x = 0;
    do {
        x = (static_cast<uint64_t>(Engine::Random::NextU32()) << 32) | Engine::Random::NextU32();
    } while (x >= limit);
    return static_cast<int64_t>(static_cast<uint64_t>(minInclusive) + x % span);
}

RandomTools::Generator& RandomTools::Rand() {
    static Generator rand(Engine::LocalClock::Now().Millisecond);
    return rand;
}

int RandomTools::PickRandomIndex(int count) { return static_cast<int>(Rand().Range(0, count)); }

size_t RandomTools::PickWeightedIndex(const std::vector<int>& weights) {
    // 64-bit sum: many large weights must not wrap into a negative total.
    int64_t sum = 0;
    for (int w : weights) sum += w;
    int64_t r = Rand().Range(1, sum + 1);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] >= r) return i;
        r -= weights[i];
    }
    return 0;
}
