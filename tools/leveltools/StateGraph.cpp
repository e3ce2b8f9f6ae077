/*
 * Building the graph and searching it from both ends happens here. The constructor numbers states
 * in order of discovery, so its loop over ids is itself the breadth-first queue, and the edges of
 * one state lie together in m_edges between two entries of m_edgeBegin. If the exploration
 * finishes, DistancesToGoal runs the search backwards from the win, and ShortestSolution then
 * walks down those distances from state 0.
 */
#include "tools/leveltools/StateGraph.h"

namespace LevelTools {

StateGraph::StateGraph(const StageRules& rules, std::size_t maxStates) {
    bool inserted = false;
    const BoardState start = rules.Start();
    m_index.Insert(rules.CanonicalKey(start), inserted);
    m_distStart.push_back(0);
    std::vector<Move> moves;
    m_complete = true;
    for (std::uint32_t id = 0; id < m_index.Size(); ++id) {
        const BoardState state = StageRules::Unpack(m_index.Key(id));
        const int h = rules.Heuristic(state);
        const int terms = rules.RopeTermSum(state);
        m_h.push_back(static_cast<std::uint8_t>(h));
        // The offset is recorded before either early continue, so the win and unexpanded states
        // get an empty edge range rather than a missing one.
        m_edgeBegin.push_back(static_cast<std::uint32_t>(m_edges.size()));
        if (state.Solved()) {
            m_goal = id;
            continue;
        }
        // Past the limit nothing more is expanded, but the loop runs on so that states already
        // stored still get their m_h and m_edgeBegin entries. The test comes before an expansion,
        // so the count can pass maxStates by the successors of one state.
        if (m_index.Size() > maxStates) {
            m_complete = false;
            continue;
        }
        rules.LegalMoves(state, moves);
        for (const Move& move : moves) {
            BoardState next = state;
            const MoveOutcome outcome = rules.Apply(next, move);
            const std::uint32_t to = m_index.Insert(rules.CanonicalKey(next), inserted);
            if (inserted) {
                m_distStart.push_back(static_cast<std::uint16_t>(m_distStart[id] + 1));
            }
            Edge edge;
            edge.To = to;
            edge.Played = move;
            edge.Height = outcome.LandingHeight;
            edge.Flags = static_cast<std::uint8_t>((outcome.ForcedWait ? FlagForcedWait : 0) |
                                                   (rules.RopeTermSum(next) > terms ? FlagRaisesH : 0) |
                                                   (outcome.HangsOnUncertain ? FlagUncertain : 0));
            m_edges.push_back(edge);
        }
    }
    // Closing entry, so that EdgesEnd works for the last state too.
    m_edgeBegin.push_back(static_cast<std::uint32_t>(m_edges.size()));
    m_distGoal.assign(m_index.Size(), Unreached);
    if (m_complete) {
        DistancesToGoal();
    }
}

void StateGraph::DistancesToGoal() {
    if (m_goal == KeyIndex::None) {
        return;
    }
    // Reverse edges by counting sort, then a breadth-first search from the win.
    const std::size_t n = m_index.Size();
    // Counts are stored one place up, so the running sum turns them into start offsets. Edges
    // 0->1, 0->2 and 1->2 give 0,0,1,2 and then 0,0,1,3: the predecessors of state 2 are at 1 and
    // 2.
    std::vector<std::uint32_t> revBegin(n + 1, 0);
    for (const Edge& e : m_edges) {
        ++revBegin[e.To + 1];
    }
    for (std::size_t i = 0; i < n; ++i) {
        revBegin[i + 1] += revBegin[i];
    }
    std::vector<std::uint32_t> fill(revBegin.begin(), revBegin.end() - 1);
    std::vector<std::uint32_t> rev(m_edges.size());
    for (std::uint32_t u = 0; u < n; ++u) {
        for (std::uint32_t k = m_edgeBegin[u]; k < m_edgeBegin[u + 1]; ++k) {
            rev[fill[m_edges[k].To]++] = u;
        }
    }
    std::vector<std::uint32_t> queue{m_goal};
    m_distGoal[m_goal] = 0;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const std::uint32_t v = queue[q];
        for (std::uint32_t k = revBegin[v]; k < revBegin[v + 1]; ++k) {
            const std::uint32_t u = rev[k];
            if (m_distGoal[u] == Unreached) {
                m_distGoal[u] = static_cast<std::uint16_t>(m_distGoal[v] + 1);
                queue.push_back(u);
            }
        }
    }
}

std::vector<Move> StateGraph::ShortestSolution() const {
    std::vector<Move> out;
    if (!m_complete || m_distGoal[0] == Unreached) {
        return out;
    }
    std::uint32_t u = 0;
    while (u != m_goal) {
        for (const Edge* e = EdgesBegin(u); e != EdgesEnd(u); ++e) {
            // The sum is an int, so Unreached + 1 is 65536 and matches no stored distance. A
            // reached state other than the win has such an edge, because its distance was set
            // through one.
            if (m_distGoal[e->To] + 1 == m_distGoal[u]) {
                out.push_back(e->Played);
                u = e->To;
                break;
            }
        }
    }
    return out;
}

}  // namespace LevelTools
