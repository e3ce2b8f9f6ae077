/*
 * Scans positions for a win or for a rope's ends, writes moves as text and hashes packed states.
 */
#include "tools/leveltools/BoardState.h"

namespace LevelTools {

bool BoardState::Solved() const {
    for (const std::uint8_t c : Count) {
        if (c != 0) {
            return false;
        }
    }
    return true;
}

// Rods are scanned in rising order, so rod0 is never above rod1 when both ends are found; they are
// equal when both ends lie on one rod.
void BoardState::Ends(int rope, int& rod0, int& rod1) const {
    rod0 = -1;
    rod1 = -1;
    const std::uint8_t code = static_cast<std::uint8_t>(rope + 1);
    for (int r = 0; r < Stage::MaxRods; ++r) {
        for (int k = 0; k < Count[r]; ++k) {
            if (Slot[r][k] == code) {
                if (rod0 < 0) {
                    rod0 = r;
                } else {
                    rod1 = r;
                    return;
                }
            }
        }
    }
}

std::string MoveText(Move move) { return std::to_string(move.From) + ">" + std::to_string(move.To); }

// Each word is mixed into the running value, so word order matters too.
std::uint64_t StateKey::Hash() const {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t w : W) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

}  // namespace LevelTools
