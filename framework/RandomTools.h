#pragma once
// Random picks from arrays and lists: a uniform index or element, a weighted
// element, several distinct elements.
//
// The picks draw on a stream of their own, Rand, rather than on the seeded
// stream the gameplay relies on: a cosmetic pick can then never shift a
// level's layout, and seeding Rand on first use cannot undo the gameplay's
// seed. Rand runs the engine's generator and is seeded on first use with the
// millisecond part (0 to 999) of the local time; tests seed it themselves.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/Random.h"

class RandomTools {
public:
    class Generator {
    public:
        explicit Generator(int32_t seed) { Seed(seed); }
        void Seed(int32_t seed);
        // Uniform integer in [minInclusive, maxExclusive); min when max <= min.
        int64_t Range(int64_t minInclusive, int64_t maxExclusive);

    private:
        Engine::Random::State m_state{};
    };

    // Created on first use.
    static Generator& Rand();

    // Uniform in [0, count); 0 when count <= 0.
    static int PickRandomIndex(int count);

    // A uniformly chosen element; a value-initialised T when there is none.
    template <class T>
    static T PickRandomOne(const std::vector<T>& values) {
        return PickOne(std::span<const T>(values));
    }
    template <class T, size_t N>
    static T PickRandomOne(const std::array<T, N>& values) {
        return PickOne(std::span<const T>(values));
    }

    // Weighted choice: weight w gives its index a chance of w / (sum of
    // weights). When the weights sum to 0 or less the first value is picked;
    // an index past the values falls back to the last value; weights and
    // values may differ in length. A value-initialised T when there are no
    // values.
    template <class T>
    static T PickRandomOne(const std::vector<T>& values, const std::vector<int>& weights) {
        if (values.empty()) return T{};
        const size_t pick = PickWeightedIndex(weights);
        return values[pick < values.size() ? pick : values.size() - 1];
    }

    // Distinct elements in the order drawn: numValues of them when numValues
    // is below the number of values, otherwise one fewer than there are
    // values (asking for all n gives n - 1). None for numValues <= 0.
    template <class T>
    static std::vector<T> PickRandom(const std::vector<T>& values, int numValues) {
        return PickSeveral(std::span<const T>(values), numValues);
    }
    template <class T, size_t N>
    static std::vector<T> PickRandom(const std::array<T, N>& values, int numValues) {
        return PickSeveral(std::span<const T>(values), numValues);
    }

    // The index the weighted pick takes (it may lie past the values).
    static size_t PickWeightedIndex(const std::vector<int>& weights);

private:
    template <class T>
    static T PickOne(std::span<const T> values) {
        if (values.empty()) return T{};
        return values[static_cast<size_t>(Rand().Range(0, static_cast<int64_t>(values.size())))];
    }

    template <class T>
    static std::vector<T> PickSeveral(std::span<const T> values, int numValues) {
        const int64_t n = static_cast<int64_t>(values.size());
        const int64_t k = numValues < n ? numValues : n - 1;
        std::vector<T> result;
        if (k <= 0) return result;
        std::vector<size_t> index(values.size());
        for (size_t i = 0; i < index.size(); ++i) index[i] = i;
        result.reserve(static_cast<size_t>(k));
        for (int64_t i = 0; i < k; ++i) {
            const int64_t j = Rand().Range(i, n);
            std::swap(index[static_cast<size_t>(i)], index[static_cast<size_t>(j)]);
            result.push_back(values[index[static_cast<size_t>(i)]]);
        }
        return result;
    }
};
