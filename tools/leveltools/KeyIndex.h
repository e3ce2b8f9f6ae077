#pragma once
// Open-addressing map from packed state keys to dense ids 0, 1, 2, ... in
// insertion order. Lookups only; nothing iterates the table, so no result
// depends on its layout.
#include <cstdint>
#include <vector>

#include "tools/leveltools/BoardState.h"

namespace LevelTools {

class KeyIndex {
public:
    static constexpr std::uint32_t None = 0xFFFFFFFFu;

    // Id of the key, or None.
    std::uint32_t Find(const StateKey& key) const;
    // Id of the key, adding it with the next id when new; inserted tells which.
    std::uint32_t Insert(const StateKey& key, bool& inserted);

    std::size_t Size() const { return m_keys.size(); }
    const StateKey& Key(std::uint32_t id) const { return m_keys[id]; }

private:
    void Grow();

    std::vector<StateKey> m_keys;
    std::vector<std::uint32_t> m_table;
};

}  // namespace LevelTools
