#pragma once
// The level tools' random numbers: SplitMix64 with our own range reduction,
// so that a seed gives the same stage with every compiler and library
// (standard distributions differ between library implementations).
#include <cstdint>
#include <string_view>
#include <vector>

namespace LevelTools {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    // Seed from a text recipe such as a stage name (FNV-1a 64 of its bytes).
    static std::uint64_t SeedFromText(std::string_view text);

    std::uint64_t Next();
    // Uniform integer in [0, n), n > 0, without modulo bias (Lemire's
    // multiply-and-reject).
    std::uint32_t Below(std::uint32_t n);
    // Uniform double in [0, 1) from the top 53 bits.
    double Unit();

    template <typename T>
    void Shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            const std::size_t j = Below(static_cast<std::uint32_t>(i));
            std::swap(items[i - 1], items[j]);
        }
    }

private:
    std::uint64_t m_state;
};

}  // namespace LevelTools
