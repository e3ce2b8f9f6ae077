#pragma once
// Every state reachable from a stage's start, found by breadth-first search,
// with every move between them and each state's distance from the start and
// to the win. The difficulty measures are read off this graph. Use it up to a
// few million states; larger stages go to AStarSearch.
#include <cstdint>
#include <vector>

#include "tools/leveltools/KeyIndex.h"
#include "tools/leveltools/StageRules.h"

namespace LevelTools {

class StateGraph {
public:
    static constexpr std::uint16_t Unreached = 0xFFFF;

    struct Edge {
        std::uint32_t To = 0;
        Move Played;
        std::uint8_t Height = 0;  // handles on the target right after landing
        std::uint8_t Flags = 0;   // FlagForcedWait | FlagRaisesH | FlagUncertain
    };
    static constexpr std::uint8_t FlagForcedWait = 1;
    static constexpr std::uint8_t FlagRaisesH = 2;
    static constexpr std::uint8_t FlagUncertain = 4;

    // Explores until all states are found or maxStates is passed (then
    // Complete() is false and distances to the win are not set).
    StateGraph(const StageRules& rules, std::size_t maxStates);

    bool Complete() const { return m_complete; }
    std::size_t StateCount() const { return m_index.Size(); }
    std::size_t EdgeCount() const { return m_edges.size(); }
    // The start is state 0; the win is GoalId() or KeyIndex::None.
    std::uint32_t GoalId() const { return m_goal; }

    BoardState State(std::uint32_t id) const { return StageRules::Unpack(m_index.Key(id)); }
    std::uint16_t DistStart(std::uint32_t id) const { return m_distStart[id]; }
    std::uint16_t DistGoal(std::uint32_t id) const { return m_distGoal[id]; }
    std::uint8_t H(std::uint32_t id) const { return m_h[id]; }
    const Edge* EdgesBegin(std::uint32_t id) const { return m_edges.data() + m_edgeBegin[id]; }
    const Edge* EdgesEnd(std::uint32_t id) const { return m_edges.data() + m_edgeBegin[id + 1]; }

    // A shortest solution from the start (the first optimal move in move
    // order at every step), empty when unsolvable.
    std::vector<Move> ShortestSolution() const;

private:
    void DistancesToGoal();

    KeyIndex m_index;
    std::vector<std::uint32_t> m_edgeBegin;
    std::vector<Edge> m_edges;
    std::vector<std::uint16_t> m_distStart;
    std::vector<std::uint16_t> m_distGoal;
    std::vector<std::uint8_t> m_h;
    std::uint32_t m_goal = KeyIndex::None;
    bool m_complete = false;
};

}  // namespace LevelTools
