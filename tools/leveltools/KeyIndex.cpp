/*
 * Stores keys in a list whose positions are the ids, and finds them through a power-of-two table
 * of ids probed slot by slot from the key's hash. Insert grows the table before probing, so half
 * the slots or more stay empty and both unbounded loops end. Keys are never removed, so the first
 * empty slot proves a key absent.
 */
#include "tools/leveltools/KeyIndex.h"

namespace LevelTools {

std::uint32_t KeyIndex::Find(const StateKey& key) const {
    if (m_table.empty()) {
        return None;
    }
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
        const std::uint32_t id = m_table[i];
        if (id == None) {
            return None;
        }
        if (m_keys[id] == key) {
            return id;
        }
    }
}

std::uint32_t KeyIndex::Insert(const StateKey& key, bool& inserted) {
    // With 512 keys in 1024 slots, the next call sees 1026 > 1024 and doubles the table.
    if ((m_keys.size() + 1) * 2 > m_table.size()) {
        Grow();
    }
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = key.Hash() & mask;; i = (i + 1) & mask) {
        const std::uint32_t id = m_table[i];
        if (id == None) {
            const auto added = static_cast<std::uint32_t>(m_keys.size());
            m_table[i] = added;
            m_keys.push_back(key);
            inserted = true;
            return added;
        }
        if (m_keys[id] == key) {
            inserted = false;
            return id;
        }
    }
}

void KeyIndex::Grow() {
    const std::size_t size = m_table.empty() ? 1024 : m_table.size() * 2;
    m_table.assign(size, None);
    const std::size_t mask = size - 1;
    // A new mask moves the home slots, so ids are placed afresh; the keys are distinct and need no
    // comparison.
    for (std::uint32_t id = 0; id < m_keys.size(); ++id) {
        std::size_t i = m_keys[id].Hash() & mask;
        while (m_table[i] != None) {
            i = (i + 1) & mask;
        }
        m_table[i] = id;
    }
}

}  // namespace LevelTools
